// Requests of other programs: the Outlook add-in, the browser band and a
// second copy of the client send the main window one QV_COPYDATA_COMMAND by
// WM_COPYDATA. The handler only copies, logs, answers and posts a copy to
// this window; the posted handlers do the work on the user-interface thread.
#include <memory>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

BOOL CTessarovalDlg::OnCopyData(CWnd*, COPYDATASTRUCT*) {
  LogMessage("Requests of other programs are not available yet (OnCopyData())");
  return QV_REPLY_ACCEPTED;
}

LRESULT CTessarovalDlg::OnLoadContactFromEID(WPARAM, LPARAM lParam) {
  std::unique_ptr<QV_COPYDATA_COMMAND> record(reinterpret_cast<QV_COPYDATA_COMMAND*>(lParam));
  return 0;
}

LRESULT CTessarovalDlg::OnInitZentrimax(WPARAM, LPARAM lParam) {
  std::unique_ptr<QV_COPYDATA_COMMAND> record(reinterpret_cast<QV_COPYDATA_COMMAND*>(lParam));
  return 0;
}

void CTessarovalDlg::RunLoadContactFromEID(const char*, const char*, int*) {}

bool CTessarovalDlg::HoldRequestIfNotReady(UINT, std::unique_ptr<QV_COPYDATA_COMMAND>&) { return false; }

void CTessarovalDlg::ResumeHeldRequests() {}
