/*
 * Writes timestamped lines to standard error, each flushed at once, behind one process-wide
 * switch; printable turns outside text into a single loggable line.
 */
#include "Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace kqvsim {
namespace {
std::atomic<bool> g_logging{true};
}  // namespace

std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes below 0x20 (newline and tab included) and DEL become '?', so logged text cannot break
    // a line; bytes from 0x80 up are kept.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

void set_logging(bool on) { g_logging.store(on); }

void log_line(const std::string& line) {
  if (!g_logging.load()) return;
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&secs, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::fprintf(stderr, "[%s.%03d] kqvsim: %s\n", stamp, static_cast<int>(ms), line.c_str());
  std::fflush(stderr);
}

}  // namespace kqvsim
