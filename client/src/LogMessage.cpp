#include "client/LogMessage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "client/ServerLines.h"
#include "win32/clock.h"
#include "win32/files.h"
#include "win32/log_line.h"
#include "win32/roots.h"
#include "win32/sync.h"

namespace kt::client {
namespace {

// A line, stamp and line feed included, holds at most this many bytes.
constexpr std::size_t kLineSize = 8000;
// The restart rule reads at most this much of the first line.
constexpr std::size_t kFirstLineSize = 511;

// The one process-wide lock around a whole call.
class LogLock {
 public:
  LogLock() { InitializeCriticalSection(&cs_); }
  ~LogLock() { DeleteCriticalSection(&cs_); }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;
  void Enter() { EnterCriticalSection(&cs_); }
  void Leave() { LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_{};
};

LogLock& TheLock() {
  static LogLock lock;
  return lock;
}

// The budget of the server's lines (ServerLines.h), under TheLock().
ServerLineBudget& TheServerBudget() {
  static ServerLineBudget budget;
  return budget;
}

class Held {
 public:
  explicit Held(LogLock& lock) : lock_(lock) { lock_.Enter(); }
  ~Held() { lock_.Leave(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  LogLock& lock_;
};

// Decimal digits of text[from, from+count) as a number; stops at the first
// non-digit, and a missing part reads as 0.
int ReadNumber(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count && i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

int MonthLength(int month) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    default:
      return 30;
  }
}

constexpr char kLogName[] = "KQV.LOG";
constexpr char kErrorLogName[] = "ERROR.LOG";

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The log's folder, created 0700 when missing and narrowed to 0700 when an
// earlier version made it readable by others; refused unless this user owns it.
Fd OpenFolder(const std::filesystem::path& folder) {
  kt::roots::EnsureDir(folder, 0700);  // a failure shows in the open below
  Fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || st.st_uid != geteuid()) return Fd(-1);
  if ((st.st_mode & 077) != 0 && fchmod(fd.get(), 0700) != 0) return Fd(-1);
  return fd;
}

// One of the log files in `folder`, never through a symbolic link (nor
// blocking on a pipe planted under its name): a regular file of this user,
// created 0600 and narrowed to 0600 when an earlier version made it readable.
Fd OpenLogFile(int folder, const char* name, int flags) {
  Fd fd(openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return Fd(-1);
  if ((st.st_mode & 077) != 0 && fchmod(fd.get(), 0600) != 0) return Fd(-1);
  return fd;
}

void RestartIfStale(int folder, const LogDate& today) {
  std::string first;
  {
    Fd fd = OpenLogFile(folder, kLogName, O_RDONLY);
    if (!fd) return;
    char buffer[kFirstLineSize];
    while (first.size() < kFirstLineSize && first.find('\n') == std::string::npos) {
      const ssize_t n = read(fd.get(), buffer, kFirstLineSize - first.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      first.append(buffer, static_cast<std::size_t>(n));
    }
  }
  LogDate date;
  if (!first.empty() && ReadLogDate(first, date) && LogIsStale(date, today)) unlinkat(folder, kLogName, 0);
}

// Whether the file `name` in `folder` has reached the size at which it takes
// no more of the server's lines.
bool AtServerCap(int folder, const char* name) {
  struct stat st {};
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_size >= ServerLineBudget::kFileCap;
}

// Appends the whole line in one write; false when nothing could be written.
bool Append(int folder, const char* name, std::string_view line) {
  Fd fd = OpenLogFile(folder, name, O_WRONLY | O_APPEND | O_CREAT);
  if (!fd) return false;
  while (!line.empty()) {
    const ssize_t n = write(fd.get(), line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::filesystem::path DataFolder() {
  char appdata[MAX_PATH] = {};
  if (SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appdata) != S_OK) {
    return {};
  }
  return std::filesystem::path(kt::files::NativePath(appdata)) / "Tessaroval";
}

bool ReadLogDate(std::string_view first_line, LogDate& date) {
  const std::string_view head = first_line.substr(0, first_line.find_first_of(" \n"));
  date.year = ReadNumber(head, 0, 4);
  date.month = ReadNumber(head, 5, 2);
  date.day = ReadNumber(head, 8, 2);
  return date.year >= 2002 && date.year <= 3000 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= 31;
}

bool LogIsStale(const LogDate& first, const LogDate& today) {
  const int y = first.year, m = first.month, d = first.day;
  const int Y = today.year, M = today.month, D = today.day;
  if (y < Y) return Y - y > 1 || M + 12 - m > 1 || D + 31 - d >= 7;
  if (m < M) return M - m > 1 || MonthLength(m) - d + D >= 7;
  return d < D && D - d >= 7;
}

}  // namespace kt::client

void LogMessage(const char* format, ...) {
  using namespace kt::client;
  if (format == nullptr || std::strncmp(format, "DEBUG:", 6) == 0) return;

  const std::time_t when = kt::clock::Time();
  const std::tm now = kt::clock::LocalTime(when);
  char stamp[64];
  const int stamp_size =
      std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %2d:%02d:%02d ", now.tm_year + 1900, now.tm_mon + 1,
                    now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  if (stamp_size < 0 || static_cast<std::size_t>(stamp_size) >= sizeof stamp) return;
  // The text as formatted, cut where it could no longer fit the line.
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  const int text_size = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (text_size < 0) return;

  std::string line(stamp, static_cast<std::size_t>(stamp_size));
  line.reserve(kLineSize);
  // Leave room for the line feed; a longer text is cut. Tabs stay: the trace
  // route's hop lines are tab-separated columns.
  const std::size_t text_kept = std::min(static_cast<std::size_t>(text_size), sizeof text - 1);
  kt::log::AppendEscaped(line, std::string_view(text, text_kept), kLineSize - 1, true);
  line += '\n';

  Held held(TheLock());
  ServerLineBudget& budget = TheServerBudget();
  const unsigned long long left = budget.Roll(when);
  const bool server = InServerCausedLines();
  // Past the budget a line of the server's is only counted: under a flood it
  // touches no file.
  const bool admitted = !server || budget.Admit(line.size());
  if (!admitted && left == 0) return;
  const std::filesystem::path folder_path = DataFolder();
  if (folder_path.empty()) return;
  const Fd folder = OpenFolder(folder_path);
  if (!folder) return;
  RestartIfStale(folder.get(), {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday});
  // What the server's lines left out in a window that is over is said first.
  if (left != 0) {
    std::string said(stamp, static_cast<std::size_t>(stamp_size));
    said += std::to_string(left) + " line(s) of the network's reports left out of the log (LogMessage())\n";
    Append(folder.get(), kLogName, said);
  }
  if (!admitted) return;
  if (server && AtServerCap(folder.get(), kLogName)) {
    budget.LeaveOut();
    return;
  }
  // Only a line that reached "KQV.LOG" is copied.
  if (!Append(folder.get(), kLogName, line)) return;
  if (line.find("@E") == std::string::npos) return;
  if (server && AtServerCap(folder.get(), kErrorLogName)) return;
  Append(folder.get(), kErrorLogName, line);
}
