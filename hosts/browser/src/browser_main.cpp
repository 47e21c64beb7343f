// The browser stand-in: shows pages with the toolbar bands and helper objects
// registered for the browser, and acts as a person would from a script (standard input, or the
// file given with --script), one command per line:
//   load <file or file:// address>   show a page (BeforeNavigate2 may cancel)
//   reload                           read the page again
//   click <link text>                click the first link with that text (says where it went,
//                                    "cancelled", "stayed" or why the page could not load)
//   type <text>                      type into the band's combo box (over its text)
//   key <enter|escape|up|down|tab|delete|back>   press a key where the focus is
//   drop <text>                      drop text onto the band's combo box
//   press <dial|options|show-hide|product|command id>   click a band toolbar button
//   pick <command id>                the next pop-up menu picks that item
//   bar <band CLSID> <on|off>        switch a band on or off, as from the browser's menu
//                                    (new windows remember it)
//   answer <caption>|<text>|<ok|cancel|yes|no|id>   answer the next such message box
//   dialog <caption>|click|<id>  dialog <caption>|set|<id>|<text>  dialog <caption>|check|<id>|<0|1>
//                                    one step in the next modal dialog with that caption
//   save <file>                      write the page as it is now
//   dump                             the address, the bands (shown or hidden) and their controls,
//                                    the helper objects, message boxes, the page
//   quit
// It prints "ready" when its bands and helper objects are loaded, and one line per command.
// Its windows show on the X display named by DISPLAY (headless without one, or with
// TESSAROVAL_HEADLESS=1): the bands along the top, the page's text below them, where a
// click on a link follows it as "click" does. There, message boxes and dialogs that the
// script has no answer or step for wait for the person at the screen.
//   browser --register <library>     registers a server library (as regsvr32 does) and ends
//   browser --unregister <library>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/signal_watcher.h"
#include "browser_app.h"
#include "com/classes.h"
#include "display/display.h"
#include "win32/messages.h"
#include "win32/registry.h"
#include "win32/thread.h"

namespace {

// Set by the signal watcher before it posts WM_QUIT.
std::atomic<bool> g_stop{false};

int Register(const std::string& library, bool add) {
  // Registering writes HKEY_CLASSES_ROOT and the browser's lists of toolbars and
  // helper objects: an installer's right.
  kt::registry::AllowMachineWrites(true);
  HRESULT hr = add ? kt::com::RegisterServerLibrary(library) : kt::com::UnregisterServerLibrary(library);
  kt::registry::AllowMachineWrites(false);
  std::printf("%s 0x%08X\n", add ? "register" : "unregister", static_cast<unsigned>(hr));
  if (FAILED(hr) && !kt::com::LastServerLoadError().empty()) {
    std::printf("%s\n", kt::com::LastServerLoadError().c_str());
  }
  return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script_path;
  for (int i = 1; i + 1 < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--register" || arg == "--unregister") return Register(argv[i + 1], arg == "--register");
    if (arg == "--script") script_path = argv[++i];
  }
  int input = STDIN_FILENO;
  if (!script_path.empty()) {
    input = ::open(script_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      std::fprintf(stderr, "browser: cannot read %s: %s\n", script_path.c_str(), std::strerror(errno));
      return 2;
    }
  }
  // SIGTERM and SIGINT end the browser through WM_QUIT, which also ends a
  // message box or dialog that is waiting (for the script or the person):
  // such a box closes unanswered, and the browser ends as after "quit".
  MSG first{};
  PeekMessageA(&first, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before a signal posts to it
  const DWORD ui_thread = GetCurrentThreadId();
  kt::base::SignalWatcher watcher({SIGTERM, SIGINT}, [ui_thread](int, pid_t) {
    g_stop.store(true);
    PostThreadMessageA(ui_thread, WM_QUIT, 0, 0);
  });

  // The display, when there is one, starts before any window is made.
  std::unique_ptr<kt::display::Display> display;
  if (kt::display::DisplayWanted()) {
    std::string error;
    display = kt::display::Display::Start(argc, argv, &error);
    if (!display) {
      std::fprintf(stderr, "browser: %s. Set TESSAROVAL_HEADLESS=1 to run without a display.\n",
                   error.c_str());
      if (input != STDIN_FILENO) ::close(input);
      return 1;
    }
  }

  int status = 0;
  {
    browserhost::BrowserApp app(stdout);
    if (!app.Start()) {
      std::fprintf(stderr, "browser: the window system or the object runtime cannot start\n");
      status = 1;
    } else {
      std::printf("ready\n");
      std::fflush(stdout);
      std::string pending;
      bool running = true;
      // With a display the toolkit runs while the window system waits: a
      // tick of the thread's own ends that wait, so the script is read on.
      const UINT_PTR tick = display ? SetTimer(nullptr, 0, 20, nullptr) : 0;
      while (running && !g_stop.load()) {
        pollfd p{input, POLLIN, 0};
        int ready = poll(&p, 1, display ? 0 : 20);
        if (display && ready == 0) WaitMessage();
        app.Pump();
        if (ready <= 0 || g_stop.load()) continue;
        char buffer[4096];
        ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (!pending.empty()) running = app.RunCommand(pending);
          break;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; running && !g_stop.load() && (end = pending.find('\n')) != std::string::npos;) {
          std::string line = pending.substr(0, end);
          pending.erase(0, end + 1);
          running = app.RunCommand(line);
        }
      }
      if (tick) KillTimer(nullptr, tick);
    }
    app.Stop();
  }
  if (input != STDIN_FILENO) ::close(input);
  return status;
}
