#include "client/LogMessage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "win32/clock.h"
#include "win32/files.h"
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
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    default:
      return 30;
  }
}

void RestartIfStale(const std::filesystem::path& log, const LogDate& today) {
  std::FILE* f = std::fopen(log.c_str(), "r");
  if (f == nullptr) return;
  char first[kFirstLineSize + 1] = {};
  const bool read = std::fgets(first, sizeof first, f) != nullptr;
  std::fclose(f);
  if (!read) return;
  LogDate date;
  if (ReadLogDate(first, date) && LogIsStale(date, today)) {
    std::error_code ec;
    std::filesystem::remove(log, ec);
  }
}

void Append(const std::filesystem::path& file, const char* line, std::size_t size) {
  std::FILE* f = std::fopen(file.c_str(), "a");
  if (f == nullptr) return;
  std::fwrite(line, 1, size, f);
  std::fclose(f);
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
  return date.year >= 2002 && date.year <= 3000 && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= 31;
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

  const std::tm now = kt::clock::LocalTime(kt::clock::Time());
  char line[kLineSize + 1];
  int stamp = std::snprintf(line, sizeof line, "%04d/%02d/%02d %2d:%02d:%02d ",
                            now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                            now.tm_min, now.tm_sec);
  if (stamp < 0) return;
  // Leave room for the line feed; a longer text is cut.
  const std::size_t room = kLineSize - static_cast<std::size_t>(stamp);
  va_list args;
  va_start(args, format);
  const int text = std::vsnprintf(line + stamp, room, format, args);
  va_end(args);
  if (text < 0) return;
  std::size_t size = static_cast<std::size_t>(stamp) +
                     std::min(static_cast<std::size_t>(text), room - 1);
  line[size++] = '\n';

  Held held(TheLock());
  const std::filesystem::path folder = DataFolder();
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path log = folder / "KQV.LOG";
  RestartIfStale(log, {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday});
  // Only a line that reached "KQV.LOG" is copied.
  std::FILE* f = std::fopen(log.c_str(), "a");
  if (f == nullptr) return;
  std::fwrite(line, 1, size, f);
  std::fclose(f);
  if (std::string_view(line, size).find("@E") != std::string_view::npos) {
    Append(folder / "ERROR.LOG", line, size);
  }
}
