// Checks and cleaners for what the user typed or a file supplied: texts,
// digits, extensions, telephone numbers, e-mail addresses and KEY=value lines.
// Character classes are those of the "C" locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kt::client {

// Result codes shared by every validator.
enum ValidationResult : int {
  kValid = 1,
  kBadCharacter = 0,
  kWrongLength = -1,
  kEmpty = -2,
  kIntlNotAllowed = -3,
  kTollFreeNotAllowed = -4,
  kNoAtSign = -5,
};

int ValidateText(std::string_view text);
int ValidateDigits(std::string_view text);
// Digits, "#", "*" and ";" (a pause).
int ValidateExtension(std::string_view text);
// The length when every character is a digit; 0 otherwise or when empty.
int CountDigits(std::string_view text);
int ValidateDigitsLength(std::string_view text, std::size_t expected);
// On success `number` becomes ten digits or the whole international digit
// string; on failure it is left as it was. Reads the dial permissions.
int ValidatePhoneNumber(std::string& number);
bool IsTollFree(std::string_view digits);
int ValidateEmailAddress(std::string_view text);
// Checks one KEY=value line of field `index` (0-15); the value, cut to
// `max_length`, lands in `value`. Returns 1 or 0.
int ValidateKeyValueLine(std::string_view line, std::string& value, int index, std::size_t max_length);

// Trims white space, then leading characters up to a letter or digit.
// Returns 1, or -2 when nothing is left.
int TrimLeadingSymbols(std::string& text);
// Removes every "* " and " *": "* (Your Name) *" becomes "(Your Name)".
void StripPlaceholderStars(std::string& text);
void LowerCaseText(std::string& text);
// A copy of `text` with LowerCaseText applied.
std::string LowerCased(std::string text);
// Every "@" becomes "?".
void EscapeUserId(std::string& text);
// Escapes , < > & ' and " as %2C %3C %3E %26 %27 %22 ("%" stays) and stores
// the result in `text`, cut to `size` - 1 characters (never inside an
// escape) and NUL-terminated.
void EscapeNote(char* text, std::size_t size);
std::string EscapeNote(std::string_view text);
void StripLeadingOne(std::string& number);
void NormalizePhoneNumber(std::string& number);
void ExtractExtension(std::string_view text, std::string& extension);
// Ten characters become "312-555-0100"; anything else stays.
void FormatPhoneNumber(std::string& number);
// As FormatPhoneNumber, then " x<extension>" when the extension is valid.
void FormatPhoneNumberExt(std::string& number, std::string_view extension);
// A number as Outlook writes it, for the name look-up: "(312) 555-0100" from
// its first three digits, the next three and the four after them (a shorter
// number gives what it has of each).
std::string OutlookWrittenNumber(std::string_view number);

}  // namespace kt::client
