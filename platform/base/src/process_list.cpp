/*
 * Lists the current user's live processes by reading /proc, and finds process ids by program name.
 * ListProcesses scans the numeric /proc entries and keeps those whose owner matches this process's
 * real uid and which are not zombies. It names each process by the base name of its exe link, or
 * by its comm file when that link cannot be read. FindProcessesByName builds on that list and
 * compares names without regard to ASCII case, with an optional ".exe" suffix. GetCurrentProcessId
 * maps to getpid.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "win32/process.h"

namespace kt::process {
namespace {

// Copies the view and lowers each byte through unsigned char, so bytes above 127 are passed to
// tolower without a negative value.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// An empty name gives false, so "" never passes as a pid.
bool AllDigits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s) {
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}

// The process state letter from /proc/<pid>/stat ('Z' for a zombie).
char State(const std::string& proc) {
  std::ifstream in(proc + "/stat");
  std::string line;
  std::getline(in, line);
  // The command name in parentheses may itself hold ')' or spaces, so the last ')' is searched
  // for; the state letter sits two characters after it, past the space, as in "12 (a) b) S ..."
  // giving 'S'.
  std::size_t paren = line.rfind(')');
  // An unreadable or short stat line gives '?', which callers treat as a live process.
  return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '?';
}

// The base name of the process's program file; its short command name when
// the link cannot be read.
std::string ProgramName(const std::string& proc) {
  char target[4096];
  // readlink does not add a NUL, so the path is built from the returned length n; one byte is left
  // free in the buffer.
  ssize_t n = readlink((proc + "/exe").c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string path(target, static_cast<std::size_t>(n));
    // A link whose program file was removed or replaced ends in " (deleted)"; that suffix is cut
    // so the base name still matches.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
      path.resize(path.size() - deleted.size());
    }
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  std::ifstream in(proc + "/comm");
  std::string comm;
  std::getline(in, comm);
  return comm;
}

}  // namespace

// For "App.EXE", wanted is "app.exe" and bare is "app", so a program named "app" or "app.exe"
// matches. ".exe" alone has only four characters and is not stripped.
std::vector<DWORD> FindProcessesByName(std::string_view name) {
  std::vector<DWORD> found;
  if (name.empty()) return found;
  const std::string wanted = Lower(name);
  const bool exe = wanted.size() > 4 && wanted.compare(wanted.size() - 4, 4, ".exe") == 0;
  const std::string bare = exe ? wanted.substr(0, wanted.size() - 4) : wanted;
  std::vector<ProcessEntry> processes;
  ListProcesses(processes);
  for (const ProcessEntry& process : processes) {
    const std::string program = Lower(process.name);
    if (program == wanted || program == bare) found.push_back(process.id);
  }
  return found;
}

bool ListProcesses(std::vector<ProcessEntry>& processes) {
  // The list is emptied first, so a false return leaves it empty.
  processes.clear();
  DIR* dir = opendir("/proc");
  if (!dir) return false;
  const uid_t me = getuid();
  while (const dirent* entry = readdir(dir)) {
    if (!AllDigits(entry->d_name)) continue;
    const std::string proc = std::string("/proc/") + entry->d_name;
    struct stat st {};
    // A process that ends between readdir and stat fails stat and is skipped, as is any process
    // owned by another uid.
    if (stat(proc.c_str(), &st) != 0 || st.st_uid != me) continue;
    if (State(proc) == 'Z') continue;
    // stoul cannot fail here because AllDigits has already passed the name.
    processes.push_back(ProcessEntry{static_cast<DWORD>(std::stoul(entry->d_name)), ProgramName(proc)});
  }
  closedir(dir);
  return true;
}

}  // namespace kt::process

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
