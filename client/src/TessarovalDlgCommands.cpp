// The main window's commands: the menus, the accelerators, the status
// strip's buttons, log-in and log-out, the party view and the tray.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/process.h"
#include "win32/system_parameters.h"

using namespace kt::client;

namespace {

// OnSysCommand masks off the low four bits before comparing, so 0x0013 & 0xFFF0 = 0x0010 opens
// About.
constexpr UINT kAboutSystemCommand = 0x0010;  // system commands 16 to 31
constexpr char kTroubleText[] =
    "If you are having trouble logging on or making calls, contact customer service for assistance.";

}  // namespace

// ---- Log in and log out --------------------------------------------------------

void CTessarovalDlg::OnFileLogIn() {
  // The panel's selection is cleared before the log-in path runs.
  if (m_pDialout) m_pDialout->ClearSelection();
  OnLogIn();
}

void CTessarovalDlg::OnFileLogOut() {
  if (m_pDialout) m_pDialout->ClearSelection();
  OnLogOut();
}

// Does nothing while a party is dialing. Any state other than logged out is reported as already
// logged in.
void CTessarovalDlg::OnLogIn() {
  if (PartyDialing()) return;
  if (ConnectionState() != kStateLoggedOut) {
    MessageBox("You are logged in", "Log In", MB_ICONINFORMATION);
    return;
  }
  EnableWindow(FALSE);
  // The log-in dialog enables the window again when it closes; one that is
  // not shown leaves it usable.
  if (!ShowLoginDlg(0, "Log In")) EnableWindow(TRUE);
}

// While a conference is dialing, active or pending, log-out is refused unless the state is already
// logged out, in which case the leftover parties are dropped. After that, only the logged-in state
// goes on to LogOutNow.
void CTessarovalDlg::OnLogOut() {
  // A pending start counts as a conference: the service is starting it.
  if (PartyDialing() || AnyPartyActive() || (m_pDialout && m_pDialout->StartPending())) {
    if (ConnectionState() != kStateLoggedOut) {
      MessageBox("You cannot log out while a conference is in progress.", "Log Out", MB_ICONINFORMATION);
      return;
    }
    m_pDialout->OnDropallbut();
  }
  if (ConnectionState() != kStateLoggedIn) {
    MessageBox("You are logged out", "Log Out", MB_ICONINFORMATION);
    return;
  }
  LogOutNow(true);
}

// Logs out without any error box, and only from the logged-in state.
void CTessarovalDlg::ForceLogout() {
  if (ConnectionState() == kStateLoggedIn) LogOutNow(false);
}

// Needs a session: both callers reach it only when logged in, which ConnectionState reports only
// when a session exists. A nonzero result from Logout is a failure, which leaves the strip in the
// failed state without resetting anything else.
void CTessarovalDlg::LogOutNow(bool tell_failure) {
  if (Session()->Logout() != 0) {
    if (tell_failure) {
      MessageBox("Sorry, but the system could not log out. \nPlease try again.", "Log Out", MB_ICONERROR);
    }
    ShowLoginState(0, 0, 0, 1);
    ShowLogInButton(0);
    return;
  }
  // The ended session's records are dropped from here on, its end of call
  // among them: the buttons it would have reset go to the idle set now.
  if (m_pDialout && !PartyDialing() && !AnyPartyActive()) m_pDialout->SetIdleButtons();
  // Clears the pending log-in completion, so an in-flight completion is not finished for the ended
  // session.
  m_bLoginCompleting = 0;
  ShowLoginState(0, 1, 0, 0);
  ShowLogInButton(1);
  char tip[128];
  std::snprintf(tip, sizeof tip, "%s - Logged Out", m_settings.m_szAppName);
  m_tray.SetTipText(tip);
  // Meet-me security is set to 1, and the conference id is derived again from the saved passcode.
  SetAccountFlags("", 1, 1);
  ResumeHeldRequests();
}

// Ignores both arguments and returns 1 even when the dialog could not be shown.
int CTessarovalDlg::AutoLogIn(const char*, const char*) {
  ShowLoginDlg(1, "Logging In");
  return 1;
}

// The conference id comes from the saved passcode. A passcode that passes ValidateDigits is copied
// whole when shorter than 14 characters; otherwise only its first 10 are kept. For example, 12
// digits keep 12 and 16 digits keep 10. Any other passcode gives an empty id. The first and third
// arguments are unused.
void CTessarovalDlg::SetAccountFlags(const char*, int meet_me_security, int) {
  const char* passcode = m_savedLogin.Passcode();
  const std::size_t length = std::strlen(passcode);
  if (ValidateDigits(passcode) == kValid) {
    CopyField(m_szConferenceId, std::string_view(passcode, length < 14 ? length : 10));
  } else {
    m_szConferenceId[0] = '\0';
  }
  m_bMeetMeSecurity = meet_me_security;
}

