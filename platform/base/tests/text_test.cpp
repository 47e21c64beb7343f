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

// Case is folded for every letter with a simple case mapping, not only the
// Latin ones, whatever the locale.
TEST(StringCompare, CaseIsAsideInEveryScript) {
  const struct {
    const char* a;
    const char* b;
  } equal[] = {
      {"\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0", "\xD0\xB4\xD0\xB8\xD0\xBC\xD0\xB0"},  // Дима, дима
      {"\xD0\x81\xD0\x96", "\xD1\x91\xD0\xB6"},                                  // ЁЖ, ёж
      {"\xCE\x9F\xCE\x94\xCE\xA5\xCE\xA3\xCE\xA3\xCE\x95\xCE\xA5\xCE\xA3",       // ΟΔΥΣΣΕΥΣ
       "\xCE\xBF\xCE\xB4\xCF\x85\xCF\x83\xCF\x83\xCE\xB5\xCF\x85\xCF\x82"},      // οδυσσευς, final ς
      {"\xD4\xB1\xD6\x80\xD5\xA1", "\xD5\xA1\xD6\x80\xD5\xA1"},                  // Արա, արա
      {"\xC7\x85"
       "ak",
       "\xC7\x86"
       "AK"},                                        // ǅak (title case), ǆAK
      {"Stra\xE1\xBA\x9E\x45", "stra\xC3\x9F\x65"},  // STRAẞE, straße
      {"\xE2\x84\xAA"
       "elvin",
       "kelvin"},  // the Kelvin sign
  };
  for (const auto& e : equal) {
    EXPECT_EQ(0, lstrcmpi(e.a, e.b)) << e.a << " / " << e.b;
    EXPECT_EQ(0, lstrcmpi(e.b, e.a)) << e.b << " / " << e.a;
    EXPECT_TRUE(kt::text::EqualNoCase(e.a, e.b)) << e.a << " / " << e.b;
  }
  // The finds of the lists match as the compare does: case aside, accents not.
  EXPECT_TRUE(kt::text::StartsWithNoCase("\xD0\x94\xD0\x98\xD0\x9C\xD0\x90 - 1",
                                         "\xD0\xB4\xD0\xB8\xD0\xBC\xD0\xB0 -"));
  EXPECT_FALSE(kt::text::StartsWithNoCase("\xD0\x94\xD0\xB8\xD0\xBC", "\xD0\xB4\xD0\xB8\xD0\xBC\xD0\xB0"));
  EXPECT_TRUE(kt::text::EqualNoCase("\xC3\x89MILE", "\xC3\xA9mile"));
  EXPECT_FALSE(kt::text::EqualNoCase("Emile", "\xC3\x89mile"));
  EXPECT_TRUE(kt::text::EqualNoCase("a\x80", "A\x80"));
  EXPECT_FALSE(kt::text::EqualNoCase("a\x80", "a\x81"));  // bytes that form no character: only themselves
  EXPECT_FALSE(kt::text::EqualNoCase("a\xEF\xBF\xBD", "a\x80"));
  // Capitals sort with their small letters: Борис, дима, Дмитрий, Яна.
  const char* const ordered[] = {
      "\xD0\x91\xD0\xBE\xD1\x80\xD0\xB8\xD1\x81",
      "\xD0\xB4\xD0\xB8\xD0\xBC\xD0\xB0",
      "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
      "\xD0\xAF\xD0\xBD\xD0\xB0",
  };
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
    EXPECT_LT(lstrcmpi(ordered[i], ordered[i + 1]), 0) << ordered[i] << " / " << ordered[i + 1];
}

// The compare without keys orders as the keys do, ill-formed bytes and NULs
// included.
TEST(StringCompare, TextsCompareAsTheirKeys) {
  const std::string texts[] = {
      "",
      "a",
      "A",
      "ab",
      "a b",
      "\xC3\x85sa",
      "Asa",
      "\xC3\x86r",
      "aer",
      "ss",
      "ssa",
      "Stra\xC3\x9F\x65",
      "strasse",
      "\xE9\x99\x88",
      "\xD0\x94",
      "\xD0\xB4",
      "\xCF\x82",
      "\xCE\xA3",
      "\x80",
      "\xC3\x28",
      std::string("a\0b", 3),
      std::string("a\0", 2),
      "\xF0\x9F\x98\x80",
      "Ann\xC3\xA9",  // an accent after a start in ASCII
      "ANNE",
      "ANN\xC3\x89",
      "Anna",
  };
  const auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      EXPECT_EQ(sign(kt::text::SortKey(a).compare(kt::text::SortKey(b))), kt::text::CompareText(a, b))
          << a << " / " << b;
    }
  }
}

}  // namespace
