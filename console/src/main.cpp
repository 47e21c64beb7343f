// tessaroval: the desktop client program.
//
// Its windows show on the X display named by DISPLAY (headless without one,
// or with TESSAROVAL_HEADLESS=1): the program says on standard output where
// its log is, then runs the client's start-up (a second copy hands its
// request to the running one and ends). It ends when the main window closes
// (its exit command, a second copy's "-r", an installer's WM_FORCE_CLOSE) or
// when the desktop session ends: on SIGTERM, SIGINT or SIGHUP a watcher
// thread tells the main window, which ends a running conference and logs out
// before it closes (before the main window exists, or once it is gone, the
// user-interface thread gets WM_QUIT).
#include <pthread.h>
#include <signal.h>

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
#include "display/display.h"
#include "win32/thread.h"

namespace {

// Turns SIGINT, SIGTERM and SIGHUP into the end of the desktop session for
// the main window, or WM_QUIT for `ui_thread` while there is none; ends on
// SIGUSR1.
class SignalWatcher {
 public:
  explicit SignalWatcher(DWORD ui_thread) {
    sigemptyset(&signals_);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&signals_, sig);
    // Blocked here, before any other thread starts, so every thread inherits it.
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this, ui_thread] {
      int sig = 0;
      while (sigwait(&signals_, &sig) == 0 && sig != SIGUSR1) {
        const HWND main = kt::client::MainWindowHandle();
        if (!main || !PostMessageA(main, WM_DESKTOP_SESSION_END, static_cast<WPARAM>(sig), 0))
          PostThreadMessageA(ui_thread, WM_QUIT, 0, 0);
      }
    });
  }
  ~SignalWatcher() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  sigset_t signals_{};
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
  std::printf("Tessaroval Desktop has ended.\n");
  return result;
}
