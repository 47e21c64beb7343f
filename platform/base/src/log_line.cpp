#include "win32/log_line.h"

namespace kt::log {

void AppendEscaped(std::string& line, std::string_view text, std::size_t limit, bool keep_tabs) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 || (keep_tabs && c == '\t')) {
      if (line.size() + 1 > limit) return;
      line += ch;
    } else {
      if (line.size() + 4 > limit) return;
      line += "\\x";
      line += kHex[c >> 4];
      line += kHex[c & 0xf];
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

}  // namespace kt::log
