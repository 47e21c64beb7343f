// tessaroval: the desktop client program.
//
// Its windows show on the X display named by DISPLAY (headless without one,
// or with TESSAROVAL_HEADLESS=1): the program says on standard output where
// its log is, then runs the client's start-up (a second copy hands its
// request to the running one and ends, and says so). It ends when the main window closes
// (its exit command, a second copy's "-r", an installer's WM_FORCE_CLOSE) or
// when the desktop session ends: on SIGTERM, SIGINT or SIGHUP a watcher
// thread tells the main window, which ends a running conference and logs out
// before it closes (before the main window exists, or once it is gone, the
// user-interface thread gets WM_QUIT). A main window that closed leaves a
// note for the run that supervises it (see ExitNote.h).
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "console/ClientParts.h"
#include "console/ExitNote.h"
#include "display/display.h"
#include "win32/thread.h"

namespace {

// Turns SIGINT, SIGTERM and SIGHUP into the end of the desktop session for
// the main window, or WM_QUIT for `ui_thread` while there is none. It ends
// on the SIGUSR1 its destructor sends its thread; before that, a SIGUSR1
// (from another process, say) is logged and ignored, so that the desktop
// session's end still reaches the program.
class SignalWatcher {
 public:
  explicit SignalWatcher(DWORD ui_thread) {
    sigemptyset(&signals_);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&signals_, sig);
    // Blocked here, before any other thread starts, so every thread inherits it.
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this, ui_thread] {
      for (;;) {
        siginfo_t info{};
        const int sig = sigwaitinfo(&signals_, &info);
        if (sig < 0) {
          if (errno == EINTR) continue;
          LogMessage("@E The signal watcher stops: sigwaitinfo failed (errno %d)", errno);
          return;
        }
        if (sig == SIGUSR1) {
          // Once the destructor asked, any SIGUSR1 will do: its own may
          // have merged with one still pending from elsewhere.
          if (stopping_.load()) return;
          LogMessage("A SIGUSR1 from process %ld is ignored", static_cast<long>(info.si_pid));
          continue;
        }
        const HWND main = kt::client::MainWindowHandle();
        if (!main || !PostMessageA(main, WM_DESKTOP_SESSION_END, static_cast<WPARAM>(sig), 0))
          PostThreadMessageA(ui_thread, WM_QUIT, 0, 0);
      }
    });
  }
  ~SignalWatcher() {
    stopping_.store(true);
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  sigset_t signals_{};
  std::atomic<bool> stopping_{false};  // set by the destructor before its SIGUSR1
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  // The user-interface thread's queue exists before a signal may post to it.
  MSG msg{};
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  SignalWatcher watcher(GetCurrentThreadId());

  // After the signal mask: the toolkit's threads inherit it.
  std::unique_ptr<kt::display::Display> display;
  if (kt::display::DisplayWanted()) {
    std::string error;
    display = kt::display::Display::Start(argc, argv, &error);
    if (!display) {
      std::fprintf(stderr, "Tessaroval Desktop: %s. Set TESSAROVAL_HEADLESS=1 to run without a display.\n",
                   error.c_str());
      return 1;
    }
  }
  if (display)
    std::printf("Tessaroval Desktop (on display %s). Log: %s\n", std::getenv("DISPLAY"),
                (kt::client::DataFolder() / "KQV.LOG").c_str());
  else
    std::printf("Tessaroval Desktop (no display: windows are headless). Log: %s\n",
                (kt::client::DataFolder() / "KQV.LOG").c_str());
  std::fflush(stdout);

  kt::console::RegisterClientResources();
  CTessarovalApp app;
  app.SetMainWindowFactory([](const kt::client::PendingRequest& request) {
    return std::make_unique<CTessarovalDlg>(request, kt::console::MakeMainWindowParts());
  });
  const int result = AfxWinMain(argc, argv);
  if (app.HowItEnded() == CTessarovalApp::Ending::kHandedOver) {
    // A dial link's copy or a companion's: the running one goes on.
    std::printf("Tessaroval Desktop: the request went to the running client; this copy ends.\n");
    return result;
  }
  if (app.HowItEnded() == CTessarovalApp::Ending::kClosed && result == 0) kt::console::LeaveExitNote();
  std::printf("Tessaroval Desktop has ended.\n");
  return result;
}
