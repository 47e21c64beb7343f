// The main window's private messages from other threads, other processes and
// its own lists: the ACT! selection refresh, the after-call entries, the
// refused call-back and the recording acknowledgement; the closing of the
// child dialogs that a request of another program starts with.
#include <cstdio>
#include <string>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/ServerLines.h"
#include "client/SettingsStore.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/registry.h"

using namespace kt::client;

namespace {

// Posts WM_CLOSE to a child dialog that exists and is shown.
template <class Part>
void CloseIfVisible(const std::unique_ptr<Part>& dialog) {
  if (dialog && dialog->m_hWnd && dialog->IsWindowVisible()) dialog->PostMessage(WM_CLOSE);
}

// Whether the after-call journal is enabled: the per-user EnableJLog, else
// the machine-wide one (or 1), written back per user. A per-user key that
// cannot be opened or created does not stop the entry.
bool JournalEnabled() {
  const DWORD enabled = ReadSettingDword(qv_settings::EnableJLog);
  return enabled != 0 || !RegistryKeyExists(HKEY_CURRENT_USER, QV_SETTINGS_KEY);
}

}  // namespace

void CTessarovalDlg::CloseDialogsForRequest(const char* caller) {
  // The log-in dialog stays: it is shown only while logged out (or logging
  // in), and a request that does not dial would not bring it back.
  CloseIfVisible(m_pSetupDlg);
  CloseIfVisible(m_pAddPDlg);
  CloseIfVisible(m_pRecDlg);
  if (m_parts.close_help_window) {
    m_parts.close_help_window(*this);
  } else {
    LogMessage("The help window is not available in this build (%s())", caller);
  }
  char title[128];
  std::snprintf(title, sizeof title, "%s Desktop %s", m_settings.m_szAppName, kProductVersion);
  if (!::FindWindowA(nullptr, title) && m_settings.m_bUseSystemTray) RestoreFromTray();
}

LRESULT CTessarovalDlg::OnRefreshActSel(WPARAM, LPARAM) {
  CloseDialogsForRequest("OnRefreshActSel");
  LogMessage("Refreshing ACT selections (OnRefreshACTSel())");
  if (m_pDialout) m_pDialout->LoadActContacts();
  return 0;
}

LRESULT CTessarovalDlg::OnJournalCompletedCall(WPARAM wParam, LPARAM) {
  WriteJournal(static_cast<int>(wParam), 1);
  return 0;
}

LRESULT CTessarovalDlg::OnJournalAttemptedCall(WPARAM wParam, LPARAM) {
  WriteJournal(static_cast<int>(wParam), 0);
  return 0;
}

void CTessarovalDlg::WriteJournal(int data_id, int completed) {
  if (!m_pDialout) return;
  // The party list names the party by DataId: its row may have moved or gone
  // since the message was posted.
  const int row = m_pDialout->FindPartyRow(data_id);
  if (row < 0) {
    LogMessage("No after-call entry: party %d is no longer on the call list (WriteJournal())", data_id);
    return;
  }
  switch (m_settings.m_nDefaultContactMgr) {
    case 1:
      m_pDialout->WriteActCallNote(row, completed);
      break;
    case 0:
      if (JournalEnabled()) m_pDialout->WriteOutlookJournal(row, completed);
      break;
    default:  // no contact manager: no entry
      break;
  }
  if (completed) m_pDialout->SetRecFlag(row, 0);
}

LRESULT CTessarovalDlg::OnCallbackRejected(WPARAM, LPARAM) {
  if (m_pDialout) {
    m_pDialout->StopStartDialTimer();
    m_pDialout->SetIdleButtons();
    m_pDialout->UpdateHint();
  }
  // A server may repeat the rejection at will: while its report is up (its
  // loop handles the repeats) one report is enough.
  // How often it comes is the server's choice: so is the number of these lines.
  {
    ServerCausedLines server_lines;
    if (m_bCallbackRejectedShown) {
      LogMessage("Callback rejected again while its report is shown (OnCallbackRejected())");
      return 0;
    }
  }
  char phone[64] = {};
  char extension[16] = {};
  GetModeratorPhone(phone, sizeof phone);
  GetModeratorExtension(extension, sizeof extension);
  std::string number = phone;
  FormatPhoneNumberExt(number, extension);
  {
    ServerCausedLines server_lines;
    LogMessage("Callback rejected from %s", number.c_str());
  }
  char text[512];
  std::snprintf(
      text, sizeof text,
      "Your account is not authorized to make calls from %s.  \n\nPlease select an alternate callback "
      "number or contact customer service for assistance.",
      number.c_str());
  m_bCallbackRejectedShown = true;
  ShowProblemsDlg(text);
  m_bCallbackRejectedShown = false;
  return 0;
}

LRESULT CTessarovalDlg::OnRecordAck(WPARAM, LPARAM) {
  ServerCausedLines server_lines;
  if (m_pDialout) m_pDialout->OnRecordingAck();
  return 0;
}
