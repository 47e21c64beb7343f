#include "win32/log_line.h"

#include "win32/utf8.h"

namespace kt::log {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& line, unsigned char c) {
  line += "\\x";
  line += kHex[c >> 4];
  line += kHex[c & 0xf];
}

}  // namespace

void AppendEscaped(std::string& line, std::string_view text, std::size_t limit, bool keep_tabs) {
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      // C0 controls are escaped; a tab stays where asked.
      const bool control = c < 0x20 && !(keep_tabs && c == '\t');
      if (line.size() + (control ? 4 : 1) > limit) return;
      if (control) {
        AppendHex(line, c);
      } else {
        line += text[at];
      }
      ++at;
      continue;
    }
    // A character beyond ASCII goes whole or not at all; a C1 control
    // (U+0080 to U+009F) is escaped byte by byte, as is a byte that forms no
    // character.
    const kt::text::Utf8Char ch = kt::text::DecodeUtf8Char(text, at);
    const bool escape = !ch.ok || ch.cp < 0xA0;
    const std::size_t taken = ch.ok ? ch.length : 1;
    if (line.size() + (escape ? 4 * taken : taken) > limit) return;
    for (std::size_t k = 0; k < taken; ++k) {
      if (escape) {
        AppendHex(line, static_cast<unsigned char>(text[at + k]));
      } else {
        line += text[at + k];
      }
    }
    at += taken;
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

}  // namespace kt::log
