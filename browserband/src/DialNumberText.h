// The telephone-number check and display form every dial entry point of the
// band shares (the toolbar, the combo box, a drop, a page link, the scanner).
#pragma once

#include <cstddef>
#include <string>

// Result codes of NormalizeDialNumber.
inline constexpr int kDialNumberValid = 1;
inline constexpr int kDialNumberBadCharacter = 0;  // also an international "011" number
inline constexpr int kDialNumberWrongLength = -1;
inline constexpr int kDialNumberEmpty = -2;

// The working copies of a number hold 23 characters and the NUL.
inline constexpr std::size_t kDialNumberBuffer = 24;

// The telephone keypad digit of an upper-case letter (A-C 2, D-F 3, G-I 4,
// J-L 5, M-O 6, P-S 7, T-V 8, W-Z 9); '0' for any other character.
char KeypadLetterToDigit(char letter);

// Checks a number text and, on success only, replaces it with its 10 digits.
// Separators ". - ( ) /" and blanks are ignored, upper-case letters count as
// their keypad digits, a leading 1 of an 11-digit number is dropped.
// Results: 1 valid; 0 a character that is not allowed, or an international
// number (011..., also after the leading 1 is dropped); -1 wrong length;
// -2 empty.
int NormalizeDialNumber(std::string& text);
// The same on the NUL-terminated text in a buffer of `capacity` bytes.
int NormalizeDialNumber(char* number, std::size_t capacity);

// Rewrites a text of exactly 10 characters as "xxx-xxx-xxxx" in place (the
// buffer holds at least 13 bytes); any other text stays as it is.
void FormatDialNumber(char* number, std::size_t capacity);
