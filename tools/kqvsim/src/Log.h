// The simulator's one log: timestamped lines on standard error.
#pragma once

#include <string>

namespace kqvsim {

// Writes "[YYYY-mm-dd HH:MM:SS.mmm] kqvsim: <line>" and flushes.
void log_line(const std::string& line);

// Turns the log off or on again (the fuzz target runs quiet). On by default.
void set_logging(bool on);

}  // namespace kqvsim
