// The Outlook host program "outlook": serves the Outlook object model and the
// mail utility objects to other programs of the user, over the store in
// <appdata>/hosts/outlook.sqlite (or --store PATH), loads the add-ins listed
// for its start (AddinHost.h), and takes a script of user actions (see
// Script.h) from --script FILE or standard input.
//
//   outlook --register | --unregister      writes (removes) the classes' registry entries and
//                                          what marks Outlook installed (InstallRoot, App Paths)
//   outlook --register-addin LIBRARY       runs an add-in library's own (un)registration,
//   outlook --unregister-addin LIBRARY     as an installer does
//   outlook [--store PATH] [--script FILE] [--automation] [--version TEXT]
//
// --automation starts it as another program does through automation: without
// any window (Explorers.Count is 0). --version sets Application.Version
// (default "11.0.6568").
//
// Threads: the main thread owns all state: a hidden window whose procedure
// runs every automation call (the server's executor sends it to the window)
// and every script line; the add-ins are connected and disconnected, and
// every event is fired, on it. Message boxes and modal dialogs are answered
// by the script (answer, dialog); one left unanswered for 10 s is ended. The input thread reads the script.
// SIGTERM and SIGINT are taken by a signal watcher, which stops the input thread and posts WM_QUIT to the
// main thread: that also ends a message box or dialog left open (unanswered), and no further script line
// runs; the host then ends as after "quit". The server's threads
// belong to LocalServerHost. Once serving, "ready" is printed. With stdin, its end ends the host; a script
// file's end leaves the host serving until a signal or "quit". At the end the server is stopped on a helper
// thread while the main thread goes on running the calls still in flight, so that no server thread waits on a
// thread that no longer answers.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "AddinHost.h"
#include "HostClasses.h"
#include "Script.h"
#include "base/signal_watcher.h"
#include "base/unique_fd.h"
#include "ui/cross_process.h"
#include "ui/headless_interaction.h"
#include "win32/messages.h"
#include "win32/registry.h"
#include "win32/roots.h"
#include "win32/thread.h"
#include "win32/window.h"

namespace {

using kt::outlookhost::HostState;

constexpr UINT kRunCall = WM_APP + 1;  // lParam: the std::function<void()> to run

// Set by the signal watcher, which then makes g_stop_fd readable for the
// input thread and posts WM_QUIT to the main thread.
std::atomic<bool> g_stopping{false};
kt::base::UniqueFd g_stop_fd;

void WriteOut(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody reads any more: the output is dropped, the host goes on
    done += static_cast<std::size_t>(n);
  }
}

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == kRunCall) {
    (*reinterpret_cast<const std::function<void()>*>(lparam))();
    return 0;
  }
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

std::string OwnPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// What marks Outlook installed, each key with the program's folder (ending
// with its separator) as its value "Path": the install root, which programs
// that work with Outlook look for before they start it, and the App Paths
// entry, through which programs find the stamped library "outllib.dll"
// (built beside the host) whose version names the Outlook release.
constexpr const char* kInstalledKeys[] = {
    "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE",
};

