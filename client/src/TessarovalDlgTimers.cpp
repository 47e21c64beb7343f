// The main window's timers: the call clock (1), the moderator-alone end (2),
// the recording acknowledgement (3), the deferred start (4) and the update
// check (5). All run on the user-interface thread on the installed clock.
#include <string>

#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

void CTessarovalDlg::StartCallTimer() {}

void CTessarovalDlg::StopCallTimer() {
  SetDlgItemText(IDC_CALLTIME, "Call Time: 00:00:00");
  if (CWnd* pane = GetDlgItem(IDC_CALLTIME)) pane->UpdateWindow();
}

void CTessarovalDlg::UpdateCallClock() {}

void CTessarovalDlg::StartModeratorOnlyTimer() {
  LogMessage("The moderator-alone timer is not available yet (StartModeratorOnlyTimer())");
}

void CTessarovalDlg::StopModeratorOnlyTimer() {}

UINT_PTR CTessarovalDlg::StartRecordAckTimer() { return 0; }

void CTessarovalDlg::StopRecordAckTimer() {}

void CTessarovalDlg::StartUpdateCheckTimer() {}

void CTessarovalDlg::OnTimer(UINT_PTR nIDEvent) {
  if (m_nDeferredStartTimer && nIDEvent == m_nDeferredStartTimer) RunDeferredStart();
  CDialog::OnTimer(nIDEvent);
}

void CTessarovalDlg::RunDeferredStart() {
  KillTimer(m_nDeferredStartTimer);
  m_nDeferredStartTimer = 0;
  if (m_pDialout) {
    if (m_pDialout->GroupItemsFileExists()) {
      LogMessage("Loading group items...");
      if (!m_pDialout->GroupItemsLoaded()) {
        m_pDialout->LoadGroupItems();
        m_pDialout->ShowLoadingPanel(0);
      }
    }
    m_pDialout->RunExternalRequest();
  }
  if (ConnectionState() == kStateLoggedOut) {
    std::string user_id;
    std::string passcode;
    if (LoadSavedLogin(user_id, passcode) && m_savedLogin.AutoLoginFlag()) {
      AutoLogIn(user_id.c_str(), passcode.c_str());
    } else {
      OnLogIn();
    }
  }
  m_bStartupInProgress = 0;
}
