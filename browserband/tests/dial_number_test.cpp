// The number check and display form every dial entry point uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DialNumberText.h"

namespace {

struct Case {
  const char* text;
  int result;
  const char* digits;  // the rewritten text when valid
};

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
  for (const Case& c : cases) {
    char buffer[kDialNumberBuffer] = {};
    std::strncpy(buffer, c.text, sizeof buffer - 1);
    EXPECT_EQ(c.result, NormalizeDialNumber(buffer, sizeof buffer)) << c.text;
    EXPECT_STREQ(c.digits, buffer) << c.text;
  }
}

TEST(DialNumberText, FormatGroupsTenCharactersOnly) {
  char ten[kDialNumberBuffer] = "5551234567";
  FormatDialNumber(ten, sizeof ten);
  EXPECT_STREQ("555-123-4567", ten);
  char other[kDialNumberBuffer] = "555123456";
  FormatDialNumber(other, sizeof other);
  EXPECT_STREQ("555123456", other);
  EXPECT_EQ('9', KeypadLetterToDigit('Z'));
  EXPECT_EQ('0', KeypadLetterToDigit('z'));
}

}  // namespace