void CTessarovalDlg::SetSessionId(int session_id) {
  m_nSessionId = session_id;
  LogMessage("Session Id = %d", session_id);
}

void CTessarovalDlg::ReportVersions() {
  Message* session = Session();
  // Skipped without a session or while the user id is still 0.
  if (!session || m_nUserIdNum == 0) return;
  session->SetVersionInfo(m_nUserIdNum, m_szClientVersion, m_szAddinVersion, m_szOutlookVersion,
                          m_szActVersion, m_szWindowsVersion);
}

// ---- Menus -----------------------------------------------------------------------

void CTessarovalDlg::OnEditParty() {
  if (!m_pDialout) return;
  int data_id = 0;
  // A selected row with data id 0 does nothing; with no selection at all, the add-party dialog
  // opens instead.
  if (m_pDialout->SelectedDataId(data_id)) {
    if (data_id != 0) m_pDialout->EditParty(data_id);
  } else {
    m_pDialout->OpenAddPartyDialog();
  }
}

void CTessarovalDlg::OnPreferences() { ShowPrefsDlg(0); }

void CTessarovalDlg::SetPartyView(int view) {
  m_nPartyView = view;
  // View 1 checks Connected and unchecks All; any other value does the reverse. The menu marks are
  // skipped if the View popup cannot be found.
  if (HMENU menu = FindMenuBarPopup("View")) {
    ::CheckMenuItem(menu, ID_VIEW_CONNECTED, MF_BYCOMMAND | (view == 1 ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(menu, ID_VIEW_ALL, MF_BYCOMMAND | (view == 1 ? MF_UNCHECKED : MF_CHECKED));
  }
}

void CTessarovalDlg::OnViewConnected() {
  if (m_nPartyView == 1) return;
  // Fewer than 2 active parties, or no panel, falls back to the All view with a notice.
  if (!m_pDialout || m_pDialout->CountActive() < 2) {
    SetPartyView(0);
    MessageBox("There are no connected parties.", "No Connected Parties", MB_ICONINFORMATION);
    return;
  }
  SetPartyView(1);
  m_pDialout->ShowConnectedParties();
}

void CTessarovalDlg::OnViewAll() {
  if (m_nPartyView == 0) return;
  SetPartyView(0);
  if (m_pDialout) m_pDialout->ResortParties();
}

void CTessarovalDlg::OpenPage(const std::string& address) {
  ShellExecuteA(m_hWnd, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CTessarovalDlg::OnRecordingViewrecordings() {
  LogMessage("DEBUG: OnRecordingViewrecordings()...");
  // Builds the address as the recordings URL + "?id=" + user id; for example, user id 42 gives
  // "<url>?id=42".
  OpenPage(std::string(m_settings.m_szRecordingsURL) + "?id=" + std::to_string(m_nUserIdNum));
}

void CTessarovalDlg::OnHelpTopics() {
  OpenPage(std::string(m_settings.m_szTutorialURL) + "?id=" + std::to_string(m_nUserIdNum));
}

void CTessarovalDlg::OnVisitWeb() { OpenPage(m_settings.m_szCompanyURL); }

void CTessarovalDlg::OnAboutUs() { OpenPage(m_settings.m_szAboutUsURL); }

void CTessarovalDlg::OnProblems() { ShowProblemsDlg(kTroubleText); }

void CTessarovalDlg::ShowProblemsDlg(const char* text) {
  // Like the other optional parts, a missing hook is logged rather than shown to the user.
  if (!m_parts.problems) {
    LogMessage("The problem report is not available in this build (ShowProblemsDlg())");
    return;
  }
  m_parts.problems(*this, text);
}

void CTessarovalDlg::ShowHelp(CWnd* owner, const char* text) {
  if (!m_parts.show_help) {
    LogMessage("The help window is not available in this build (ShowHelp())");
    return;
  }
  m_parts.show_help(owner, text);
}

void CTessarovalDlg::OnSystemInformation() {
  if (!m_parts.system_information) {
    LogMessage("System information is not available in this build (OnSystemInformation())");
    return;
  }
  m_parts.system_information(*this);
}

void CTessarovalDlg::OnAbout() {
  if (!m_parts.about) {
    LogMessage("The About box is not available in this build (OnAbout())");
    return;
  }
  m_parts.about(*this);
}

void CTessarovalDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0u) == kAboutSystemCommand) {
    OnAbout();
    return;
  }
  CDialog::OnSysCommand(nID, lParam);
}

// ---- Accelerators and the status strip's buttons ----------------------------------

BOOL CTessarovalDlg::PreTranslateMessage(MSG* pMsg) {
  // Accelerators are tried first, so their keys never reach the dialog's own key handling.
  if (m_hAccel && TranslateAcceleratorA(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CTessarovalDlg::OnAccelerator(UINT id) {
  if (!m_pDialout) return;
  switch (id) {
    case ID_MODERATOR_SETUP:
      m_pDialout->OnModeratorSetup();
      break;
    case ID_ADD_PARTY:
      m_pDialout->OpenAddPartyDialog();
      break;
    case ID_DROP:
      m_pDialout->OnDropbut();
      break;
    case ID_REMOVE:
      m_pDialout->OnRemovebut();
      break;
    case ID_CANCEL_DIAL:
      // Cancel acts only while a party is dialing.
      if (m_pDialout->IsDialing()) m_pDialout->OnCancelbut();
      break;
    case ID_DIAL:
      // With at least one active party the key dials another party; with none it starts the
      // conference.
      if (m_pDialout->CountActive() > 0) {
        m_pDialout->OnDialbut();
      } else {
        m_pDialout->OnStartbut();
      }
      break;
    case ID_DROP_ALL:
      m_pDialout->OnDropallbut();
      break;
    default:
      break;
  }
}

void CTessarovalDlg::OnOffHook() {
  if (m_pDialout) m_pDialout->RenewActivity();
  // Toggles between the connected-only view and the all-parties view.
  if (m_nPartyView == 1) {
    OnViewAll();
  } else {
    OnViewConnected();
  }
}

void CTessarovalDlg::OnRecordingIndicator() {
  if (!m_pDialout) return;
  m_pDialout->RenewActivity();
  // A running recording is always stopped, while a new one starts only when a party is active.
  if (m_pDialout->IsRecording()) {
    m_pDialout->StopRecording();
  } else if (AnyPartyActive()) {
    m_pDialout->StartRecording();
  }
}

// ---- Tray and the front --------------------------------------------------------------

void CTessarovalDlg::HideToTray() {
  LogMessage("DEBUG: Request to minimize from tray");
  // Minimises rather than hides, and makes ID_MAXIMIZE the tray menu's default so the tray's
  // default action restores the window; RestoreFromTray swaps the default back.
  ShowWindow(SW_MINIMIZE);
  m_tray.SetDefaultMenuItem(ID_MAXIMIZE, FALSE);
  LogMessage("DEBUG: Successfuly minimized to tray");
}

void CTessarovalDlg::RestoreFromTray() {
  LogMessage("DEBUG: Request to maximize from tray");
  ShowWindow(SW_RESTORE);
  m_tray.SetDefaultMenuItem(ID_HIDE, FALSE);
  LogMessage("DEBUG: Successfully maximized from tray");
}

void CTessarovalDlg::BringToForeground() {
  const bool brought = SetForegroundWindow() != FALSE;
  if (IsIconic()) ShowWindow(SW_RESTORE);
  // Older systems refuse the switch while the foreground lock time-out runs:
  // it is lifted for the switch and set back afterwards.
  if (std::strstr(m_szWindowsVersion, "Windows ME") ||
      (!brought && std::strstr(m_szWindowsVersion, "Windows 98"))) {
    // The current time-out is saved, set to 0 for the switch, then restored from the saved value.
    DWORD timeout = 0;
    ::SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    ::SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
    SetForegroundWindow();
    if (IsIconic()) ShowWindow(SW_RESTORE);
    ::SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                            reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(timeout)), SPIF_SENDCHANGE);
    return;
  }
  // Another program's window may hold the foreground: share its input for the switch.
  const DWORD foreground_thread = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
  const DWORD own_thread = ::GetWindowThreadProcessId(m_hWnd, nullptr);
  // The switch through shared input is tried only when a foreground thread exists and attaching
  // succeeds, and the input is detached again right after.
  if (foreground_thread && ::AttachThreadInput(own_thread, foreground_thread, TRUE)) {
    SetForegroundWindow();
    if (IsIconic()) ShowWindow(SW_RESTORE);
    ::AttachThreadInput(own_thread, foreground_thread, FALSE);
  }
}
