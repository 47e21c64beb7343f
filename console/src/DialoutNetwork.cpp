// What the network's events report to the conference panel (through the
// main window): a log-in from another workstation, a reconnection, a lost
// network, a service that is not available; and the restart of the client
// that follows the first three, after the pause that restarts in a row wait
// (RestartPause.h).
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "console/Dialout.h"
#include "console/RestartPause.h"
#include "win32/clock.h"
#include "win32/process.h"
#include "win32/sync.h"

namespace {

// The log-in cancelled event among the main window's log-in events.
constexpr int kLoginCancelledEvent = 5;
// Reconnections tolerated before the idle client restarts, and the idle time
// (seconds) that allows the restart.
constexpr int kReconnectsTolerated = 5;
constexpr std::time_t kIdleBeforeRestart = 3600;

}  // namespace

void CDialout::ShowServiceUnavailable() {
  Sleep(500);
  if (::FindWindow(nullptr, "Log In Failure") != nullptr) return;
  if (HANDLE cancelled = m_pMainWnd->m_hLoginEvents[kLoginCancelledEvent]) SetEvent(cancelled);
  MessageBox(
      "Service is temporarily unavailable due to adverse network conditions. \n"
      "Please try again later.",
      "Service Unavailable", MB_OK | MB_ICONWARNING);
}

void CDialout::OnRemoteLogin() {
  if (m_pMainWnd->m_savedLogin.AutoLoginFlag()) {
    // The restarted client must not log in again by itself, whichever
    // report restarts it.
    m_pMainWnd->SetLoginInfo("", "", 0);
    if (!m_pMainWnd->SaveLoginSettings())
      LogMessage("@E The log-in settings could not be saved (OnRemoteLogin())");
  }
  if (m_bRestarting) return;
  m_bRestarting = true;
  LogMessage("Login detected from another workstation. Restarting app...");
  m_pMainWnd->ForceLogout();
  if (m_partyList.CountActive() > 0) OnDropallbut();
  std::string text =
      "You have been logged out because the server detected a log in request from another workstation.\n\n";
  text += m_pMainWnd->m_settings.m_szAppName;
  text += " Desktop will now be restarted.";
  MessageBox(text.c_str(), "Logged Out", MB_OK | MB_ICONINFORMATION);
  Restart();
}

void CDialout::OnReconnect() {
  m_pMessage->SetReconnectProblem(false);
  WatchLogIn();
  ++m_nReconnects;
  if (m_nReconnects <= kReconnectsTolerated || m_partyList.CountActive() > 0) return;
  if (kt::clock::Time() - m_tLastActivity < kIdleBeforeRestart || m_bRestarting) return;
  m_bRestarting = true;
  LogMessage("Detected too many reconnects. Restarting app...");
  m_pMainWnd->ForceLogout();
  Restart();
}

void CDialout::OnNetworkLost() {
  if (m_bRestarting) return;
  m_bRestarting = true;
  // The library has given up and the session is gone: logged out, the list
  // reset without a question, so that the restart's close does not ask
  // about a conference this client can no longer end.
  m_pMainWnd->ForceLogout();
  if (m_partyList.CountActive() > 0) OnDropallbut();
  m_pMainWnd->ShowLoginState(0, 1, 0, 0);
  MessageBox(
      "There was a problem detected with your network connection.\n"
      "Please verify your Internet connection is stable and try logging in again.\n\n"
      "The application must now be restarted...\n",
      "Network Connection Problem", MB_OK | MB_ICONWARNING);
  Restart();
}

