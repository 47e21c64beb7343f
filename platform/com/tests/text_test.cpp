// GUID text, BSTR allocation and the conversions between BSTR text and the
// narrow code pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/variant_value.h"
#include "win32/com.h"

namespace {

TEST(Guid, ParsesAndFormatsTheBracedForm) {
  // The braced text is parsed at compile time. Data1 takes the first 8 hex digits, Data2 and Data3
  // the next two groups, and Data4 the last 8 bytes, so Data4[0] is 0x93 and Data4[7] is 0x23.
  constexpr CLSID band = kt::com::Guid("{CCB7F598-AC28-4238-93BC-51D30BFC8723}");
  EXPECT_EQ(0xCCB7F598u, band.Data1);
  EXPECT_EQ(0xAC28u, band.Data2);
  EXPECT_EQ(0x4238u, band.Data3);
  EXPECT_EQ(0x93u, band.Data4[0]);
  EXPECT_EQ(0x23u, band.Data4[7]);
  EXPECT_EQ("{CCB7F598-AC28-4238-93BC-51D30BFC8723}", kt::com::FormatGuid(band));

  // Lower case parses to the same GUID; formatting is upper case.
  auto lower = kt::com::ParseGuid("{ccb7f598-ac28-4238-93bc-51d30bfc8723}");
  ASSERT_TRUE(lower.has_value());
  EXPECT_EQ(band, *lower);

  OLECHAR text[39];
  // 38 characters plus the NUL need 39 OLECHARs, and the count returned includes the NUL; with
  // room for 38 nothing is written and 0 comes back.
  EXPECT_EQ(39, StringFromGUID2(band, text, 39));
  EXPECT_EQ(u"{CCB7F598-AC28-4238-93BC-51D30BFC8723}", std::u16string(text));
  EXPECT_EQ(0, StringFromGUID2(band, text, 38));

  CLSID parsed;
  EXPECT_EQ(S_OK, CLSIDFromString(text, &parsed));
  EXPECT_EQ(band, parsed);
  LPOLESTR allocated = nullptr;
  ASSERT_EQ(S_OK, StringFromCLSID(band, &allocated));
  EXPECT_EQ(std::u16string(text), std::u16string(allocated));
  // StringFromCLSID allocates with the task allocator, so CoTaskMemFree releases it.
  CoTaskMemFree(allocated);
}

TEST(Guid, RefusesEverythingElse) {
  for (const char* bad :
       {"", "CCB7F598-AC28-4238-93BC-51D30BFC8723", "{CCB7F598-AC28-4238-93BC-51D30BFC872}",
        "{CCB7F598-AC28-4238-93BC-51D30BFC87233}", "{CCB7F598+AC28-4238-93BC-51D30BFC8723}",
        "{CCB7F598-AC28-4238-93BC-51D30BFC872G}", "(CCB7F598-AC28-4238-93BC-51D30BFC8723)"}) {
    // In order: empty, no braces, one digit short, one digit too many, a wrong separator, a
    // non-hex digit, and the wrong kind of brackets.
    EXPECT_FALSE(kt::com::ParseGuid(bad).has_value()) << bad;
  }
  CLSID clsid;
  // Text that is not a GUID at all gets CO_E_CLASSSTRING from CLSIDFromString, while IIDFromString
  // reports a short last group as E_INVALIDARG.
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(u"Outlook.Application", &clsid));
  IID iid;
  EXPECT_EQ(E_INVALIDARG, IIDFromString(u"{00000000-0000-0000-C000-00000000004}", &iid));
  // A non-ASCII character where a digit belongs.
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(u"{CCB7F598-AC28-4238-93BC-51D30BFC872\u0663}", &clsid));
}

