/*
 * Checks and rewrites telephone numbers: NormalizeDialNumber strips separators, maps upper-case
 * letters to keypad digits and accepts only a 10-digit result, and FormatDialNumber turns such a
 * result into the dashed display form.
 */
#include "DialNumberText.h"

#include <cstdio>
#include <cstring>

char KeypadLetterToDigit(char letter) {
  static constexpr char kDigits[] = "22233344455566677778889999";
  if (letter < 'A' || letter > 'Z') return '0';
  return kDigits[letter - 'A'];
}

int NormalizeDialNumber(std::string& text) {
  if (text.empty()) return kDialNumberEmpty;
  std::string plain;
  for (char c : text) {
    // Separators go first: "(555) 123-4567" becomes "5551234567"; lower-case letters and any other
    // character fail in the next loop.
    if (c != '.' && c != '-' && c != '(' && c != ')' && c != '/' && c != ' ') plain += c;
  }
  if (plain.empty()) return kDialNumberEmpty;
  std::string digits;
  for (char c : plain) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c >= 'A' && c <= 'Z') {
      digits += KeypadLetterToDigit(c);
    } else {
      return kDialNumberBadCharacter;
    }
  }
  // The prefix is checked on the text before letters are mapped, so a letter in front cannot hide
  // it.
  if (plain.rfind("011", 0) == 0) return kDialNumberBadCharacter;
  // "1 555 123 4567" has 11 digits; dropping the 1 leaves the 10 that pass below.
  if (digits.size() >= 10 && digits.front() == '1') digits.erase(0, 1);
  // Looked at again once the leading 1 is gone: "1 011 ..." is no way abroad either.
  if (digits.rfind("011", 0) == 0) return kDialNumberBadCharacter;
  if (digits.size() != 10) return kDialNumberWrongLength;
  text = digits;
  return kDialNumberValid;
}

int NormalizeDialNumber(char* number, std::size_t capacity) {
  if (!number || capacity == 0) return kDialNumberEmpty;
  std::string text(number, strnlen(number, capacity));
  const int result = NormalizeDialNumber(text);
  if (result != kDialNumberValid) return result;
  // The result needs 11 bytes with its NUL; a smaller buffer reports a wrong length and keeps its
  // text.
  if (capacity <= text.size()) return kDialNumberWrongLength;
  std::memcpy(number, text.c_str(), text.size() + 1);
  return kDialNumberValid;
}

void FormatDialNumber(char* number, std::size_t capacity) {
  if (!number || capacity < 13 || strnlen(number, capacity) != 10) return;
  char formatted[13];
  // "5551234567" becomes "555-123-4567": 12 characters and the NUL fill the 13 bytes.
  std::snprintf(formatted, sizeof formatted, "%.3s-%.3s-%.4s", number, number + 3, number + 6);
  std::memcpy(number, formatted, sizeof formatted);
}
