#include "client/StoredText.h"

#include "client/Validation.h"
#include "win32/utf8.h"

namespace kt::client {
namespace {

// The length of the well-formed UTF-8 character beyond ASCII at the start of
// `text`, 0 when none is there (C1 controls are none either).
std::size_t WideCharacterAt(std::string_view text) {
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return 0;
  const kt::text::Utf8Char c = kt::text::DecodeUtf8Char(text, 0);
  return c.ok && c.cp >= 0xA0 ? c.length : 0;
}

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

int ValidateStoredText(std::string_view text) {
  if (text.empty()) return kEmpty;
  while (!text.empty()) {
    std::size_t size = 1;
    if (static_cast<unsigned char>(text[0]) >= 0x80) {
      size = WideCharacterAt(text);
      if (size == 0) return kBadCharacter;
    } else if (ValidateText(text.substr(0, 1)) != kValid) {
      return kBadCharacter;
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
  return text.empty() ? kEmpty : kValid;
}

void CutStoredText(std::string& text, std::size_t max) { text.resize(kt::text::Utf8CutLength(text, max)); }

}  // namespace kt::client
