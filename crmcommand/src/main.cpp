// crmlaunchreg: adds or removes the ACT! command that starts the desktop
// client for the contacts selected in ACT! (crmcommand/CrmLaunchRegApp.h).
//
// Its message boxes show on the X display named by DISPLAY; without one (or
// with TESSAROVAL_HEADLESS=1) each box is reported on standard error and
// answered at once. The exit status is 0 whatever the outcome.
#include <cstdio>
#include <memory>
#include <string>

#include "crmcommand/CrmLaunchRegApp.h"
#include "display/display.h"

// The one application object, which AfxWinMain runs.
CCrmLaunchRegApp theApp;

int main(int argc, char** argv) {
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
