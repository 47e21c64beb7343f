/*
 * Checks and reshapes text the user typed. Validators return kValid or a reason code such as
 * kEmpty, kBadCharacter or kWrongLength. The phone helpers drop separators and a leading 1 from
 * ten-digit numbers and leave "011" international numbers whole. Escapers rewrite notes and user
 * ids. The character classes are plain ASCII, so results never depend on the locale or on whether
 * char is signed. ValidateKeyValueLine sends each field index to one of these validators.
 */
#include "client/Validation.h"

#include <algorithm>
#include <cstring>

#include "client/DialPermissions.h"
#include "win32/utf8.h"

namespace kt::client {
namespace {

// The classes of the "C" locale, on the character's unsigned value.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters count. Bytes of 0x80 and above fall in no class here, so ValidateText rejects
// any non-ASCII text as kBadCharacter.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Space plus '\t' through '\r': tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Printable ASCII from 0x21 to 0x7e that is neither a digit nor a letter.
bool IsPunct(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7f && !IsDigit(c) && !IsLetter(c);
}
// Dots and '+' are not separators, so "+1 212" stays non-digit and fails as kBadCharacter.
bool IsSeparator(char c) { return c == ' ' || c == '(' || c == ')' || c == '-'; }

// Returns true for empty text, so callers test for empty first.
bool AllDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

std::string WithoutSeparators(std::string_view number) {
  std::string out;
  for (char c : number) {
    if (!IsSeparator(c)) out += c;
  }
  return out;
}

// The longest digit string a number may have once its separators are gone.
constexpr std::size_t kMaxPhoneDigits = 23;

}  // namespace

int ValidateText(std::string_view text) {
  if (text.empty()) return kEmpty;
  for (char c : text) {
    if (!IsLetter(c) && !IsDigit(c) && !IsPunct(c) && !IsSpace(c)) return kBadCharacter;
  }
  return kValid;
}

int ValidateDigits(std::string_view text) {
  if (text.empty()) return kEmpty;
  return AllDigits(text) ? kValid : kBadCharacter;
}

int ValidateExtension(std::string_view text) {
  if (text.empty()) return kEmpty;
  for (char c : text) {
    if (!IsDigit(c) && c != '#' && c != '*' && c != ';') return kBadCharacter;
  }
  return kValid;
}

// Returns 0 for empty text and also for text with any non-digit, so 0 cannot tell those two cases
// apart.
int CountDigits(std::string_view text) {
  if (text.empty() || !AllDigits(text)) return 0;
  return static_cast<int>(text.size());
}

int ValidateDigitsLength(std::string_view text, std::size_t expected) {
  if (text.empty()) return kEmpty;
  if (!AllDigits(text)) return kBadCharacter;
  if (text.size() != expected) return kWrongLength;
  // A string of only zeros counts as empty: "0000" with an expected length of 4 gives kEmpty.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; })) return kEmpty;
  return kValid;
}

bool IsTollFree(std::string_view digits) {
  // Only the first three digits are compared, so "8005550100" is toll-free. Strings shorter than
  // three digits never match.
  const std::string_view head = digits.substr(0, 3);
  return head == "800" || head == "888" || head == "877" || head == "866";
}

// "1 (212) 555-0100" loses its separators to become "12125550100", the leading 1 is stripped to
// give "2125550100", the length is 10, and number is rewritten to those digits. On any failure
// number is left as it was.
int ValidatePhoneNumber(std::string& number) {
  std::string work = WithoutSeparators(number);
  if (work.empty()) return kEmpty;
  if (!AllDigits(work)) return kBadCharacter;
  // The 23-digit cap is checked before the leading 1 is stripped, so it bounds the digits exactly
  // as typed.
  if (work.size() > kMaxPhoneDigits) return kWrongLength;
  StripLeadingOne(work);
  if (IsTollFree(work) && !AllowTollFree()) return kTollFreeNotAllowed;
  // A leading "011" is never stripped, since StripLeadingOne only drops a '1'. International
  // numbers then skip the ten-digit rule and need only the permission.
  if (work.starts_with("011")) {
    if (!AllowIntl()) return kIntlNotAllowed;
    number = work;
    return kValid;
  }
  if (work.size() != 10) return kWrongLength;
  number = work;
  return kValid;
}

int ValidateEmailAddress(std::string_view text) {
  if (text.empty()) return kEmpty;
  return text.find('@') != std::string_view::npos ? kValid : kNoAtSign;
}

int ValidateKeyValueLine(std::string_view line, std::string& value, int index, std::size_t max_length) {
  // Characters of the key (with "=") for each field index.
  static constexpr std::size_t kKeyLength[16] = {4, 5, 8, 6, 6, 6, 7, 5, 6, 3, 4, 9, 7, 7, 7, 7};
  // Returns 1 for a valid value and 0 otherwise, including for an empty line or an index outside 0
  // to 15.
  if (line.empty() || index < 0 || index > 15) return 0;
  const std::size_t skip = std::min(kKeyLength[index], line.size());
  // The skip is clamped to the line's length, so a line shorter than its key yields an empty
  // value. Every validated index then rejects that value. The value is capped at max_length
  // characters and is assigned even when it fails.
  value.assign(line.substr(skip, max_length));
  int result = kValid;
  switch (index) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      result = ValidatePhoneNumber(value);
      break;
    case 9:
    case 10:
      result = ValidateDigits(value);
      break;
    case 11:
      result = ValidateExtension(value);
      break;
    // Indices 13 and 14 are taken without any check. Indices 0 to 3, 12 and 15 fall through to the
    // text rule.
    case 13:
    case 14:
      break;
    default:
      result = ValidateText(value);
      break;
  }
  return result == kValid ? 1 : 0;
}

