#include "inet_report.h"

#include <unistd.h>

#include <string>

#include "win32/log_line.h"

namespace kt::inet {

void ReportProblem(std::string_view text) {
  // Bounded: a server's text never makes the line long.
  std::string line = "platform/inet: ";
  kt::log::AppendEscaped(line, text, 1024);
  line += '\n';
  // One write, so that lines of several threads never interleave.
  std::string_view left(line);
  while (!left.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, left.data(), left.size());
    if (n <= 0) return;  // nowhere to say it
    left.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace kt::inet
