#include "RelayLog.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace relaylog {

void write(const char* prefix, const char* format, const logfmt::Arg* args, std::size_t count) {
  const int saved = errno;
  std::string text = prefix;
  logfmt::format(text, format, args, count, saved);
  // One write per line, so that lines of several threads never interleave.
  logfmt::write_line(STDERR_FILENO, text);
  errno = saved;
}

}  // namespace relaylog
