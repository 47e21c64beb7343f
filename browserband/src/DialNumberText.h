// The telephone-number check every dial entry point of the band shares.
#pragma once

#include <string>

// The telephone keypad digit of an upper-case letter (A-C 2, D-F 3, G-I 4,
// J-L 5, M-O 6, P-S 7, T-V 8, W-Z 9); '0' for any other character.
char KeypadLetterToDigit(char letter);

// Checks a number text and, on success only, replaces it with its 10 digits.
// Separators ". - ( ) /" and blanks are ignored, upper-case letters count as
// their keypad digits, a leading 1 of an 11-digit number is dropped.
// Results: 1 valid; 0 a character that is not allowed, or an international
// number (011...); -1 wrong length; -2 empty.
int NormalizeDialNumber(std::string& text);