TEST(Bstr, CarriesItsLengthAndEmbeddedNuls) {
  BSTR b = SysAllocStringLen(u"ab\0cd", 5);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(5u, SysStringLen(b));
  // The length prefix counts the NUL at index 2 as a character: 5 characters are 10 bytes, with a
  // terminator still placed at b[5].
  EXPECT_EQ(10u, SysStringByteLen(b));
  EXPECT_EQ(0, b[5]);
  EXPECT_EQ(std::u16string_view(u"ab\0cd", 5), kt::com::BstrView(b));
  EXPECT_TRUE(SysReAllocString(&b, u"longer text"));
  EXPECT_EQ(u"longer text", kt::com::BstrView(b));
  SysFreeString(b);

  // Null is the empty string everywhere.
  EXPECT_EQ(nullptr, SysAllocString(nullptr));
  EXPECT_EQ(0u, SysStringLen(nullptr));
  EXPECT_TRUE(kt::com::BstrView(nullptr).empty());
  SysFreeString(nullptr);

  // A null source with a length allocates that many zeroed characters.
  BSTR zeroed = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(std::u16string(3, u'\0'), kt::com::BstrView(zeroed));
  SysFreeString(zeroed);

  BSTR bytes = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(3u, SysStringByteLen(bytes));
  // A 3-byte string is shorter than two characters, so SysStringLen rounds down to 1.
  EXPECT_EQ(1u, SysStringLen(bytes));
  EXPECT_EQ(0, std::memcmp(bytes, "abc", 3));
  SysFreeString(bytes);
}

struct AnsiCase {
  std::u16string wide;
  std::string ansi;
  bool usedDefault;
};

// usedDefault says whether the default character had to stand in for a character the page has no
// byte for.
TEST(CodePage1252, MapsWindows1252AndReplacesTheRest) {
  const AnsiCase cases[] = {
      {u"plain 0123", "plain 0123", false},
      {u"caf\u00E9 \u00FF", "caf\xE9 \xFF", false},
      {u"\u20AC5 \u2013 \u201Cq\u201D \u2122",
       "\x80"
       "5 \x96 \x93q\x94 \x99",
       false},
      {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", false},  // the undefined five
      {u"\u0100x", "?x", true},                                            // no byte for it
      {u"a\U0001F600b", "a?b", true},  // a surrogate pair is one character
      {u"a\xD800"
       "b",
       "a?b", true},  // a lone surrogate
      {u"\u4E2D\u6587", "??", true},
  };
  for (const AnsiCase& c : cases) {
    char out[64] = {};
    // used starts at -1, so it matches neither TRUE nor FALSE unless the call sets it.
    BOOL used = -1;
    int n = WideCharToMultiByte(1252, 0, c.wide.data(), static_cast<int>(c.wide.size()), out, sizeof out,
                                nullptr, &used);
    // A failed call returns 0 or less, which is compared as an empty string.
    EXPECT_EQ(c.ansi, std::string(out, n > 0 ? n : 0));
    EXPECT_EQ(c.usedDefault ? TRUE : FALSE, used);
  }
  char out[8];
  // A caller-supplied default replaces each character with no byte, so the two unmappable
  // characters become "##" ahead of the x.
  EXPECT_EQ(3, WideCharToMultiByte(1252, 0, u"\u0100\u0101x", 3, out, sizeof out, "#", nullptr));
  EXPECT_EQ("##x", std::string(out, 3));
}

TEST(CodePage1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Byte 0 is left out, so byte b sits at index b - 1; wide[0x80 - 1] is the character for byte
  // 0x80.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  OLECHAR wide[256];
  ASSERT_EQ(255, MultiByteToWideChar(1252, 0, all.data(), 255, wide, 256));
  EXPECT_EQ(u'\u20AC', wide[0x80 - 1]);
  EXPECT_EQ(u'\u0178', wide[0x9F - 1]);
  char back[256];
  ASSERT_EQ(255, WideCharToMultiByte(1252, 0, wide, 255, back, sizeof back, nullptr, nullptr));
  EXPECT_EQ(all, std::string(back, 255));
}

// The program's narrow texts cross to and from automation as UTF-8, whole:
// every character, a C1 control among them, and the program's own helpers
// and the Win32 calls on the ANSI pages agree.
TEST(AnsiCodePage, IsUtf8AndKeepsEveryCharacter) {
  // The text mixes one-, two-, three- and four-byte UTF-8 forms. The last character is a surrogate
  // pair in UTF-16 and four bytes in UTF-8.
  const std::u16string wide = u"\u00C9mile Z\u00F6la \u0085 \u20AC \u4E2D\U0001F600";
  const std::string utf8 = "\xC3\x89mile Z\xC3\xB6la \xC2\x85 \xE2\x82\xAC \xE4\xB8\xAD\xF0\x9F\x98\x80";
  EXPECT_EQ(utf8, kt::com::AnsiFromUtf16(wide));
  EXPECT_EQ(wide, kt::com::Utf16FromAnsi(utf8));
  BSTR b = kt::com::BstrFromAnsi(utf8);
  EXPECT_EQ(wide, kt::com::BstrView(b));
  EXPECT_EQ(utf8, kt::com::AnsiFromBstr(b));
  SysFreeString(b);
  const kt::com::Variant v(std::string_view{utf8});
  EXPECT_EQ(wide, v.ToText());
  EXPECT_EQ(utf8, v.ToAnsi());
  // The same pair must come out of each of the three ANSI page ids.
  for (UINT page : {CP_ACP, CP_THREAD_ACP, CP_OEMCP}) {
    char out[64];
    const int n = WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), out, sizeof out,
                                      nullptr, nullptr);
    EXPECT_EQ(utf8, std::string(out, n > 0 ? n : 0)) << page;
    OLECHAR back[64];
    const int m = MultiByteToWideChar(page, 0, utf8.data(), static_cast<int>(utf8.size()), back, 64);
    EXPECT_EQ(wide, std::u16string(back, m > 0 ? m : 0)) << page;
  }
  // What is no character becomes U+FFFD, never a byte of another code page.
  EXPECT_EQ(u"Jos\uFFFD", kt::com::Utf16FromAnsi("Jos\xE9"));
  EXPECT_EQ("a\xEF\xBF\xBD", kt::com::AnsiFromUtf16(u"a\xD800"));
}

