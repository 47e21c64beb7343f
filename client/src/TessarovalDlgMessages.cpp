// The main window's private messages from other threads, other processes and
// its own lists: the ACT! selection refresh, the after-call entries, the
// refused call-back and the recording acknowledgement.
#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

LRESULT CTessarovalDlg::OnRefreshActSel(WPARAM, LPARAM) { return 0; }

LRESULT CTessarovalDlg::OnJournalCompletedCall(WPARAM wParam, LPARAM) {
  WriteJournal(static_cast<int>(wParam), 1);
  return 0;
}

LRESULT CTessarovalDlg::OnJournalAttemptedCall(WPARAM wParam, LPARAM) {
  WriteJournal(static_cast<int>(wParam), 0);
  return 0;
}

void CTessarovalDlg::WriteJournal(int, int) {}

LRESULT CTessarovalDlg::OnCallbackRejected(WPARAM, LPARAM) { return 0; }

LRESULT CTessarovalDlg::OnRecordAck(WPARAM, LPARAM) { return 0; }
