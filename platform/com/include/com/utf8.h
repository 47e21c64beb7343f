// The platform's one UTF-8 decoder: a character at a time, for the text
// conversions (win32/bstr.h) and for the page model, which reads its tree's
// text in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kt::com {

struct Utf8Char {
  char32_t cp = 0;    // U+FFFD for an ill-formed sequence
  size_t length = 0;  // bytes taken: at least one
  bool ok = false;    // well-formed
};

// The character at in[at] (at < in.size()). Well-formed means the shortest
// form, no surrogate and nothing past U+10FFFF; an ill-formed sequence takes
// its maximal part (the bytes that could still have begun a character, at
// least one) and reads as U+FFFD. Inline: the page model calls it for every
// character past ASCII.
inline Utf8Char DecodeUtf8Char(std::string_view in, size_t at) {
  const auto b = static_cast<unsigned char>(in[at]);
  if (b < 0x80) return {b, 1, true};
  // Sequence length and the allowed range of the second byte (which rules
  // out overlong forms, surrogates and code points above U+10FFFF).
  int length = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  }
  if (length == 0) return {0xFFFD, 1, false};
  char32_t cp = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  size_t taken = 1;
  for (int k = 1; k < length; ++k) {
    if (at + k >= in.size()) return {0xFFFD, taken, false};
    const auto c = static_cast<unsigned char>(in[at + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return {0xFFFD, taken, false};
    cp = (cp << 6) | (c & 0x3F);
    ++taken;
  }
  return {cp, taken, true};
}

}  // namespace kt::com
