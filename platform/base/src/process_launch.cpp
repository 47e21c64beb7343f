/*
 * Starts child processes for CreateProcessA, WinExec and ShellOpen through posix_spawn.
 * ResolveProgram turns a program token into a file: backslashes become slashes, a trailing ".exe"
 * may be dropped, and PATH is searched for bare names. Spawn then starts that file. CreateProcessA
 * wraps the pid in a ProcessObject, which becomes signalled once waitpid collects the child.
 * Children started detached, and children still running when their object is destroyed, go to the
 * shared Orphans list, which is reaped without blocking before each spawn and whenever a
 * ProcessObject is destroyed. ShellOpen hands addresses to an opener program and maps errors to
 * SE_ERR codes.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "errno_map.h"
#include "shell_recorder.h"
#include "waitable.h"
#include "win32/process.h"

// Passed to posix_spawn, so children inherit this process's environment.
extern char** environ;

namespace kt::process {
namespace {

namespace fs = std::filesystem;

// Children whose handles were closed before they ended, to be collected.
struct Orphans {
  // Guards both pids and url_opener.
  std::mutex mu;
  std::vector<pid_t> pids;
  // Program used for non-mail addresses; SetUrlOpener replaces it.
  std::string url_opener = "xdg-open";
};

// Opens a new mail in the user's mail program for a "mailto:" address.
constexpr char kMailOpener[] = "xdg-email";

Orphans& Children() {
  // Never deleted, so it stays valid however late a ProcessObject is destroyed.
  static Orphans* orphans = new Orphans;
  return *orphans;
}

void ReapOrphans() {
  Orphans& o = Children();
  std::lock_guard<std::mutex> g(o.mu);
  o.pids.erase(std::remove_if(o.pids.begin(), o.pids.end(),
                              [](pid_t pid) {
                                int status;
                                pid_t r = waitpid(pid, &status, WNOHANG);
                                // Removes children that were collected now, and pids that are no
                                // longer our children (ECHILD); the rest stay for a later pass.
                                return r == pid || (r < 0 && errno == ECHILD);
                              }),
               o.pids.end());
}

// A started child. Signalled once it has ended (and then reaped).
class ProcessObject : public kt::kernel::Waitable {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}

  ~ProcessObject() override {
    // A child still running when its last handle closes is left for ReapOrphans, so it is still
    // collected after it ends.
    if (!ended_) {
      Orphans& o = Children();
      std::lock_guard<std::mutex> g(o.mu);
      o.pids.push_back(pid_);
    }
    ReapOrphans();
  }

  DWORD TryTake() override {
    // Once ended, waitpid is not called again for this pid.
    if (!ended_) {
      int status;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      ended_ = r == pid_ || (r < 0 && errno == ECHILD);  // ECHILD: someone else collected it
    }
    return ended_ ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }

  // A child's end raises no notification, so waiters must poll TryTake.
  bool NeedsPolling() const override { return true; }

 private:
  const pid_t pid_;
  bool ended_ = false;  // under WaitLock()
};

// Case-insensitive: "Tool.EXE" matches.
bool EndsWithExe(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".exe";
}

std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The file to run for the program token of a command line, or an error code.
DWORD ResolveProgram(const std::string& token, std::string* path) {
  std::string name = WithSlashes(token);
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  std::vector<std::string> candidates{name};
  // For example, "bin\tool.exe" gives the candidates "bin/tool.exe" and then "bin/tool".
  if (EndsWithExe(name)) candidates.push_back(name.substr(0, name.size() - 4));
  // A token with a slash is a path: PATH is not searched, and the first existing candidate
  // (existence only, not execute permission) is made absolute.
  if (name.find('/') != std::string::npos) {
    for (const auto& c : candidates) {
      if (access(c.c_str(), F_OK) == 0) {
        std::error_code ec;
        *path = fs::absolute(c, ec).string();
        return ec ? ERROR_BAD_PATHNAME : ERROR_SUCCESS;
      }
    }
    std::error_code ec;
    fs::path parent = fs::path(name).parent_path();
    // "a/b" with no folder "a" gives ERROR_PATH_NOT_FOUND; a missing file in an existing folder
    // gives ERROR_FILE_NOT_FOUND.
    return parent.empty() || fs::is_directory(parent, ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  const char* env = std::getenv("PATH");
  std::string search = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // With "/usr/bin:/bin", start goes 0, then 9, then 14, which passes the size of 13 and ends the
  // loop; "<=" still visits a last entry that is empty.
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    std::string dir = search.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {  // a relative entry would search the working folder
      for (const auto& c : candidates) {
        std::string full = dir + "/" + c;
        // Here the file must be executable, unlike the path case above.
        if (access(full.c_str(), X_OK) == 0) {
          *path = full;
          return ERROR_SUCCESS;
        }
      }
    }
    start = end + 1;
  }
  return ERROR_FILE_NOT_FOUND;
}

// Starts `program` with `argv` in `directory` (empty: ours). Error code or 0.
DWORD Spawn(const std::string& program, const std::vector<std::string>& argv, const std::string& directory,
            pid_t* pid) {
  ReapOrphans();
  std::string dir = WithSlashes(directory);
  if (!dir.empty()) {
    struct stat st {};
    // The folder is checked here so that a bad one gives ERROR_DIRECTORY instead of a failed
    // spawn.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
  }
  std::vector<char*> args;
  // Pointers into argv's strings stay valid through posix_spawn, which does not write through
  // them.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The child changes folder before it runs the program.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // The child starts with default signal handling and nothing blocked,
  // whatever this process has set.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  int rc = posix_spawn(pid, program.c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // ENOEXEC gets its own code so ShellError and WinExec can report a bad format.
  if (rc == ENOEXEC) return ERROR_BAD_EXE_FORMAT;
  return rc == 0 ? ERROR_SUCCESS : kt::base::Win32ErrorFromErrno(rc);
}

// Starts a program and keeps nobody's handle: the child is collected later.
DWORD StartDetached(const std::string& token, const std::vector<std::string>& argv,
                    const std::string& directory) {
  std::string path;
  DWORD error = ResolveProgram(token, &path);
  pid_t pid = 0;
  if (error == ERROR_SUCCESS) error = Spawn(path, argv, directory, &pid);
  if (error == ERROR_SUCCESS) {
    Orphans& o = Children();
    std::lock_guard<std::mutex> g(o.mu);
    // No handle will ever wait on this child, so ReapOrphans collects it.
    o.pids.push_back(pid);
  }
  return error;
}

// "scheme:..." with a scheme of two characters or more (so not "C:\...").
bool IsAddress(const std::string& s) {
  std::size_t i = 0;
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  while (i < s.size() &&
         (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '.' || s[i] == '-')) {
    ++i;
  }
  return i >= 2 && i < s.size() && s[i] == ':';
}

// A "mailto:" address (the scheme without regard to case).
bool IsMailAddress(const std::string& s) {
  constexpr std::string_view kScheme = "mailto:";
  // Only the prefix is compared; the rest of the address is not examined.
  if (s.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != kScheme[i]) return false;
  }
  return true;
}

std::intptr_t ShellError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_BAD_PATHNAME:
      return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
      return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
      return SE_ERR_OOM;
    case ERROR_BAD_EXE_FORMAT:
      return ERROR_BAD_FORMAT;
    default:
      // Every other error is reported as no association.
      return SE_ERR_NOASSOC;
  }
}

}  // namespace

void SetUrlOpener(std::string program) {
  Orphans& o = Children();
  std::lock_guard<std::mutex> g(o.mu);
  o.url_opener = std::move(program);
}

std::intptr_t ShellOpen(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory) {
  // A recorded call returns 42, which callers take as success because it is above 32, and nothing
  // is started.
  if (detail::RecordShellCall(verb, file, parameters, directory)) return 42;
  std::string v = verb ? verb : "";
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only "open" or an empty verb is handled.
  if (!v.empty() && v != "open") return SE_ERR_NOASSOC;
  std::string target = file ? file : "";
  // Removes one pair of surrounding quotes, e.g. "\"C:\a b\"" becomes "C:\a b".
  if (target.size() >= 2 && target.front() == '"' && target.back() == '"')
    target = target.substr(1, target.size() - 2);
  DWORD error;
  if (IsAddress(target)) {
    std::string opener;
    {
      Orphans& o = Children();
      std::lock_guard<std::mutex> g(o.mu);
      // Read under the lock because SetUrlOpener may replace it from another thread.
      opener = IsMailAddress(target) ? std::string(kMailOpener) : o.url_opener;
    }
    // The opener is resolved like any program token and gets the address as its only argument.
    error = StartDetached(opener, {opener, target}, "");
  } else {
    std::vector<std::string> argv{target};
    for (auto& a : SplitArguments(parameters ? parameters : "")) argv.push_back(std::move(a));
    // The target serves both as the program to resolve and as argv[0].
    error = StartDetached(target, argv, directory ? directory : "");
  }
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return ShellError(error);
  }
  return 42;
}

}  // namespace kt::process

BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD flags, LPVOID environment, LPCSTR directory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION info) {
  using namespace kt::process;
  constexpr DWORD kCreateSuspended = 0x00000004u;
  // A custom environment and suspended start cannot be provided, so they are refused.
  if (environment || (flags & kCreateSuspended)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<std::string> argv = SplitCommandLine(command_line ? command_line : "");
  // An application name overrides the program token, while argv keeps the command line's own first
  // word.
  std::string token = application ? application : (argv.empty() ? "" : argv[0]);
  if (argv.empty()) argv.push_back(token);
  std::string path;
  DWORD error = ResolveProgram(token, &path);
  pid_t pid = 0;
  if (error == ERROR_SUCCESS) error = Spawn(path, argv, directory ? directory : "", &pid);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  auto process = std::make_shared<ProcessObject>(pid);
  if (info) {
    info->hProcess = kt::kernel::AddHandle(process);
    // Both handles wait on the same child, and the thread id repeats the pid.
    info->hThread = kt::kernel::AddHandle(process);
    info->dwProcessId = static_cast<DWORD>(pid);
    info->dwThreadId = static_cast<DWORD>(pid);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

UINT WinExec(LPCSTR command_line, UINT) {
  if (!command_line) return ERROR_FILE_NOT_FOUND;
  std::vector<std::string> argv = kt::process::SplitCommandLine(command_line);
  DWORD error = argv.empty() ? ERROR_FILE_NOT_FOUND : kt::process::StartDetached(argv[0], argv, "");
  // As with WinExec's convention, values above 31 mean success; not-found errors return their own
  // codes (2 or 3), out of memory returns 0, and everything else returns ERROR_BAD_FORMAT.
  switch (error) {
    case ERROR_SUCCESS:
      return 33;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return error;
    case ERROR_NOT_ENOUGH_MEMORY:
      return 0;
    default:
      return ERROR_BAD_FORMAT;
  }
}