// Writes (removes) `key_path` with the program's folder as its "Path".
bool RegisterFolderKey(bool add, const char* key_path, const std::string& program) {
  if (!add) {
    const LONG deleted = RegDeleteTree(HKEY_LOCAL_MACHINE, key_path);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
  }
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const LONG written = RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                     static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

int Register(bool add) {
  kt::registry::AllowMachineWrites(true);
  int status = 0;
  const std::string program = OwnPath();
  for (const kt::com::LocalServerInfo& info : kt::outlookhost::HostServerInfo(program)) {
    const HRESULT hr = add ? kt::com::RegisterLocalServer(info) : kt::com::UnregisterLocalServer(info);
    if (FAILED(hr)) {
      std::fprintf(stderr, "outlook: cannot %s %s: %08X\n", add ? "register" : "unregister",
                   info.progId.c_str(), static_cast<unsigned>(hr));
      status = 1;
    }
  }
  for (const char* key_path : kInstalledKeys) {
    if (!RegisterFolderKey(add, key_path, program)) {
      std::fprintf(stderr, "outlook: cannot %s %s\n", add ? "write" : "remove", key_path);
      status = 1;
    }
  }
  return status;
}

// An add-in library registers itself (its classes, and for a mail-client
// add-in its entry in the start list): an installer's right to write.
int RegisterAddin(const std::string& library, bool add) {
  kt::registry::AllowMachineWrites(true);
  const HRESULT hr =
      add ? kt::com::RegisterServerLibrary(library) : kt::com::UnregisterServerLibrary(library);
  kt::registry::AllowMachineWrites(false);
  if (SUCCEEDED(hr)) return 0;
  const std::string why = kt::com::LastServerLoadError();
  std::fprintf(stderr, "outlook: cannot %s %s: %08X%s%s\n", add ? "register" : "unregister", library.c_str(),
               static_cast<unsigned>(hr), why.empty() ? "" : " ", why.c_str());
  return 1;
}

// Reads script lines (the file's, or stdin's), runs each on the window's
// thread and prints its answer, until a signal stops it.
class InputThread {
 public:
  InputThread(HWND window, std::shared_ptr<HostState> state, std::string scriptFile)
      : window_(window), state_(std::move(state)), script_file_(std::move(scriptFile)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~InputThread() { thread_.join(); }
  // True once it reads no more and sends the window nothing more.
  bool Done() const { return done_.load(); }

 private:
  // Runs one line on the object thread; false when the host should stop reading.
  bool RunLine(const std::string& line, bool* quit) {
    std::string out;
    kt::outlookhost::ScriptOutcome outcome = kt::outlookhost::ScriptOutcome::kContinue;
    // A line that reaches the window after a signal is not run.
    const std::function<void()> call = [&] {
      if (g_stopping.load()) {
        outcome = kt::outlookhost::ScriptOutcome::kQuit;
        return;
      }
      outcome = kt::outlookhost::RunScriptLine(*state_, line, &out);
    };
    SendMessageA(window_, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
    WriteOut(out);
    *quit = outcome == kt::outlookhost::ScriptOutcome::kQuit;
    return outcome == kt::outlookhost::ScriptOutcome::kContinue;
  }

  void Run() {
    bool quit = false;
    if (!script_file_.empty()) {
      std::ifstream file(script_file_);
      std::string line;
      while (!g_stopping.load() && std::getline(file, line) && RunLine(line, &quit)) {
      }
    } else {
      quit = ReadStdin();
    }
    while (!quit && !g_stopping.load()) WaitFor(-1);
    done_.store(true);
    // After a signal the main thread has its WM_QUIT: this only wakes it.
    PostMessageA(window_, g_stopping.load() ? WM_NULL : WM_CLOSE, 0, 0);
  }

  // True when the host should end (end of input or "quit"), false on "wait".
  bool ReadStdin() {
    std::string pending;
    while (!g_stopping.load()) {
      if (!WaitFor(STDIN_FILENO)) continue;
      char buffer[4096];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        bool quit = false;
        if (!pending.empty()) RunLine(pending, &quit);  // a last line without its end
        return true;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; !g_stopping.load() && (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        bool quit = false;
        if (!RunLine(line, &quit)) return quit;
      }
    }
    return true;
  }

  // Waits until `fd` is readable (true) or a signal came (false).
  bool WaitFor(int fd) {
    // The stop descriptor stays readable once written: every later wait returns at once.
    pollfd fds[2] = {{g_stop_fd.get(), POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(fds, fd < 0 ? 1 : 2, -1) < 0) return false;
    if (fds[0].revents & POLLIN) return false;
    return fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
  }

  HWND window_;
  std::shared_ptr<HostState> state_;
  std::string script_file_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Stops the server on a helper thread while this thread runs the calls still in flight.
void StopServer(HWND window, std::unique_ptr<kt::com::LocalServerHost> server) {
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    server.reset();
    stopped = true;
    PostMessageA(window, WM_NULL, 0, 0);
  });
  // A WM_QUIT still queued (a signal's, after a "quit") does not end this loop.
  MSG msg;
  while (!stopped) {
    if (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  }
  stopper.join();
}

struct Options {
  std::string storePath;
  std::string scriptFile;
  bool automation = false;
  std::string version = kt::outlookhost::kDefaultVersion;
};

int Serve(const Options& options) {
  const std::string& storePath = options.storePath;
  std::string path = storePath;
  if (path.empty()) {
    const std::filesystem::path folder = kt::roots::AppDataFolder() / "hosts";
    if (!kt::roots::EnsureDir(folder)) {
      std::fprintf(stderr, "outlook: cannot make %s\n", folder.c_str());
      return 1;
    }
    path = folder / "outlook.sqlite";
  }
  std::string error;
  std::unique_ptr<kt::outlookhost::Store> store = kt::outlookhost::Store::Open(path, &error);
  if (!store) {
    std::fprintf(stderr, "outlook: cannot open the store %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  auto state = std::make_shared<HostState>(std::move(store));
  state->version = options.version;
  // Outlook starts with its main window on the contacts, unless another program started it.
  if (auto contacts = state->store().DefaultFolder(kt::outlookhost::FolderKind::kContacts);
      contacts && !options.automation) {
    state->OpenExplorer(contacts->row);
  }

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostWindowProc;
  wc.lpszClassName = "OutlookHostWindow";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "outlook: cannot make its window\n");
    return 1;
  }
  CoInitialize(nullptr);
  if (!kt::ui::StartCrossProcessMessages()) {
    std::fprintf(stderr, "outlook: cannot take messages from other programs\n");
    DestroyWindow(window);
    CoUninitialize();
    return 1;
  }
  kt::ui::HeadlessInteraction interaction(
      [](const std::string& failure) { std::fprintf(stderr, "outlook: %s\n", failure.c_str()); });
  interaction.SetStuckLimit(std::chrono::seconds(10));
  kt::ui::InteractionProvider* previousProvider = kt::ui::SetInteractionProvider(&interaction);
  state->interaction = &interaction;
  std::unique_ptr<kt::com::LocalServerHost> server;
  const HRESULT hr = kt::com::LocalServerHost::Start(
      kt::outlookhost::HostClasses(state),
      [window](const std::function<void()>& call) {
        SendMessageA(window, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
      },
      &server);
  if (FAILED(hr)) {
    std::fprintf(stderr, "outlook: cannot serve its classes: %08X\n", static_cast<unsigned>(hr));
    state->interaction = nullptr;
    kt::ui::SetInteractionProvider(previousProvider);
    kt::ui::StopCrossProcessMessages();
    DestroyWindow(window);
    CoUninitialize();
    return 1;
  }
  kt::com::ClassRegistration application =
      kt::com::RegisterProcessClass(kt::outlookhost::InProcessApplicationClass(state));
  // An add-in inside the host makes the mail utility objects here, on this
  // thread, as a class its own process serves: through the local server it
  // would wait on the thread that is making the call.
  std::vector<kt::com::ClassRegistration> utilities;
  for (kt::com::ClassEntry& entry : kt::outlookhost::HostClasses(state))
    utilities.push_back(kt::com::RegisterProcessClass(std::move(entry)));
  auto addins = std::make_unique<kt::outlookhost::AddinHost>(state);
  state->addins = addins.get();
  addins->LoadAtStartup();

  WriteOut("ready\n");
  {
    InputThread input(window, state, options.scriptFile);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The input thread may still be sending a line (which a signal leaves
    // unrun): answer until it is done.
    while (!input.Done()) {
      if (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  // The add-ins go first, while everything they may still call is there.
  addins->ShutDown();
  state->addins = nullptr;
  addins.reset();
  application.Revoke();
  utilities.clear();
  StopServer(window, std::move(server));
  state->interaction = nullptr;
  kt::ui::SetInteractionProvider(previousProvider);
  kt::ui::StopCrossProcessMessages();
  DestroyWindow(window);
  CoUninitialize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM and SIGINT are taken by the watcher, made before any other
  // thread starts so that every thread inherits the mask; the main thread's
  // queue exists before it may post to it.
  MSG first{};
  PeekMessageA(&first, nullptr, 0, 0, PM_NOREMOVE);
  g_stop_fd.reset(eventfd(0, EFD_CLOEXEC));
  if (!g_stop_fd) {
    std::fprintf(stderr, "outlook: cannot make its stop event: %s\n", std::strerror(errno));
    return 1;
  }
  const DWORD main_thread = GetCurrentThreadId();
  kt::base::SignalWatcher watcher({SIGTERM, SIGINT}, [main_thread](int, pid_t) {
    g_stopping.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(g_stop_fd.get(), &one, sizeof one);
    PostThreadMessageA(main_thread, WM_QUIT, 0, 0);
  });
  signal(SIGPIPE, SIG_IGN);

  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--register" || arg == "--unregister") return Register(arg == "--register");
    if ((arg == "--register-addin" || arg == "--unregister-addin") && i + 1 < argc)
      return RegisterAddin(argv[i + 1], arg == "--register-addin");
    if (arg == "--store" && i + 1 < argc) {
      options.storePath = argv[++i];
    } else if (arg == "--script" && i + 1 < argc) {
      options.scriptFile = argv[++i];
    } else if (arg == "--version" && i + 1 < argc && argv[i + 1][0] != '\0') {
      options.version = argv[++i];
    } else if (arg == "--automation") {
      options.automation = true;
    } else {
      std::fprintf(stderr,
                   "usage: outlook --register | --unregister | --register-addin LIBRARY | --unregister-addin "
                   "LIBRARY | [--store PATH] [--script FILE] [--automation] [--version TEXT]\n");
      return 2;
    }
  }
  return Serve(options);
}