TEST(AnsiCodePage, SizesAndErrorsAsWin32Does) {
  // -1: up to and with the NUL; size 0 asks for the size.
  EXPECT_EQ(4, WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr));
  char out[4];
  EXPECT_EQ(4, WideCharToMultiByte(CP_ACP, 0, u"abc", -1, out, 4, nullptr, nullptr));
  EXPECT_STREQ("abc", out);
  // The error is cleared first, so the next check sees only this call's error. "abcd" plus its NUL
  // needs 5 bytes, but out has 4.
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, u"abcd", -1, out, 4, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());

  EXPECT_EQ(0, WideCharToMultiByte(932, 0, u"abc", -1, out, 4, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // A default character is refused for CP_UTF8 and, since the ANSI page is UTF-8 here, for CP_ACP
  // too.
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"abc", -1, out, 4, "?", nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, u"abc", -1, out, 4, "?", nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  OLECHAR wide[8];
  // A size query with -1 counts the NUL, so subtracting 1 leaves the 3 characters, byte 0x80 among
  // them.
  EXPECT_EQ(3, MultiByteToWideChar(1252, 0, "a\x80z", -1, nullptr, 0) - 1);
  EXPECT_EQ(4, MultiByteToWideChar(1252, 0, "a\x80z", -1, wide, 8));
  EXPECT_EQ(u"a\u20ACz", std::u16string(wide));
  // Ten letters plus the NUL need 11, but wide holds 8.
  EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abcdefghij", -1, wide, 8));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

struct Utf8Case {
  std::string utf8;
  std::u16string wide;
  bool wellFormed;
};

TEST(Utf8, DecodesAndReplacesIllFormedSequences) {
  const Utf8Case cases[] = {
      {"abc", u"abc", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600", true},
      {"a\x80z", u"a\uFFFDz", false},                            // a stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD", false},                      // an overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},            // an encoded surrogate
      {"\xE2\x82", u"\uFFFD", false},                            // cut short: one replacement
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // above U+10FFFF
  };
  for (const Utf8Case& c : cases) {
    // Utf16FromUtf8 never fails and replaces bad input. As the cases show, a sequence cut short
    // gives one U+FFFD, while each byte of an overlong, surrogate or out-of-range form gets its
    // own.
    EXPECT_EQ(c.wide, kt::com::Utf16FromUtf8(c.utf8)) << c.utf8;
    OLECHAR out[16];
    // The error is cleared so a stale value cannot satisfy the check below.
    SetLastError(0);
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.data(), static_cast<int>(c.utf8.size()),
                                out, 16);
    // MB_ERR_INVALID_CHARS turns every ill-formed case into a failed call instead of replacement.
    EXPECT_EQ(c.wellFormed, n > 0) << c.utf8;
    if (!c.wellFormed) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    }
  }
  EXPECT_EQ("\xC3\xA9\xF0\x9F\x98\x80", kt::com::Utf8FromUtf16(u"\u00E9\U0001F600"));
  // A lone low surrogate is replaced just as a lone high one is.
  EXPECT_EQ("a\xEF\xBF\xBD", kt::com::Utf8FromUtf16(u"a\xDC00"));
}

}  // namespace
