/*
 * Table-driven checks of the client's input validators and in-place cleaners. The validators
 * return integer codes, and the cases show the meanings: 1 accepted, 0 bad character, -1 wrong
 * length, -2 nothing to check, -3 and -4 for international and toll-free numbers the dial
 * permissions forbid, and -5 for an address without '@'. Most cases also check the string
 * afterwards: accepted numbers are rewritten to bare digits, while rejected ones stay as given.
 * Permissions sets the global dial permissions for a case and restores them afterwards.
 */
#include "client/Validation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/DialPermissions.h"

namespace {

using namespace kt::client;

// Sets the dial permissions for one test and restores them after.
class Permissions {
 public:
  // Reads the current permissions before setting them, and the destructor writes those values
  // back, so one case's settings never carry into the next case or test.
  Permissions(bool intl, bool toll_free) : intl_(AllowIntl()), toll_free_(AllowTollFree()) {
    SetAllowIntl(intl);
    SetAllowTollFree(toll_free);
  }
  ~Permissions() {
    SetAllowIntl(intl_);
    SetAllowTollFree(toll_free_);
  }

 private:
  bool intl_, toll_free_;
};

// after is the expected text once the call returns, and null means the input unchanged, which
// spares a 5000-character literal. Example: "1-312-555-0100" has the digits 13125550100, loses the
// leading 1 and becomes 3125550100 with result 1; "312.555.0100" returns 0 and stays as given.
TEST(ValidatePhoneNumber, CasesByPermission) {
  struct Case {
    std::string input;
    bool intl, toll_free;
    int result;
    const char* after;
  } cases[] = {
      {"(312) 555-0100", false, false, 1, "3125550100"},
      {"1-312-555-0100", false, false, 1, "3125550100"},
      {"312-555-01000", false, false, -1, "312-555-01000"},
      {"312.555.0100", false, false, 0, "312.555.0100"},
      {" (-) ", false, false, -2, " (-) "},
      {"", false, false, -2, ""},
      {"800-555-0100", false, false, -4, "800-555-0100"},
      {"1-800-555-0100", false, false, -4, "1-800-555-0100"},
      {"1-800-555-0100", false, true, 1, "8005550100"},
      {"866 555 0100", false, true, 1, "8665550100"},
      {"011 44 20 7946 0958", false, false, -3, "011 44 20 7946 0958"},
      {"011 44 20 7946 0958", true, false, 1, "011442079460958"},
      {"011 4", true, false, 1, "0114"},
      {"123456789012345678901234", true, true, -1, "123456789012345678901234"},
      {std::string(5000, '5'), true, true, -1, nullptr},
  };
  for (const Case& c : cases) {
    // Built inside the loop, so each case gets its own permissions and they are restored before
    // the next case.
    Permissions p(c.intl, c.toll_free);
    std::string number = c.input;
    EXPECT_EQ(c.result, ValidatePhoneNumber(number)) << c.input;
    EXPECT_EQ(c.after ? std::string(c.after) : c.input, number) << c.input;
  }
}

TEST(Validators, ResultCodes) {
  // ValidateText accepts commas, parentheses, '#' and a tab, but gives 0 for a control character
  // and for a byte outside ASCII.
  EXPECT_EQ(1, ValidateText("Smith, J. (Sales) #2\t"));
  EXPECT_EQ(0, ValidateText("bad\x01"));
  EXPECT_EQ(0, ValidateText("caf\xe9"));
  EXPECT_EQ(-2, ValidateText(""));
  EXPECT_EQ(1, ValidateDigits("0123"));
  EXPECT_EQ(0, ValidateDigits("12a"));
  EXPECT_EQ(-2, ValidateDigits(""));
  EXPECT_EQ(1, ValidateExtension("12#*;3"));
  EXPECT_EQ(0, ValidateExtension("12a"));
  EXPECT_EQ(-2, ValidateExtension(""));
  EXPECT_EQ(4, CountDigits("1234"));
  // Any non-digit makes CountDigits return 0, not the number of digits before it.
  EXPECT_EQ(0, CountDigits("12a4"));
  EXPECT_EQ(0, CountDigits(""));
  // A string of zeros counts as empty (-2), a short string is -1, and "0012" is accepted at length
  // 4.
  EXPECT_EQ(-2, ValidateDigitsLength("0000", 4));
  EXPECT_EQ(-2, ValidateDigitsLength("", 4));
  EXPECT_EQ(0, ValidateDigitsLength("12x4", 4));
  EXPECT_EQ(-1, ValidateDigitsLength("123", 4));
  EXPECT_EQ(1, ValidateDigitsLength("0012", 4));
  EXPECT_EQ(1, ValidateEmailAddress("a@b"));
  EXPECT_EQ(-5, ValidateEmailAddress("ab"));
  EXPECT_EQ(-2, ValidateEmailAddress(""));
  EXPECT_TRUE(IsTollFree("877"));
  EXPECT_FALSE(IsTollFree("87"));
}

// The index picks the rule for the text after '='. A failing rule yields 0 whatever its own code:
// HOME's toll-free number gives 0, not -4. Index 9 cuts "12345678901" to max 10 and accepts it.
// Index 13 accepts a control character that index 12 rejects. An empty line or an out-of-range
// index gives 0 with an empty value.
TEST(ValidateKeyValueLine, FieldsByIndex) {
  // Both permissions are off, so the toll-free number at index 7 is rejected.
  Permissions p(false, false);
  struct Case {
    const char* line;
    int index;
    std::size_t max;
    int result;
    const char* value;
  } cases[] = {
      {"NAME=Smith, J.", 1, 128, 1, "Smith, J."},
      {"COMPANY=Acme\x02", 2, 128, 0, "Acme\x02"},
      {"WORK1=(312) 555-0100", 4, 21, 1, "3125550100"},
      {"HOME=800-555-0100", 7, 21, 0, "800-555-0100"},
      {"ID=12345678901", 9, 10, 1, "1234567890"},
      {"DEF=x", 10, 5, 0, "x"},
      {"WORK1EXT=12#", 11, 7, 1, "12#"},
      {"EMAIL1=a\x01@b", 12, 128, 0, "a\x01@b"},
      {"EMAIL2=a\x01@b", 13, 128, 1, "a\x01@b"},
      {"EMAIL3=", 14, 128, 1, ""},
      {"DEFEML=1", 15, 5, 1, "1"},
      {"", 1, 128, 0, ""},
      {"NAME=x", 16, 128, 0, ""},
      {"NAME=x", -1, 128, 0, ""},
  };
  for (const Case& c : cases) {
    std::string value;
    EXPECT_EQ(c.result, ValidateKeyValueLine(c.line, value, c.index, c.max)) << c.line;
    EXPECT_EQ(c.value, value) << c.line;
  }
}

// NormalizePhoneNumber keeps the digits before " x", so "1 (312) 555-0100 x12" becomes
// "13125550100". StripLeadingOne leaves a nine-digit number alone, FormatPhoneNumber adds dashes
// only to ten digits, and EscapeUserId turns each '@' into '?'.
TEST(Cleaners, InPlaceTable) {
  struct Case {
    void (*clean)(std::string&);
    const char* input;
    const char* output;
  } cases[] = {
      {NormalizePhoneNumber, "011-44-20-7946-0958", "011442079460958"},
      {NormalizePhoneNumber, "1 (312) 555-0100 x12", "13125550100"},
      {NormalizePhoneNumber, "(312) 555-0100 x12", "3125550100"},
      {StripLeadingOne, "13125550100", "3125550100"},
      {StripLeadingOne, "155501000", "155501000"},
      {FormatPhoneNumber, "3125550100", "312-555-0100"},
      {FormatPhoneNumber, "312555010", "312555010"},
      {StripPlaceholderStars, "* (Your Name) *", "(Your Name)"},
      {LowerCaseText, "Joe.Smith@Example.COM", "joe.smith@example.com"},
      {EscapeUserId, "joe@example@com", "joe?example?com"},
  };
  for (const Case& c : cases) {
    std::string text = c.input;
    c.clean(text);
    EXPECT_EQ(c.output, text) << c.input;
  }
}

TEST(Cleaners, TrimLeadingSymbols) {
  std::string text = "  -- Smith, J.  ";
  // Drops the leading spaces and dashes and the trailing spaces. If nothing is left the result is
  // -2 and the text is emptied.
  EXPECT_EQ(1, TrimLeadingSymbols(text));
  EXPECT_EQ("Smith, J.", text);
  text = "***";
  EXPECT_EQ(-2, TrimLeadingSymbols(text));
  EXPECT_EQ("", text);
  text = "   ";
  EXPECT_EQ(-2, TrimLeadingSymbols(text));
}

TEST(Formatters, ExtensionsAndFormatting) {
  std::string ext = "old";
  // ExtractExtension always overwrites ext: it holds the characters after " x", at most ten of
  // them, or nothing when there is no extension.
  ExtractExtension("1 (312) 555-0100 x123", ext);
  EXPECT_EQ("123", ext);
  ExtractExtension("312-555-0100", ext);
  EXPECT_EQ("", ext);
  ExtractExtension("312-555-0100 x123456789012", ext);
  EXPECT_EQ("1234567890", ext);

  std::string number = "3125550100";
  FormatPhoneNumberExt(number, "12#");
  EXPECT_EQ("312-555-0100 x12#", number);
  number = "3125550100";
  // "12a" fails the extension rule, so only the formatted number remains. A number that is not ten
  // digits stays unformatted but still gets a valid extension.
  FormatPhoneNumberExt(number, "12a");
  EXPECT_EQ("312-555-0100", number);
  number = "0114420";
  FormatPhoneNumberExt(number, "9");
  EXPECT_EQ("0114420 x9", number);
}

TEST(EscapeNote, EscapeSetAndCut) {
  // Comma, quote, angle brackets, ampersand and apostrophe are escaped; '%' and space are not.
  EXPECT_EQ("%2C%22", EscapeNote(",\""));
  EXPECT_EQ("100% %3C%3E%26%27", EscapeNote("100% <>&'"));

  char buffer[8] = "a,b";
  // The buffer form escapes in place within size, which counts the terminator.
  EscapeNote(buffer, sizeof buffer);
  EXPECT_STREQ("a%2Cb", buffer);
  char fits[6] = "ab,cd";  // room for five characters: cut after the escape
  EscapeNote(fits, sizeof fits);
  EXPECT_STREQ("ab%2C", fits);
  char cut[5] = "ab,c";  // room for four: the escape is dropped whole
  EscapeNote(cut, sizeof cut);
  EXPECT_STREQ("ab", cut);
}

}  // namespace
