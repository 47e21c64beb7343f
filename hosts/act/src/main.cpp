// act: the stand-in ACT! contact manager. It serves "ACTOLE.APPOBJECT",
// "ACTOLE.DATABASE" and "ACTOLE.AUXCMDS" to other programs of the user and
// takes a script of what its user does (script.h).
//
//   act [--store PATH] [--script FILE]   serve; the script comes from FILE or stdin
//   act --register | --unregister        write (remove) the classes' registration and the
//                                        program's App Paths entry (what marks ACT! installed)
//
// It prints "ready" once it serves, then the script's answers. It ends at the
// script's end or "quit", or on SIGTERM or SIGINT; after "wait" it serves
// until a signal ends it. The database lives in the data folder
// (ACT/database.sqlite) unless --store names another file.
//
// Threads: the main thread owns every object and the host's state, and runs
// the message loop of a hidden window; the automation server's calls and the
// script's commands reach it through SendMessage to that window. A script
// thread reads commands; a signal thread turns SIGTERM and SIGINT into a
// close of the window. Both are joined before the program ends.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "act_host/host.h"
#include "act_host/script.h"
#include "base/signal_watcher.h"
#include "base/unique_fd.h"
#include "com/local_server_host.h"
#include "win32/com.h"
#include "win32/messages.h"
#include "win32/registry.h"
#include "win32/roots.h"
#include "win32/window.h"

namespace {

using kt::act_host::Host;

constexpr UINT kRunCall = WM_APP + 1;  // lParam: a const std::function<void()>*
constexpr UINT kStopped = WM_APP + 2;  // the server and the script thread have ended
constexpr char kWindowClass[] = "KtActHostWindow";

std::atomic<bool> g_closing{false};

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunCall:
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    case WM_CLOSE:
      g_closing.store(true);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

int Usage() {
  std::fprintf(stderr, "usage: act [--store PATH] [--script FILE] | --register | --unregister\n");
  return 2;
}

std::string OwnPath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::vector<kt::com::LocalServerInfo> Registrations() {
  const std::string self = OwnPath();
  return {{kt::act_host::kAppObjectClsid, "ACT! application", "ACTOLE.APPOBJECT", "", self},
          {kt::act_host::kDatabaseClsid, "ACT! database", "ACTOLE.DATABASE", "", self},
          {kt::act_host::kAuxCommandsClsid, "ACT! auxiliary commands", "ACTOLE.AUXCMDS", "", self}};
}

// Where an installed ACT! names its program (the default value), whose
// version note names the ACT! release.
constexpr char kAppPathKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\act.exe";

bool RegisterAppPath(bool add) {
  if (!add) {
    const LONG deleted = RegDeleteTree(HKEY_LOCAL_MACHINE, kAppPathKey);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
  }
  const std::string program = OwnPath();
  HKEY key = nullptr;
  if (program.empty() || RegCreateKeyEx(HKEY_LOCAL_MACHINE, kAppPathKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                        &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG written = RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                                     static_cast<DWORD>(program.size() + 1));
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

int Register(bool add) {
  kt::registry::AllowMachineWrites(true);
  for (const auto& info : Registrations()) {
    const HRESULT hr = add ? kt::com::RegisterLocalServer(info) : kt::com::UnregisterLocalServer(info);
    if (FAILED(hr)) {
      std::fprintf(stderr, "act: cannot %s %s (0x%08x)\n", add ? "register" : "unregister",
                   info.progId.c_str(), static_cast<unsigned>(hr));
      return 1;
    }
  }
  if (!RegisterAppPath(add)) {
    std::fprintf(stderr, "act: cannot %s %s\n", add ? "write" : "remove", kAppPathKey);
    return 1;
  }
  return 0;
}

// Reads the script line by line until its end, "quit" or "wait", or until `stop` is signalled.
void RunScript(int fd, int stop, HWND window, Host& host) {
  std::string pending;
  bool reading = true;
  auto run_line = [&](const std::string& line) {
    if (line == "quit") {
      reading = false;
      PostMessageA(window, WM_CLOSE, 0, 0);
      return;
    }
    if (line == "wait") {
      reading = false;  // serve on until a signal
      return;
    }
    std::string output;
    const std::function<void()> call = [&] { output = kt::act_host::RunCommand(host, line); };
    SendMessageA(window, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
    std::fwrite(output.data(), 1, output.size(), stdout);
    std::fflush(stdout);
  };
  while (reading) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (!pending.empty()) run_line(pending);
      if (reading) PostMessageA(window, WM_CLOSE, 0, 0);  // the script's end
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while (reading && (end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      run_line(line);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string store_path;
  std::string script_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--register" || arg == "--unregister") return Register(arg == "--register");
    if (arg == "--store" && i + 1 < argc) {
      store_path = argv[++i];
    } else if (arg == "--script" && i + 1 < argc) {
      script_path = argv[++i];
    } else {
      return Usage();
    }
  }

  // Signals are taken by the signal watcher alone, made once the window is:
  // blocked here, before any other thread starts, so every thread inherits it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  if (store_path.empty()) {
    const std::filesystem::path folder = kt::roots::AppDataFolder() / "ACT";
    if (!kt::roots::EnsureDir(folder)) {
      std::fprintf(stderr, "act: cannot make %s\n", folder.c_str());
      return 1;
    }
    store_path = (folder / "database.sqlite").string();
  }
  std::string error;
  auto store = kt::act_host::Store::Open(store_path, &error);
  if (!store) {
    std::fprintf(stderr, "act: cannot open %s: %s\n", store_path.c_str(), error.c_str());
    return 1;
  }
  kt::base::UniqueFd script_fd(script_path.empty() ? dup(STDIN_FILENO)
                                                   : open(script_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!script_fd) {
    std::fprintf(stderr, "act: cannot read %s\n", script_path.empty() ? "stdin" : script_path.c_str());
    return 1;
  }

  CoInitializeEx(nullptr, 0);
  auto host = std::make_shared<Host>(std::move(store));
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostWindowProc;
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, kWindowClass, "ACT!", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "act: cannot make the host window\n");
    return 1;
  }

  std::unique_ptr<kt::com::LocalServerHost> server;
  const HRESULT hr = kt::com::LocalServerHost::Start(
      host->Classes(),
      [window](const std::function<void()>& call) {
        SendMessageA(window, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
      },
      &server);
  if (FAILED(hr)) {
    std::fprintf(stderr, "act: cannot serve its classes (0x%08x)\n", static_cast<unsigned>(hr));
    DestroyWindow(window);
    return 1;
  }

  std::optional<kt::base::SignalWatcher> watcher;
  watcher.emplace(std::initializer_list<int>{SIGTERM, SIGINT},
                  [window](int, pid_t) { PostMessageA(window, WM_CLOSE, 0, 0); });
  kt::base::UniqueFd stop(eventfd(0, EFD_CLOEXEC));
  std::puts("ready");
  std::fflush(stdout);
  std::thread script_thread(
      [&, fd = script_fd.get(), stop_fd = stop.get()] { RunScript(fd, stop_fd, window, *host); });

  // Serve until closed; then end the script thread and the server while the
  // loop still answers their calls.
  std::thread stopper;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    DispatchMessageA(&msg);
    if (g_closing.load() && !stopper.joinable()) {
      stopper = std::thread([&] {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stop.get(), &one, sizeof one);
        script_thread.join();
        server.reset();
        PostMessageA(window, kStopped, 0, 0);
      });
    }
    if (msg.message == kStopped) break;
  }
  if (stopper.joinable()) stopper.join();
  watcher.reset();
  DestroyWindow(window);
  CoUninitialize();
  return 0;
}
