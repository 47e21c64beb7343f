// Windows-1252 and UTF-8 to and from UTF-16, and the Win32 calls over them.
// The ANSI code page is UTF-8; Windows-1252 is there by its number.
#include "text_codec.h"

#include <cstring>

#include "win32/bstr.h"
#include "win32/utf8.h"

namespace kt::com::codec {
namespace {

using kt::text::AppendUtf8;
using kt::text::kWindows1252High;

// A UTF-16 pair is a high unit (D800 to DBFF) followed by a low unit (DC00 to DFFF); either unit
// without its partner is a lone surrogate.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The Windows-1252 byte of a character, or -1.
int AnsiByte(char16_t c) {
  // Below 0x80 and from 0xA0 to 0xFF a Windows-1252 byte equals the character's code, so such a
  // character is its own byte. Only the bytes 0x80 to 0x9F need the 32-entry table, which is
  // searched for the character; index i gives byte 0x80 + i.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kWindows1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

// Example: U+1F600 less 0x10000 is 0xF600. Its top ten bits, 0x3D, give D83D, and its low ten
// bits, 0x200, give DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

// out is cleared first, so it never keeps text from an earlier call.
bool Encode1252(std::u16string_view in, char fallback, std::string& out) {
  out.clear();
  out.reserve(in.size());
  bool used = false;
  for (size_t i = 0; i < in.size(); ++i) {
    int b = AnsiByte(in[i]);
    if (b < 0) {
      used = true;
      out += fallback;
      // A well-formed pair is one character outside the code page, so both units are skipped and a
      // single fallback is written, not two.
      if (IsHighSurrogate(in[i]) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) ++i;
    } else {
      out += static_cast<char>(b);
    }
  }
  return used;
}

// Every byte has a character, so decoding cannot fail and the result has as many units as the
// input has bytes.
std::u16string Decode1252(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (char ch : in) {
    auto b = static_cast<unsigned char>(ch);
    out += static_cast<char16_t>(kt::text::Windows1252Char(b));
  }
  return out;
}

std::string EncodeUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four UTF-8
    // bytes; ++i then skips the low unit.
    if (IsHighSurrogate(c) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (in[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// With strict false every sequence yields a code point, so the answer is always true. On a strict
// failure, out holds the units decoded up to that point.
bool DecodeUtf8(std::string_view in, bool strict, std::u16string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const kt::text::Utf8Char c = kt::text::DecodeUtf8Char(in, i);
    if (!c.ok && strict) return false;
    AppendUtf16(out, c.cp);
    i += c.length;
  }
  return true;
}

}  // namespace kt::com::codec

namespace {

// The system's own code pages (ANSI, thread, OEM) are UTF-8, as on a Windows
// set to its UTF-8 code page; 1252 is the only single-byte page. 0 for a page
// this system does not have.
UINT ResolvePage(UINT page) {
  // All the system's own pages resolve to UTF-8 and page 1252 resolves to itself. Anything else
  // becomes 0, which both conversions reject as an invalid parameter.
  if (page == CP_ACP || page == CP_THREAD_ACP || page == CP_OEMCP || page == CP_UTF8) return CP_UTF8;
  return page == 1252 ? 1252 : 0;
}

template <class Out>
int Deliver(const Out& text, typename Out::value_type* buffer, int size) {
  // The count is returned as an int, so text longer than 0x7FFFFFFF units cannot be reported and
  // is refused.
  if (text.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = static_cast<int>(text.size());
  // A size of 0 asks only for the length needed; nothing is written and the buffer may be null. A
  // buffer that is too short gets nothing at all, not a truncated part.
  if (size == 0) return needed;
  if (needed > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // No terminator is added here; the output has one only when the input length included the NUL.
  std::memcpy(buffer, text.data(), text.size() * sizeof(typename Out::value_type));
  return needed;
}

}  // namespace

int WideCharToMultiByte(UINT CodePage, DWORD, const OLECHAR* lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
  const UINT page = ResolvePage(CodePage);
  const bool cp1252 = page == 1252;
  // The call is refused in these cases: a length of 0 or below -1, a nonzero output size with no
  // buffer, or a default character or its flag given for UTF-8.
  if (page == 0 || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) || (page == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = cchWideChar;
  if (cchWideChar == -1) {
    length = 0;
    while (lpWideCharStr[length] != 0) ++length;
    // Example: u"ab" with -1 gives length 3, so the output ends in a NUL byte and the returned
    // count includes it.
    ++length;  // the NUL goes with it
  }
  std::u16string_view in(lpWideCharStr, length);
  std::string out;
  if (cp1252) {
    // Only the first byte of lpDefaultChar is used; when none is given, '?' stands in for
    // characters that 1252 lacks.
    bool used = kt::com::codec::Encode1252(in, lpDefaultChar ? lpDefaultChar[0] : '?', out);
    if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  } else {
    out = kt::com::codec::EncodeUtf8(in);
  }
  return Deliver(out, lpMultiByteStr, cbMultiByte);
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        OLECHAR* lpWideCharStr, int cchWideChar) {
  const UINT page = ResolvePage(CodePage);
  const bool cp1252 = page == 1252;
  if (page == 0 || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the length is strlen plus one, so the NUL is converted as well and counted in the
  // result.
  size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::string_view in(lpMultiByteStr, length);
  std::u16string out;
  if (cp1252) {
    out = kt::com::codec::Decode1252(in);
  } else if (!kt::com::codec::DecodeUtf8(in, (dwFlags & MB_ERR_INVALID_CHARS) != 0, out)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Deliver(out, lpWideCharStr, cchWideChar);
}

namespace kt::com {

std::string Utf8FromUtf16(std::u16string_view text) { return codec::EncodeUtf8(text); }

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  // The non-strict decode never fails, so its answer is not needed.
  codec::DecodeUtf8(text, false, out);
  return out;
}

// The program's narrow texts are in the ANSI code page, which is UTF-8.
std::string AnsiFromUtf16(std::u16string_view text) { return Utf8FromUtf16(text); }

std::u16string Utf16FromAnsi(std::string_view text) { return Utf16FromUtf8(text); }

}  // namespace kt::com
