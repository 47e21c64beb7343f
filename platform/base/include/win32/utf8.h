// The platform's one UTF-8 decoder: a character at a time, for the text
// conversions (win32/bstr.h), for the page model, which reads its tree's
// text in place, and for everything that cuts or checks a narrow text. Beside
// it: the encoder, the one cut of a text at a character boundary, and the
// rule by which a stored text is read (UTF-8, else Windows-1252).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kt::text {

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

// Appends the UTF-8 form of `cp` (a scalar value) to `out`.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// How many bytes of `text` a cut to at most `max` bytes keeps: `max`, moved
// back to the start of a well-formed character that the cut would split.
// Bytes that form no character are cut where they stand.
inline size_t Utf8CutLength(std::string_view text, size_t max) {
  if (text.size() <= max) return text.size();
  for (size_t back = 1; back <= 3 && back <= max; ++back) {
    const size_t start = max - back;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
    const Utf8Char c = DecodeUtf8Char(text, start);
    return c.ok && start + c.length > max ? start : max;
  }
  return max;
}

// `text` cut to at most `max` bytes, never inside a character.
inline std::string_view CutUtf8(std::string_view text, size_t max) {
  return text.substr(0, Utf8CutLength(text, max));
}

// True when every byte of `text` belongs to a well-formed UTF-8 character.
inline bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8Char(text, i);
    if (!c.ok) return false;
    i += c.length;
  }
  return true;
}

// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same number, as Windows maps them.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character of a Windows-1252 byte.
inline char32_t Windows1252Char(unsigned char b) {
  return b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char32_t{b};
}

// A text read back from a stored file, as UTF-8: as it stands when it is
// UTF-8, else read as Windows-1252 (what a program writing in the Western
// ANSI code page left there) and converted.
inline std::string StoredTextAsUtf8(std::string_view text) {
  if (IsUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  for (const char ch : text) AppendUtf8(out, Windows1252Char(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace kt::text