int TrimLeadingSymbols(std::string& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsSpace);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsSpace).base();
  // A string that is all whitespace, or empty, becomes empty and returns kEmpty.
  if (first >= last) {
    text.clear();
    return kEmpty;
  }
  // Leading punctuation is dropped up to the first letter or digit: "  -- abc " becomes "abc".
  const auto start = std::find_if(first, last, [](char c) { return IsLetter(c) || IsDigit(c); });
  text = std::string(start, last);
  return text.empty() ? kEmpty : kValid;
}

void StripPlaceholderStars(std::string& text) {
  std::string out;
  // Pairs are matched left to right and removed whole. Tracing "a * b": " *" goes at position 1,
  // then " b" is kept, giving "a b".
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view pair = std::string_view(text).substr(i, 2);
    if (pair == "* " || pair == " *") {
      i += 2;
    } else {
      out += text[i++];
    }
  }
  text = out;
}

void LowerCaseText(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string LowerCased(std::string text) {
  LowerCaseText(text);
  return text;
}

// Every '@' becomes '?'. All other characters are kept.
void EscapeUserId(std::string& text) { std::replace(text.begin(), text.end(), '@', '?'); }

namespace {

// The escape of one note character (the character itself when it has none).
std::string_view NoteEscape(const char& c) {
  switch (c) {
    case ',':
      return "%2C";
    case '<':
      return "%3C";
    case '>':
      return "%3E";
    case '&':
      return "%26";
    case '\'':
      return "%27";
    case '"':
      return "%22";
    default:
      // The view points at the caller's character, so that character must outlive the returned
      // view. Both EscapeNote overloads append the view straight away.
      return std::string_view(&c, 1);
  }
}

}  // namespace

std::string EscapeNote(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char& c : text) out += NoteEscape(c);
  return out;
}

// Example with size 5 and text "a,b": 'a' fits (1 byte), "%2C" fits (4 bytes), 'b' would make 5,
// which is more than size - 1, so the text becomes "a%2C".
void EscapeNote(char* text, std::size_t size) {
  if (text == nullptr || size == 0) return;
  // Escaped into a buffer of our own a character at a time, then cut so that
  // no escape and no character is split.
  const std::string_view in(text, strnlen(text, size));
  std::string out;
  out.reserve(size * 3);
  for (std::size_t at = 0; at < in.size();) {
    const kt::text::Utf8Char c = kt::text::DecodeUtf8Char(in, at);
    // Multi-byte UTF-8 characters are copied whole and never escaped. Only single-byte characters
    // go through NoteEscape.
    const std::string_view piece = c.length == 1 ? NoteEscape(in[at]) : in.substr(at, c.length);
    if (out.size() + piece.size() > size - 1) break;
    out += piece;
    at += c.length;
  }
  out.copy(text, out.size());
  text[out.size()] = '\0';
}

void StripLeadingOne(std::string& number) {
  // Only strings of 10 or more characters lose a leading '1', so a short "123" is kept.
  if (number.size() >= 10 && number.front() == '1') number.erase(0, 1);
}

void NormalizePhoneNumber(std::string& number) {
  number = WithoutSeparators(number);
  if (number.starts_with("011")) return;
  // A number with a leading 1 keeps 11 digits and any other keeps 10, so "(212) 555-0100 12"
  // becomes "2125550100". Numbers starting with "011" are left at full length.
  number.resize(std::min(number.size(), number.starts_with("1") ? std::size_t{11} : std::size_t{10}));
}

void ExtractExtension(std::string_view text, std::string& extension) {
  std::string work(text);
  for (char& c : work) {
    if (!IsDigit(c)) c = ' ';
  }
  StripLeadingOne(work);
  std::erase(work, ' ');
  // "212-555-0100 x45" becomes "212 555 0100  45" and then "212555010045". The digits after the
  // first ten, at most ten of them, give "45". A leading '1' is dropped only when the text's very
  // first character is '1'.
  extension = work.size() > 10 ? work.substr(10, 10) : std::string();
}

void FormatPhoneNumber(std::string& number) {
  // Only exactly ten characters are reformatted: "2125550100" becomes "212-555-0100". Other
  // lengths are left unchanged.
  if (number.size() != 10) return;
  number = number.substr(0, 3) + "-" + number.substr(3, 3) + "-" + number.substr(6, 4);
}

std::string OutlookWrittenNumber(std::string_view number) {
  const auto part = [&](std::size_t at, std::size_t n) {
    // Start positions are clamped to the length, so short input gives empty parts: "2125" becomes
    // "(212) 5-".
    return std::string(number.substr(std::min(at, number.size()), n));
  };
  return "(" + part(0, 3) + ") " + part(3, 3) + "-" + part(6, 4);
}

void FormatPhoneNumberExt(std::string& number, std::string_view extension) {
  FormatPhoneNumber(number);
  // The " x" suffix is added whenever the extension is valid, even when number was not ten digits
  // and stayed unformatted.
  if (ValidateExtension(extension) == kValid) {
    number += " x";
    number += extension;
  }
}

}  // namespace kt::client
