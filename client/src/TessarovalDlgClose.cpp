// The main window's close paths: the caption's close button and Alt+F4 (to
// the tray when that option is set), WM_CLOSE, WM_FORCE_CLOSE from a second
// copy or an installer, the exit path, and the end of the desktop session.
#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

namespace {

constexpr char kExitQuestion[] =
    "Your conference is still in progress. If you exit, the conference will end. \n\nDo you wish to exit "
    "now?";

// The caption's close button as the skin draws it: 15 to 60 pixels above the
// client area, in the last 5 % of its width.
bool OnCaptionCloseButton(const POINT& client_point, const RECT& client) {
  const int width = client.right - client.left;
  return client_point.y >= -60 && client_point.y <= -15 && client_point.x * 100 >= width * 95 &&
         client_point.x <= client.right;
}

}  // namespace

LRESULT CTessarovalDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0u) == SC_CLOSE && m_settings.m_bUseSystemTray) {
    HideToTray();
    return 0;
  }
  if (message == WM_FORCE_CLOSE && wParam == 1 && AnyPartyActive()) {
    LogMessage("Rejecting force close request from installer: conference in progress");
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CTessarovalDlg::OnClose() { CloseOrHide(); }

void CTessarovalDlg::CloseOrHide() {
  if (m_settings.m_bUseSystemTray && !IsIconic()) {
    POINT pointer{};
    RECT client{};
    GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    GetClientRect(&client);
    if (OnCaptionCloseButton(pointer, client)) {
      HideToTray();
      return;
    }
  }
  OnExitAndLogOff();
}

LRESULT CTessarovalDlg::OnForceClose(WPARAM, LPARAM) {
  LogMessage("-> WM_FORCE_CLOSE rcvd");
  m_settings.m_bUseSystemTray = 0;  // in memory only: this close must end the program
  CloseOrHide();
  return 0;
}

LRESULT CTessarovalDlg::OnViewRecordings(WPARAM, LPARAM) {
  OnRecordingViewrecordings();
  return 0;
}

int CTessarovalDlg::AskExitNow(const char* caller) {
  if (m_bAskingExit) {
    // One question at a time: a close that comes while it is open (a
    // take-over's, the menu's, the session's end) is answered by that box.
    LogMessage("The exit question is open already: its answer decides (%s)", caller);
    if (const HWND box = ::GetLastActivePopup(m_hWnd); box && box != m_hWnd) ::SetForegroundWindow(box);
    return 0;
  }
  m_bAskingExit = 1;
  const int answer = MessageBox(kExitQuestion, "Exit Now?", MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
  m_bAskingExit = 0;
  return answer;
}

void CTessarovalDlg::OnExitAndLogOff() {
  if (AnyPartyActive()) {
    SetActiveWindow();
    if (AskExitNow("OnExitAndLogOff()") != IDYES) return;
    m_pDialout->EndSession();
  }
  EndDialog(IDOK);
}

BOOL CTessarovalDlg::OnQueryEndSession() {
  LogMessage("Windows is trying to shutdown... (OnQueryEndSession())");
  if (!AnyPartyActive()) return TRUE;
  LogMessage("Stop shutdown because we have a conference in progress (OnQueryEndSession())");
  return FALSE;
}

void CTessarovalDlg::OnEndSession(BOOL bEnding) {
  LogMessage("OnEndSession(%d) called... (OnEndSession())", bEnding);
  if (AnyPartyActive()) {
    const int answer = AskExitNow("OnEndSession()");
    if (answer == 0) return;
    if (answer != IDYES) {
      if (IsIconic()) ShowWindow(SW_RESTORE);
      return;
    }
    LogMessage("Dropping all parties before client shutdown...");
    m_pDialout->EndSession();
  }
  PostMessage(WM_FORCE_CLOSE, 0, 0);
}

LRESULT CTessarovalDlg::OnDesktopSessionEnd(WPARAM wParam, LPARAM) {
  LogMessage("The desktop session ends (signal %d) (OnDesktopSessionEnd())", static_cast<int>(wParam));
  // A restart waiting behind a box that this ends (a lost network, a log-in
  // elsewhere) is called off with it: the program ends, no new copy follows.
  m_bDesktopSessionEnding = 1;
  // Nobody is there to answer a question: the parties are dropped as when
  // the user says Yes at the end of a Windows session.
  if (AnyPartyActive()) {
    LogMessage("Dropping all parties before client shutdown...");
    if (ConnectionState() == kStateLoggedIn) {
      m_pDialout->EndSession();
    } else {
      LogMessage("@E Not logged in: the conference cannot be ended (OnDesktopSessionEnd())");
    }
  }
  // The window ends; WM_QUIT also ends every modal loop running inside it (a
  // box, the update download), so that the program ends now. The session
  // logs out as the window's panel goes.
  EndDialog(IDOK);
  PostQuitMessage(0);
  return 0;
}
