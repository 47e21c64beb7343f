#include "DialNumberText.h"

#include <cstdio>
#include <cstring>
#include <string>

char KeypadLetterToDigit(char c) {
  static constexpr char kKeypad[] = "22233344455566677778889999";
  if (c >= 'A' && c <= 'Z') return kKeypad[c - 'A'];
  return '0';
}

int NormalizeDialNumber(char* number, std::size_t capacity) {
  if (!number || capacity == 0) return kDialNumberEmpty;
  const std::size_t length = strnlen(number, capacity);
  if (length == 0) return kDialNumberEmpty;
  std::string stripped;
  for (std::size_t i = 0; i < length; ++i) {
    if (!std::strchr(".-()/ ", number[i])) stripped.push_back(number[i]);
  }
  if (stripped.empty()) return kDialNumberEmpty;
  std::string digits;
  for (char c : stripped) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c >= 'A' && c <= 'Z') {
      digits.push_back(KeypadLetterToDigit(c));
    } else {
      return kDialNumberBadCharacter;
    }
  }
  if (stripped.rfind("011", 0) == 0) return kDialNumberBadCharacter;
  if (digits.size() >= 10 && digits[0] == '1') digits.erase(0, 1);
  if (digits.size() != 10 || capacity < 11) return kDialNumberWrongLength;
  std::memcpy(number, digits.c_str(), 11);
  return kDialNumberValid;
}

void FormatDialNumber(char* number, std::size_t capacity) {
  if (!number || capacity < 13 || strnlen(number, capacity) != 10) return;
  char formatted[13];
  std::snprintf(formatted, sizeof formatted, "%.3s-%.3s-%.4s", number, number + 3, number + 6);
  std::memcpy(number, formatted, sizeof formatted);
}