void CDialout::Restart() {
  // Restarts in a row wait longer each time, so that a server that keeps
  // dropping the client does not get a new copy and a new connection every
  // few seconds. The pause is waited out here, before the new copy starts:
  // only this copy runs meanwhile, and its window stays usable.
  KillTimer(kt::console::kLogInWatchTimer);
  if (EndingWithTheDesktopSession("Restart()")) return;
  // The file may be unreadable or unwritable: the count this copy carries
  // on its command line keeps the pause growing all the same.
  const int restarts = std::max(kt::console::RestartsInARow(), m_nRestartsCarried);
  m_nRestartsCarried = std::min(restarts + 1, kt::console::kRestartsCountMax);
  kt::console::StoreRestartsInARow(restarts + 1);
  const DWORD pause = kt::console::RestartPauseMs(restarts);
  if (pause == 0) {
    StartNewCopy();
    return;
  }
  m_nRestartTimer = SetTimer(kt::console::kRestartTimer, pause);
  if (!m_nRestartTimer) {
    LogMessage("@E The restart's pause could not be timed: the client restarts now (Restart())");
    StartNewCopy();
    return;
  }
  LogMessage("Restart %d in a row: the client restarts in %lu seconds", restarts + 1,
             static_cast<unsigned long>(pause / 1000));
}

bool CDialout::EndingWithTheDesktopSession(const char* caller) const {
  if (!m_pMainWnd->m_bDesktopSessionEnding) return false;
  LogMessage("The program ends with the desktop session: no new copy is started (%s)", caller);
  return true;
}

void CDialout::StartNewCopy() {
  if (EndingWithTheDesktopSession("StartNewCopy()")) return;
  // The new copy, started with "-r" and the restarts in a row, takes over
  // from this one, which closes. It starts in this copy's current folder:
  // the network library keeps its log below the current folder, and every
  // copy logs where the first did.
  const std::string& folder = kt::client::InstallFolder();
  const std::string program = "\"" + folder + "/" + kt::client::ProgramFileName() + "\"";
  const std::string parameters = kt::console::RestartCommandLine(m_nRestartsCarried);
  std::error_code error;
  std::string current = std::filesystem::current_path(error).string();
  if (error) {
    LogMessage("@E The current folder is not known (%s): the new copy starts in %s (Restart())",
               error.message().c_str(), folder.c_str());
    current = folder;
  }
  const auto started = reinterpret_cast<std::intptr_t>(
      ShellExecuteA(m_hWnd, "open", program.c_str(), parameters.c_str(), current.c_str(), SW_SHOWNORMAL));
  if (started <= 32) {
    LogMessage("@E The client could not be restarted: %s gave %ld (Restart())", program.c_str(),
               static_cast<long>(started));
  }
  m_pMainWnd->PostMessage(WM_FORCE_CLOSE, 0, 0);
}

void CDialout::WatchLogIn() {
  if (!SetTimer(kt::console::kLogInWatchTimer, kt::console::kLastingLogInMs))
    LogMessage("@E The log-in cannot be watched: restarts in a row are not forgotten (WatchLogIn())");
}

void CDialout::OnLoggedIn() {
  // A new session: no answer of the last one's start can come any more.
  ConferenceOver();
  if (m_nRestartTimer != 0) {
    KillTimer(m_nRestartTimer);
    m_nRestartTimer = 0;
    m_bRestarting = false;
    LogMessage("Logged in while the restart waited: the restart is called off");
  }
  WatchLogIn();
}

void CDialout::OnRestartTimers(UINT_PTR nIDEvent) {
  if (nIDEvent == kt::console::kRestartTimer && m_nRestartTimer != 0) {
    KillTimer(m_nRestartTimer);
    m_nRestartTimer = 0;
    StartNewCopy();
  } else if (nIDEvent == kt::console::kLogInWatchTimer) {
    KillTimer(kt::console::kLogInWatchTimer);
    if (m_pMessage->GetConnectionState() != kt::client::kStateLoggedIn) return;
    const bool carried = m_nRestartsCarried != 0;
    m_nRestartsCarried = 0;
    if (kt::console::ForgetRestartsInARow() || carried)
      LogMessage("The log-in has lasted: the next restart does not wait");
  }
}
