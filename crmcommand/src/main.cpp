// crmlaunchreg: adds or removes the ACT! command that starts the desktop
// client for the contacts selected in ACT! (crmcommand/CrmLaunchRegApp.h).
//
// Its message boxes show on the X display named by DISPLAY; without one (or
// with TESSAROVAL_HEADLESS=1) each box is reported on standard error and
// answered at once. The exit status is 0 whatever the outcome. SIGTERM,
// SIGINT and SIGHUP end it as a closed box would: a box still waiting closes
// unanswered and the run ends there, with status 0.
#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/signal_watcher.h"
#include "crmcommand/CrmLaunchRegApp.h"
#include "display/display.h"
#include "win32/messages.h"
#include "win32/thread.h"

// The one application object, which AfxWinMain runs.
CCrmLaunchRegApp theApp;

int main(int argc, char** argv) {
  // The signals go to the watcher (made before any other thread starts, so
  // that every thread inherits the mask), which ends the modal loops through
  // WM_QUIT on this thread's queue, made here first.
  MSG first{};
  PeekMessageA(&first, nullptr, 0, 0, PM_NOREMOVE);
  const DWORD ui_thread = GetCurrentThreadId();
  kt::base::SignalWatcher watcher({SIGTERM, SIGINT, SIGHUP},
                                  [ui_thread](int, pid_t) { PostThreadMessageA(ui_thread, WM_QUIT, 0, 0); });
  std::unique_ptr<kt::display::Display> display;
  if (kt::display::DisplayWanted()) {
    std::string error;
    display = kt::display::Display::Start(argc, argv, &error);
    if (!display)
      std::fprintf(stderr, "crmlaunchreg: %s; its messages go to standard error.\n", error.c_str());
  }
  AfxWinMain(argc, argv);
  return 0;
}
