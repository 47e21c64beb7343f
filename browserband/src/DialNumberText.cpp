#include "DialNumberText.h"

char KeypadLetterToDigit(char letter) {
  static constexpr char kDigits[] = "22233344455566677778889999";
  if (letter < 'A' || letter > 'Z') return '0';
  return kDigits[letter - 'A'];
}

int NormalizeDialNumber(std::string& text) {
  if (text.empty()) return -2;
  std::string plain;
  for (char c : text) {
    if (c != '.' && c != '-' && c != '(' && c != ')' && c != '/' && c != ' ') plain += c;
  }
  if (plain.empty()) return -2;
  std::string digits;
  for (char c : plain) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c >= 'A' && c <= 'Z') {
      digits += KeypadLetterToDigit(c);
    } else {
      return 0;
    }
  }
  if (plain.rfind("011", 0) == 0) return 0;
  if (digits.size() >= 10 && digits.front() == '1') digits.erase(0, 1);
  if (digits.size() != 10) return -1;
  text = digits;
  return 1;
}
