// The band's telephone-number check and display form, shared by every dial
// entry point (the toolbar, the combo box, a drop, a page link).
#pragma once

#include <cstddef>

// Result codes of NormalizeDialNumber.
inline constexpr int kDialNumberValid = 1;
inline constexpr int kDialNumberBadCharacter = 0;  // also an international "011" number
inline constexpr int kDialNumberWrongLength = -1;
inline constexpr int kDialNumberEmpty = -2;

// The working copies of a number hold 23 characters and the NUL.
inline constexpr std::size_t kDialNumberBuffer = 24;

// The keypad digit of an upper-case letter (A-C 2 ... W-Z 9); '0' for anything else.
char KeypadLetterToDigit(char c);

// Checks the NUL-terminated text in `number` (a buffer of `capacity` bytes)
// and, when it is valid, rewrites it as the 10 digits to dial. Separators
// ". - ( ) / and blank" are ignored, upper-case letters are keypad digits,
// a leading 1 of 11 characters or more is dropped, "011" numbers are refused.
int NormalizeDialNumber(char* number, std::size_t capacity);

// Rewrites a text of exactly 10 characters as "xxx-xxx-xxxx" in place (the
// buffer holds at least 13 bytes); any other text stays as it is.
void FormatDialNumber(char* number, std::size_t capacity);
