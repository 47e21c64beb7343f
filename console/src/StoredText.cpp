#include "console/StoredText.h"

#include "client/Validation.h"
#include "com/utf8.h"

namespace kt::console {
namespace {

using kt::client::kValid;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character beyond ASCII at the start of
// `text`, 0 when none is there (C1 controls are none either).
std::size_t WideCharacterAt(std::string_view text) {
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return 0;
  const kt::com::Utf8Char c = kt::com::DecodeUtf8Char(text, 0);
  return c.ok && c.cp >= 0xA0 ? c.length : 0;
}

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

int ValidateStoredText(std::string_view text) {
  if (text.empty()) return kt::client::kEmpty;
  while (!text.empty()) {
    std::size_t size = 1;
    if (static_cast<unsigned char>(text[0]) >= 0x80) {
      size = WideCharacterAt(text);
      if (size == 0) return kt::client::kBadCharacter;
    } else if (kt::client::ValidateText(text.substr(0, 1)) != kValid) {
      return kt::client::kBadCharacter;
    }
    text.remove_prefix(size);
  }
  return kValid;
}

int TrimStoredName(std::string& text) {
  // The blanks and symbols ahead of the first letter, digit or wide character go.
  std::string_view rest = text;
  while (!rest.empty() && !IsLetterOrDigit(rest[0]) && WideCharacterAt(rest) == 0) rest.remove_prefix(1);
  std::string kept(rest);
  // The blanks at the end go as TrimLeadingSymbols takes them.
  while (!kept.empty() && (kept.back() == ' ' || (kept.back() >= '\t' && kept.back() <= '\r')))
    kept.pop_back();
  text = std::move(kept);
  return text.empty() ? kt::client::kEmpty : kValid;
}

void CutStoredText(std::string& text, std::size_t max) {
  if (text.size() <= max) return;
  std::size_t end = max;
  // A continuation byte at the cut belongs to a character that starts before it.
  while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
  if (end < max && WideCharacterAt(std::string_view(text).substr(end)) == 0) end = max;
  text.resize(end);
}

}  // namespace kt::console
