// The narrow-text helpers beside the UTF-8 decoder: the cut at a character
// boundary, the stored-text rule (UTF-8, else Windows-1252), and the compare
// of names as a person reads them.
#include <gtest/gtest.h>

#include <string>

#include "win32/string_compare.h"
#include "win32/utf8.h"

namespace {

TEST(Utf8Cut, NeverSplitsAWellFormedCharacter) {
  const struct {
    std::string text;
    std::size_t max;
    std::size_t kept;
  } cases[] = {
      {"abc", 5, 3},
      {"abc", 2, 2},
      {"a\xC3\xA9", 2, 1},  // é across the cut goes whole
      {"a\xC3\xA9", 3, 3},
      {"ab\xE2\x82\xAC", 3, 2},      // €, cut after its first byte
      {"ab\xE2\x82\xAC", 4, 2},      // and after its second
      {"a\xF0\x9F\x98\x80z", 4, 1},  // a character of four bytes
      {"a\xF0\x9F\x98\x80z", 5, 5},
      {"\xC3\xA9\xC3\xA9", 1, 0},
      {"ab\x80\x80\x80\x80", 4, 4},  // bytes that form no character: cut where they stand
      {"a\xE9z", 2, 2},              // a Windows-1252 byte is one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.kept, kt::text::Utf8CutLength(c.text, c.max)) << c.text << " at " << c.max;
    EXPECT_EQ(c.text.substr(0, c.kept), kt::text::CutUtf8(c.text, c.max));
  }
}

TEST(StoredText, UnlessUtf8ItIsReadAsWindows1252) {
  const struct {
    std::string stored;
    std::string read;
  } cases[] = {
      {"plain", "plain"},
      {"Jos\xC3\xA9", "Jos\xC3\xA9"},                                    // UTF-8 as it stands
      {"Jos\xE9 N\xFA\xF1\x65z", "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z"},  // Windows-1252
      {"\x80 \x8C\x9C \x9F", "\xE2\x82\xAC \xC5\x92\xC5\x93 \xC5\xB8"},  // € Œœ Ÿ
      {"\x81", "\xC2\x81"},                                              // undefined: the C1 control
      {"\xC3\x28", "\xC3\x83("},                                         // ill-formed UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.read, kt::text::StoredTextAsUtf8(c.stored)) << c.stored;
    EXPECT_TRUE(kt::text::IsUtf8(kt::text::StoredTextAsUtf8(c.stored)));
  }
}

TEST(StringCompare, NamesSortWithTheirBaseLetters) {
  // Each text sorts before the next one.
  const char* const ordered[] = {
      "",
      "Ann",
      "Anne",
      "\xC3\x85sa",  // Åsa
      "Emile",
      "\xC3\x89mile",  // Émile: after its unaccented form
      "eve",
      "M\xC3\xBCller Zeta",  // Müller
      "Mzz",
      "\xC5\x92uvre",  // Œuvre as "oeuvre"
      "Rick",
      "Stra\xC3\x9F\x65",  // Straße as "strasse"
      "Strat",
      "Zo\xC3\xAB",    // Zoë
      "\xE9\x99\x88",  // past the Latin letters
  };
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(lstrcmpi(ordered[i], ordered[i + 1]), 0) << ordered[i] << " / " << ordered[i + 1];
    EXPECT_GT(lstrcmpi(ordered[i + 1], ordered[i]), 0) << ordered[i + 1] << " / " << ordered[i];
  }
  // Case aside, accents not.
  EXPECT_EQ(0, lstrcmpi("\xC3\x89MILE", "\xC3\xA9mile"));
  EXPECT_EQ(0, lstrcmpi("ANN", "ann"));
  EXPECT_EQ(0, lstrcmpi(nullptr, ""));
  EXPECT_NE(0, lstrcmpi("Emile", "\xC3\x89mile"));
}

}  // namespace
