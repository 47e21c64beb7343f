// The simulator's one log: timestamped lines on standard error.
#pragma once

#include <string>
#include <string_view>

namespace kqvsim {

// Writes "[YYYY-mm-dd HH:MM:SS.mmm] kqvsim: <line>" and flushes.
void log_line(const std::string& line);

// Outside text as it may be logged: one line, control characters as "?".
std::string printable(std::string_view text);

// Turns the log off or on again (the fuzz target runs quiet). On by default.
void set_logging(bool on);

}  // namespace kqvsim
