// The log-in dialog's handlers of its worker's messages: each outcome of a
// log-in shown in the dialog, the main window, the tray and the saved
// credentials.
#include <string>

#include "client/LogMessage.h"
#include "client/LoginDlg.h"
#include "client/LoginEvents.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/ServerDefaults.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"

using namespace kt::client;

namespace {

constexpr char kTroubleText[] =
    "If you are having trouble logging on or making calls, contact customer service for assistance.";

// A log-in the library has not finished: its session is ended on failure.
bool LoggingIn(int state) {
  return state == kStateNetworkUp || state == kStateLoginRequested || state == kStateAuthenticated;
}

// Ends an attempt the library has not finished, or one whose stream is still
// open (a wrong passcode fails the Jabber log-in there): left open, it would
// answer later and move the state of a client that shows itself logged out,
// so that neither Log In nor Log Out would act. Returns the state found.
int EndUnfinishedAttempt(Message* session) {
  const int state = session ? session->GetConnectionState() : kStateLoggedOut;
  if (session && (LoggingIn(state) || state == kStateStreamOpen)) session->Logout();
  return state;
}

}  // namespace

void LoginDlg::ShowLoggedOut() {
  if (m_session) m_session->SetConnectionState(kStateLoggedOut);
  // An account check that succeeded just before the attempt ended leaves no
  // version answer to come: nothing is completing any more.
  m_main.m_bLoginCompleting = 0;
  m_main.ShowLoginState(0, 1, 0, 0);
  m_main.ResumeHeldRequests();
}

void LoginDlg::ShowWarning(const char* text, const char* caption) {
  MessageBox(text, caption, MB_ICONWARNING);
}

void LoginDlg::CheckFailures() {
  if (m_nFailures >= 3) m_main.ShowProblemsDlg(kTroubleText);
}

void LoginDlg::OnDestroy() {
  m_hPostTo.store(nullptr);
  CDialog::OnDestroy();
}

LRESULT LoginDlg::OnShowRequest(WPARAM, LPARAM) {
  if (!IsWindowVisible()) ShowWindow(SW_SHOW);
  return 0;
}

LRESULT LoginDlg::OnSucceeded(WPARAM, LPARAM) {
  m_nFailures = 0;
  m_main.ReportVersions();
  if (m_session) m_session->SetConnectionState(kStateLoggedIn);
  m_main.ShowLoginState(0, 0, 0, 1);
  m_main.ShowLogInButton(0);
  ConferencePanel* panel = m_main.Panel();
  if (IsWindowVisible()) {
    Close();
    if (panel) panel->Invalidate();
    m_main.BringToForeground();
  }
  ShowFields(true);
  if (panel) panel->UpdateHint();

  const int automatic = IsDlgButtonChecked(IDC_LOGIN_AUTO) == BST_CHECKED ? 1 : 0;
  std::string user_id = FieldText(IDC_LOGIN_USERID);
  LowerCaseText(user_id);
  m_main.SetLoginInfo(user_id.c_str(), FieldText(IDC_LOGIN_PASSCODE).c_str(), automatic);
  m_main.SetAccountFlags("", m_main.m_bMeetMeSecurity, 0);

  if (panel && panel->ModeratorSetupIncomplete()) {
    panel->OnModeratorSetup();
    return 0;
  }
  SetTrayTip("Logged In");
  m_main.StartUpdateTimer();
  // The version answer that carries out a dial waiting for the log-in may
  // have come before this: the dial could not start then, it starts now.
  if (!m_main.m_bLoginCompleting) m_main.DialWaitingParties();
  if (m_main.m_pendingRequest.kind == kViewRecordings) {
    m_main.m_pendingRequest.kind = kNoRequest;
    m_main.PostMessage(WM_VIEW_RECORDINGS, 0, 0);
  }
  return 0;
}

LRESULT LoginDlg::OnRefused(WPARAM, LPARAM) {
  EndUnfinishedAttempt(m_session);
  ShowFields(true);
  ShowLoggedOut();
  m_main.ShowLogInButton(1);
  ShowWarning(
      "Sorry, but the system could not log you on. \nPlease verify your User Id and Passcode and try again.",
      "Log In Failure");
  SetTrayTip("Logged Out");
  CheckFailures();
  return 0;
}

LRESULT LoginDlg::OnServiceUnavailable(WPARAM, LPARAM) {
  if (m_session) m_session->Logout();
  ShowLoggedOut();
  const std::string text = std::string(m_main.m_settings.m_szAppName) + " - Service Unavailable";
  m_main.SetMiscInfo(text.c_str());
  m_main.m_tray.SetTipText(text.c_str());
  ShowFields(true);
  if (ConferencePanel* panel = m_main.Panel()) panel->ShowServiceUnavailable();
  CheckFailures();
  return 0;
}

LRESULT LoginDlg::OnNetworkError(WPARAM, LPARAM) {
  if (m_session) m_session->Logout();
  if (m_session && !m_session->IsDefaultServer()) {
    // One more attempt on the built-in server; only its failure is shown.
    SetServerInfo(BuiltInServerHost());
    if (ValidateText(m_szUserId) == kValid && ValidateText(m_szPasscode) == kValid) {
      m_nFailures += 1;
      if (StartLogin() == 0) return 0;
    }
  }
  ShowLoggedOut();
  m_main.SetMiscInfo("Network Connection Error");
  ShowFields(true);
  ShowWarning(ProxyConfigured()
                  ? "There was an error connecting to the network.\nPlease verify your Internet "
                    "connection and proxy settings, then try again."
                  : "There was an error connecting to the network.\nPlease verify your Internet "
                    "connection and try again.",
              "Log In Failure");
  SetTrayTip("Network Error");
  CheckFailures();
  return 0;
}

LRESULT LoginDlg::OnCancelled(WPARAM, LPARAM) {
  m_nFailures = 0;
  if (m_session) m_session->Logout();
  ShowFields(true);
  ShowLoggedOut();
  m_main.ShowLogInButton(1);
  SetTrayTip("Logged Out");
  return 0;
}

LRESULT LoginDlg::OnTimeout(WPARAM, LPARAM) {
  // Unfinished by the library: a network problem; an attempt ended with its
  // stream up shows the log-in failure.
  const bool network_problem = LoggingIn(EndUnfinishedAttempt(m_session));
  ShowFields(true);
  ShowLoggedOut();
  m_main.ShowLogInButton(1);
  if (network_problem) {
    const char* app = m_main.m_settings.m_szAppName;
    const std::string text =
        (ProxyConfigured()
             ? std::string(
                   "Your Internet connection appears congested or there may be a problem with your proxy "
                   "settings. ")
             : std::string("Your Internet connection appears congested. ")) +
        app +
        " Desktop is not receiving a response from the server. \n\nPlease check with your Network "
        "Administrator/ISP, or try again.";
    ShowWarning(text.c_str(), "Network Problem Detected");
  } else {
    ShowWarning(
        "Sorry, but the system could not log you. \nPlease verify your User Id and Passcode and try again. "
        "\n\nIf this problem persists, please contact customer service.",
        "Log In Failure");
  }
  SetTrayTip("Logged Out");
  CheckFailures();
  return 0;
}

LRESULT LoginDlg::OnTestingNetwork(WPARAM, LPARAM) {
  constexpr char kTesting[] = "Testing network... Please wait...";
  SetDlgItemText(IDC_LOGIN_PROGRESS, kTesting);
  if (CWnd* abort = GetDlgItem(IDC_LOGIN_ABORT)) abort->ShowWindow(SW_HIDE);
  m_main.SetMiscInfo(kTesting);
  return 0;
}
