// A text as the stand-in hosts' dumps write it: in double quotes, with
// backslash, quote, CR and LF escaped. Tests compare dumped fields with it.
#pragma once

#include <string>

inline std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}
