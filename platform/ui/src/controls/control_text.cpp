/*
 * Reads and writes a window's text through the default handling, and steps over UTF-8 characters
 * so that typing and Backspace in an edit field take whole characters of several bytes.
 */
#include <cstring>

#include "control_procs.h"
#include "win32/utf8.h"

namespace kt::ui::detail {

std::string StoredText(HWND hwnd) {
  const auto length = DefWindowProcA(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // One byte more than the length, for the terminating zero; the resize below cuts the text back
  // to what was actually copied.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  DefWindowProcA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string TakeTypedByte(std::string& pending, char c) {
  pending += c;
  const kt::text::Utf8Char ch = kt::text::DecodeUtf8Char(pending, 0);
  const auto lead = static_cast<unsigned char>(pending[0]);
  // Waits only while decoding fails over all the gathered bytes and the first of them is a lead
  // byte from 0xC2 to 0xF4; otherwise everything gathered goes out and pending is left empty.
  if (!ch.ok && ch.length == pending.size() && lead >= 0xC2 && lead <= 0xF4) return {};
  std::string whole = std::move(pending);
  pending.clear();
  return whole;
}

std::size_t CharacterStartBefore(const std::string& text, std::size_t end) {
  if (end == 0) return 0;
  // Tries characters of 2, 3 and 4 bytes that end at `end`; when none of them decodes with exactly
  // that length, a single byte is taken.
  for (std::size_t k = 2; k <= 4 && k <= end; ++k) {
    const kt::text::Utf8Char before = kt::text::DecodeUtf8Char(text, end - k);
    if (before.ok && before.length == k) return end - k;
  }
  return end - 1;
}

void StoreTextDirectly(HWND hwnd, const std::string& text) {
  DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace kt::ui::detail
