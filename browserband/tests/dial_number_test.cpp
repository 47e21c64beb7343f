// The number check and display form every dial entry point uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CallSettings.h"
#include "DialNumberText.h"

namespace {

// Each case names the input text, the result code NormalizeDialNumber must return and what the
// buffer must hold afterwards: the bare digits when the number is valid, otherwise the input left
// exactly as it was.
struct Case {
  const char* text;
  int result;
  const char* digits;  // the rewritten text when valid
};

// The buffer starts zeroed and strncpy copies at most one byte less than its size, so the last
// byte stays NUL and a text too long for kDialNumberBuffer is cut short but still terminated
// before normalizing works on it in place.
void Check(const Case& c) {
  char buffer[kDialNumberBuffer] = {};
  std::strncpy(buffer, c.text, sizeof buffer - 1);
  EXPECT_EQ(c.result, NormalizeDialNumber(buffer, sizeof buffer)) << c.text;
  EXPECT_STREQ(c.digits, buffer) << c.text;
}

// Brackets, dots, dashes, slashes and spaces are dropped, a leading 1 in front of ten digits is
// removed, and capital letters become keypad digits, so FLOWERS gives 3569377. Input that is only
// separators counts as empty, and a plus sign or a letter a is a bad character.
TEST(DialNumberText, NormalizeChecksAndRewritesOnlyValidNumbers) {
  const Case cases[] = {
      {"(555) 123-4567", kDialNumberValid, "5551234567"},
      {"555.123.4567", kDialNumberValid, "5551234567"},
      {"1-555-123-4567", kDialNumberValid, "5551234567"},
      {"1-800-FLOWERS", kDialNumberValid, "8003569377"},
      {"555/123/4567", kDialNumberValid, "5551234567"},
      {"", kDialNumberEmpty, ""},
      {" - ( ) ", kDialNumberEmpty, " - ( ) "},
      {"555-1234", kDialNumberWrongLength, "555-1234"},
      {"1-1-555-123-4567", kDialNumberWrongLength, "1-1-555-123-4567"},
      {"011-44-2079460958", kDialNumberBadCharacter, "011-44-2079460958"},
      {"555-123-456a", kDialNumberBadCharacter, "555-123-456a"},
      {"555+123+4567", kDialNumberBadCharacter, "555+123+4567"},
  };
  for (const Case& c : cases) Check(c);
}

// Capital letters are mapped but small ones are refused, so TEST gives 8378 while test fails.
// Eleven digits beginning with 1 are valid, twelve are not, and ten digits beginning with 1 count
// as the wrong length.
TEST(DialNumberText, ExamplesOfTheNumberCheck) {
  const Case cases[] = {
      {"(818) 555-1212", kDialNumberValid, "8185551212"},
      {"818.555.1212", kDialNumberValid, "8185551212"},
      {"818/555 1212", kDialNumberValid, "8185551212"},
      {"1-818-555-1212", kDialNumberValid, "8185551212"},
      {"1-818-555-TEST", kDialNumberValid, "8185558378"},
      {"1-818-555-test", kDialNumberBadCharacter, "1-818-555-test"},
      {"011 44 20 7946 0000", kDialNumberBadCharacter, "011 44 20 7946 0000"},
      {"1234567890", kDialNumberWrongLength, "1234567890"},
      {"18185551212", kDialNumberValid, "8185551212"},
      {"118185551212", kDialNumberWrongLength, "118185551212"},
      {"555-1212", kDialNumberWrongLength, "555-1212"},
      {"()- /.", kDialNumberEmpty, "()- /."},
      {"818-555-1212 x12", kDialNumberBadCharacter, "818-555-1212 x12"},
  };
  for (const Case& c : cases) Check(c);
}

// 011 is refused as a bad character whether it leads the text or follows a leading 1, with or
// without separators. A following 012 or 101 is kept, only the 1 in front is removed.
TEST(DialNumberText, AnInternationalNumberBehindALeadingOneIsRefused) {
  const Case cases[] = {
      {"1 011 234 5678", kDialNumberBadCharacter, "1 011 234 5678"},
      {"1-011-234-5678", kDialNumberBadCharacter, "1-011-234-5678"},
      {"10112345678", kDialNumberBadCharacter, "10112345678"},
      {"0112345678", kDialNumberBadCharacter, "0112345678"},
      // A 0 or 01 after the 1 is no international prefix.
      {"1 012 234 5678", kDialNumberValid, "0122345678"},
      {"1 101 234 5678", kDialNumberValid, "1012345678"},
  };
  for (const Case& c : cases) Check(c);
}

// From the table: empty gives -2, three or fifteen digits give -1, a non-digit gives 0, and four
// or fourteen digits give 1.
TEST(DialNumberText, PinCheck) {
  const struct {
    const char* text;
    int result;
  } cases[] = {{"", -2},    {"123", -1}, {"123456789012345", -1},
               {"12a4", 0}, {"1234", 1}, {"12345678901234", 1}};
  for (const auto& c : cases) EXPECT_EQ(c.result, CheckPinText(c.text)) << c.text;
}

// Dashes go in as 3-3-4 only when the text is exactly ten characters long. Nine or five
// characters, and an already grouped number, come back unchanged.
TEST(DialNumberText, FormatGroupsTenCharactersOnly) {
  char ten[kDialNumberBuffer] = "5551234567";
  FormatDialNumber(ten, sizeof ten);
  EXPECT_STREQ("555-123-4567", ten);
  char other[kDialNumberBuffer] = "555123456";
  FormatDialNumber(other, sizeof other);
  EXPECT_STREQ("555123456", other);
  for (const char* unchanged : {"12345", "818-555-1212"}) {
    char text[kDialNumberBuffer] = {};
    std::strncpy(text, unchanged, sizeof text - 1);
    FormatDialNumber(text, sizeof text);
    EXPECT_STREQ(unchanged, text);
  }
  // A capital Z maps to 9 and a small z gives 0, in line with small letters being refused by the
  // number check.
  EXPECT_EQ('9', KeypadLetterToDigit('Z'));
  EXPECT_EQ('0', KeypadLetterToDigit('z'));
}

}  // namespace
