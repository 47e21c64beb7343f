#include "console/StoredText.h"

#include "client/Validation.h"

namespace kt::console {
namespace {

using kt::client::kValid;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character beyond ASCII at the start of
// `text`, 0 when none is there (overlong forms, surrogates, values past
// U+10FFFF and C1 controls are none).
std::size_t WideCharacterAt(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t size = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < size) return 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (!IsContinuation(byte(i))) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kLowest[] = {0, 0, 0xA0, 0x800, 0x10000};
  if (value < kLowest[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return size;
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
