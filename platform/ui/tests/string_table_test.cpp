// The string table and the class library's "%1".."%9" formatting.
#include <gtest/gtest.h>

#include <string>

#include "afx/format_string.h"
#include "win32/string_table.h"

namespace {

constexpr UINT kPercent = 9903;
constexpr UINT kOneArg = 9917;

// Called at the start of each test, so neither test depends on the other having registered the
// strings first.
void RegisterSample() {
  const kt::ui::StringResource strings[] = {
      {kPercent, "%1% of %2 Completed"},
      {kOneArg, "Error:%1, again %1; %2 and %9 stay"},
  };
  kt::ui::RegisterStringResources(nullptr, strings);
}

TEST(StringTableTest, LoadStringCopiesCutsAndReportsMissingIds) {
  RegisterSample();
  char text[64] = "junk";
  // The count excludes the terminator: "%1% of %2 Completed" is 19 characters.
  EXPECT_EQ(19, LoadStringA(nullptr, kPercent, text, sizeof text));
  EXPECT_STREQ("%1% of %2 Completed", text);
  // A module without its own string falls back to the program's.
  EXPECT_EQ(19, LoadStringA(reinterpret_cast<HINSTANCE>(0x1234), kPercent, text, sizeof text));

  char small[5];
  // A 5-byte buffer holds 4 characters plus the terminator, so the copy is cut to "%1% " and the
  // count is 4, not the full 19.
  EXPECT_EQ(4, LoadStringA(nullptr, kPercent, small, sizeof small));
  EXPECT_STREQ("%1% ", small);

  // 9999 is never registered; the call returns 0, sets the last error and leaves an empty string
  // where "junk" was.
  EXPECT_EQ(0, LoadStringA(nullptr, 9999, text, sizeof text));
  EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, static_cast<LONG>(GetLastError()));
  EXPECT_STREQ("", text);
  // A null buffer with a nonzero size is refused as an invalid parameter.
  EXPECT_EQ(0, LoadStringA(nullptr, kPercent, nullptr, 10));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, static_cast<LONG>(GetLastError()));
}

TEST(StringTableTest, FormatStringFillsNumberedArgumentsOnce) {
  RegisterSample();
  std::string out;
  // %1 becomes "42" and %2 "setup.bin"; the "%" right after %1 has no digit and stays as text.
  AfxFormatString2(out, kPercent, "42", "setup.bin");
  EXPECT_EQ("42% of setup.bin Completed", out);
  // Arguments are not scanned again; markers beyond the arguments stay.
  AfxFormatString1(out, kOneArg, "%2");
  EXPECT_EQ("Error:%2, again %2; %2 and %9 stay", out);
  // A null argument is replaced by nothing, so each %1 vanishes while %2 still takes "x".
  AfxFormatString2(out, kOneArg, nullptr, "x");
  EXPECT_EQ("Error:, again ; x and %9 stay", out);
  // A missing string gives "".
  AfxFormatString1(out, 9999, "a");
  EXPECT_EQ("", out);
  std::string loaded = "old";
  EXPECT_FALSE(AfxLoadString(9999, loaded));
  EXPECT_EQ("", loaded);
  const LPCSTR args[] = {"a", "b"};
  // The template is passed directly, not loaded by id; "%%" is not collapsed and a trailing "%"
  // with no digit stays, giving "100%% ab%".
  AfxFormatStrings(out, "100%% %1%2%", args, 2);
  EXPECT_EQ("100%% ab%", out);
}

}  // namespace
