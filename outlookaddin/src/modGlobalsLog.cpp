// The add-in's debug log "outl_log.txt" in the install folder: one line per
// call, the file opened and closed each time, created readable by the user
// only. Texts are logged with their control characters escaped, so that no
// logged text can start a line of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "ProgramStart.h"
#include "modGlobals.h"
#include "win32/clock.h"
#include "win32/files.h"
#include "win32/log_line.h"

namespace modGlobals {

// The local date and time in the add-in's fixed form, the short date and the
// long time of its language (US English): "12/5/2026 3:07:09 PM"; at exactly
// midnight the date alone.
std::string LogTimestamp(std::time_t when) {
  const std::tm local = kt::clock::LocalTime(when);
  char text[48];
  int length =
      std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0) {
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), " %d:%02d:%02d %s", hour12,
                  local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
  }
  return text;
}

void WriteLog(const std::string& text) {
  // Without an install folder the log has no place: nothing is written (not
  // to the root of the file system).
  if (gEnableDebug != 1 || gInstallPath.empty()) return;
  const std::string path = BuildPath(gInstallPath, "outl_log.txt");
  std::string line = LogTimestamp(kt::clock::Time()) + "- ";
  kt::log::AppendEscaped(line, text);
  line += "\r\n";
  const int fd = ::open(kt::files::NativePath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  ::close(fd);
}

}  // namespace modGlobals
