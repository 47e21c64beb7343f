// tessaroval: the desktop client program.
//
// Its windows are headless until the display driver comes: the program says
// on standard output where its log is, then runs the client's start-up (a
// second copy hands its request to the running one and ends). It ends when
// the main window closes (its exit command, a second copy's "-r", an
// installer's WM_FORCE_CLOSE) or on SIGINT / SIGTERM, which a watcher thread
// turns into WM_QUIT for the user-interface thread.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "client/LogMessage.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "console/ClientParts.h"
#include "win32/thread.h"

namespace {

// Turns SIGINT and SIGTERM into WM_QUIT for `ui_thread`; ends on SIGUSR1.
class SignalWatcher {
 public:
  explicit SignalWatcher(DWORD ui_thread) {
    sigemptyset(&signals_);
    for (int sig : {SIGINT, SIGTERM, SIGUSR1}) sigaddset(&signals_, sig);
    // Blocked here, before any other thread starts, so every thread inherits it.
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this, ui_thread] {
      int sig = 0;
      while (sigwait(&signals_, &sig) == 0 && sig != SIGUSR1) PostThreadMessageA(ui_thread, WM_QUIT, 0, 0);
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
