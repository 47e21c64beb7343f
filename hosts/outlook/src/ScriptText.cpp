// Quoting and splitting of script and dump text.
#include <cstdio>

#include "Script.h"

namespace kt::outlookhost {

// For example, the text a"b followed by a newline becomes "a\"b\n", quotes included.
std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        // Other control characters and DEL are written as \xHH, so byte 0x01 becomes \x01. Bytes
        // of 0x80 and above pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          quoted += hex;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the escape after a backslash at line[*i]; false when it is not one.
bool Unescape(std::string_view line, std::size_t* i, std::string* out) {
  if (*i >= line.size()) return false;
  const char c = line[(*i)++];
  switch (c) {
    case '"':
    case '\\':
      *out += c;
      return true;
    case 'r':
      *out += '\r';
      return true;
    case 'n':
      *out += '\n';
      return true;
    case 't':
      *out += '\t';
      return true;
    case 'x': {
      // Exactly two hex digits must follow the x, in either case.
      if (*i + 2 > line.size()) return false;
      const int hi = HexDigit(line[*i]);
      const int lo = HexDigit(line[*i + 1]);
      if (hi < 0 || lo < 0) return false;
      *out += static_cast<char>(hi * 16 + lo);
      *i += 2;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Quote marks switch quoting on and off anywhere inside an argument, so Name="Jo Smith" yields
// Name=Jo Smith, and "" yields an empty argument. A backslash is an escape only inside quotes. On
// a false answer, args keeps the arguments split so far.
bool SplitArguments(std::string_view line, std::vector<std::string>* args) {
  args->clear();
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) return true;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t' || c == '\r')) break;
      ++i;
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && quoted) {
        if (!Unescape(line, &i, &arg)) return false;
      } else {
        arg += c;
      }
    }
    // The line ended inside quotes.
    if (quoted) return false;
    args->push_back(std::move(arg));
  }
}

}  // namespace kt::outlookhost
