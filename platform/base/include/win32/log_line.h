// One log call, one line: texts handed to a log writer (a command-line token,
// a name from a contact, a message box's text) have their control characters
// (below 0x20: CR, LF, tab, escape, ...; the C1 controls U+0080 to U+009F,
// each of their bytes) and any byte that forms no UTF-8 character
// written as "\xNN", so that no text can start a line of its own or steer a
// terminal.
//
//   std::string line = stamp;
//   kt::log::AppendEscaped(line, text, kLineSize - 1);
//   line += '\n';
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kt::log {

// Appends `text` escaped to `line`, stopping before `line` would pass
// `limit` bytes, never inside an escape or a character. With `keep_tabs` a tab stays as it
// is (a log whose columns are tab-separated; a tab cannot start a line).
void AppendEscaped(std::string& line, std::string_view text, std::size_t limit = std::string::npos,
                   bool keep_tabs = false);

// `text` escaped.
std::string Escaped(std::string_view text);

}  // namespace kt::log
