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
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/signal_watcher.h"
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
// the main window, or WM_QUIT for `ui_thread` while there is none.
void EndTheSession(DWORD ui_thread, int sig) {
  const HWND main = kt::client::MainWindowHandle();
  if (!main || !PostMessageA(main, WM_DESKTOP_SESSION_END, static_cast<WPARAM>(sig), 0))
    PostThreadMessageA(ui_thread, WM_QUIT, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // The user-interface thread's queue exists before a signal may post to it.
  MSG msg{};
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  const DWORD ui_thread = GetCurrentThreadId();
  kt::base::SignalWatcher watcher(
      {SIGINT, SIGTERM, SIGHUP}, [ui_thread](int sig, pid_t) { EndTheSession(ui_thread, sig); },
      [](const std::string& line) { LogMessage("%s", line.c_str()); });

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
