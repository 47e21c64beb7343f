// The regular-expression component: options and their implications, the
// compile cache and result codes, and what the callback receives.
#include "RegexMatcher.h"

#include <gtest/gtest.h>

namespace {

using Options = std::set<int>;

// Each case applies its options in order to a fresh matcher and compares the whole resulting set.
// For example, 14 alone gives {1, 2, 8, 14}, and setting 0 afterwards drops 14 and adds 17.
TEST(RegexOptions, FlagsAndPresetsImplyEachOther) {
  struct Case {
    std::vector<int> steps;
    Options after;
  };
  const Case cases[] = {
      {{0, 1, 2, 12, 8}, {0, 1, 2, 8, 12, 15}},
      {{14}, {1, 2, 8, 14}},
      {{14, 0}, {0, 1, 2, 8, 17}},
      {{14, 0, 12}, {0, 1, 2, 8, 12, 15}},
      {{21}, {0, 1, 2, 8, 12, 21}},
      {{21, 3}, {0, 1, 2, 3, 8, 12, 21}},
      {{14, 19}, {1, 2, 4, 8, 19}},
      {{14, 0, 16}, {6, 7, 8, 9, 16}},
      {{14, 0, 16, 1}, {1, 6, 7, 8, 9, 16}},
      {{14, 0, 16, 1, 2}, {1, 2, 6, 7, 8, 9, 14}},
      {{13, 4}, {1, 2, 3, 4, 6, 7, 8, 18}},
      {{20, 0}, {0, 1, 2, 3, 6, 7, 8, 20}},
      {{13}, {1, 2, 3, 6, 7, 8, 13}},
      {{13, 20}, {1, 2, 3, 6, 7, 8, 20}},
      {{22}, {0, 1, 2, 8, 12, 15, 22}},
  };
  for (const Case& c : cases) {
    CRegexMatcher matcher;
    // Steps are applied in order, and a later step can take back what an earlier one implied.
    for (int step : c.steps) matcher.SetOption(step);
    EXPECT_EQ(c.after, matcher.Options()) << "after " << ::testing::PrintToString(c.steps);
  }
}

TEST(RegexOptions, SyntaxFlagsFollowTheOptions) {
  struct Case {
    std::vector<int> steps;
    unsigned flags;
  };
  // No option and option 22 give the same flags.
  const Case cases[] = {{{}, 0x4507}, {{22}, 0x4507}, {{14}, 0x506}, {{16}, 0x7C0}, {{18}, 0x5DE}};
  for (const Case& c : cases) {
    CRegexMatcher matcher;
    for (int step : c.steps) matcher.SetOption(step);
    EXPECT_EQ(c.flags, matcher.SyntaxFlags()) << ::testing::PrintToString(c.steps);
  }
}

TEST(RegexCompile, ResultCodesAndTheCache) {
  CRegexMatcher matcher;
  // An empty pattern gives 1 without reaching the library, so the compilation count stays at zero.
  EXPECT_EQ(1, matcher.Compile());  // empty pattern, nothing recorded
  EXPECT_EQ(0, matcher.Run());
  EXPECT_EQ(0, matcher.Compilations());
  // A failed compilation is kept like a good one: the same pattern again,
  // or a run, compiles nothing.
  matcher.SetPattern("(ab");
  // "(ab" never closes its group and gives 8.
  EXPECT_EQ(8, matcher.Compile());
  EXPECT_FALSE(matcher.ErrorText().empty());
  EXPECT_EQ(8, matcher.Compile());
  matcher.SetPattern("(ab");
  EXPECT_EQ(8, matcher.Compile());
  matcher.SetText("ab");
  // Running with a failed pattern finds nothing and leaves the count at 1, since the failure is
  // reused.
  EXPECT_EQ(0, matcher.Run());
  EXPECT_EQ(1, matcher.Compilations());
  matcher.SetPattern("ab");
  EXPECT_EQ(0, matcher.Compile());
  EXPECT_EQ(2, matcher.Compilations());
  // Options already present change nothing, others recompile.
  for (int option : {0, 1, 2, 12, 8}) matcher.SetOption(option);
  // One match of ab in ab; compiling happens at Run, only when needed.
  EXPECT_EQ(1, matcher.Run());
  EXPECT_EQ(2, matcher.Compilations());
  matcher.SetOption(3);
  EXPECT_EQ(1, matcher.Run());
  EXPECT_EQ(3, matcher.Compilations());

  struct Case {
    const char* pattern;
    int code;
  };
  // Library errors past the listed ones come out as 19: nesting beyond the
  // library's limit (its error 18), an unterminated named group (20).
  const std::string deep = std::string(500, '(') + "a" + std::string(500, ')');
  const Case cases[] = {{"[a", 7},     {"*a", 13},     {"\\", 5},          {"[[:nope:]]", 4},
                        {"(a)\\2", 6}, {"a{2,1}", 10}, {deep.c_str(), 19}, {"(?<name", 19}};
  for (const Case& c : cases) {
    CRegexMatcher m;
    m.SetPattern(c.pattern);
    EXPECT_EQ(c.code, m.Compile()) << c.pattern;
  }
  // The mapping itself: the library's 15 (too big) cannot be made with a
  // pattern of this library.
  const std::pair<int, int> mapped[] = {{2, 2},   {14, 14}, {15, 18}, {16, 16}, {17, 17},
                                        {18, 19}, {19, 19}, {20, 19}, {21, 19}};
  for (const auto& [library, result] : mapped) EXPECT_EQ(result, CompileResultOf(library)) << library;
}

TEST(RegexCompile, PatternEndsAtNulButTextDoesNot) {
  CRegexMatcher matcher;
  // The explicit length keeps the NUL and the three z's in the string, yet only "b" is used as the
  // pattern.
  matcher.SetPattern(std::string("b\0zzz", 5));
  int found = 0;
  matcher.SetMatchCallback([&](CRegexMatcher*, std::vector<RegexSubMatch>& e, unsigned, int, bool*) {
    ++found;
    EXPECT_EQ("b", e[0].text);
  });
  // The text keeps its NUL, so both b's, at offsets 2 and 4, are found.
  matcher.SetText(std::string("a\0b b", 5));
  EXPECT_EQ(2, matcher.Run());
  EXPECT_EQ(2, found);
}

TEST(RegexRun, CallbackGetsEntriesLinesAndCanStop) {
  CRegexMatcher matcher;
  matcher.SetPattern("(x)|(y)(z)?");
  struct Entry {
    std::string text;
    int position;
  };
  std::vector<std::vector<Entry>> seen;
  std::vector<std::pair<unsigned, int>> lines;
  matcher.SetMatchCallback(
      [&](CRegexMatcher* self, std::vector<RegexSubMatch>& e, unsigned line, int line_offset, bool*) {
        EXPECT_EQ(&matcher, self);
        std::vector<Entry> copy;
        for (const RegexSubMatch& m : e) copy.push_back({std::string(m.text), m.position});
        seen.push_back(copy);
        lines.emplace_back(line, line_offset);
      });
  matcher.SetText("ab\ncd\nefx y");
  EXPECT_EQ(2, matcher.Run());
  ASSERT_EQ(2u, seen.size());
  ASSERT_EQ(6u, seen[0].size());  // whole, three groups, before, after
  EXPECT_EQ("x", seen[0][0].text);
  EXPECT_EQ(8, seen[0][0].position);
  EXPECT_EQ(8, seen[0][1].position);
  EXPECT_EQ("", seen[0][2].text);
  // A group that took no part in the match has empty text and position -1.
  EXPECT_EQ(-1, seen[0][2].position);
  // Entry 4 is the text before the match, from offset 0; entry 5 is the text after it, from offset
  // 9.
  EXPECT_EQ("ab\ncd\nef", seen[0][4].text);
  EXPECT_EQ(0, seen[0][4].position);
  EXPECT_EQ(" y", seen[0][5].text);
  EXPECT_EQ(9, seen[0][5].position);
  EXPECT_EQ((std::pair<unsigned, int>(3, 6)), lines[0]);
  // The second match comes from y, caught by the second group.
  EXPECT_EQ("y", seen[1][2].text);

  // Clearing the flag at the first match stops there.
  matcher.SetMatchCallback(
      [](CRegexMatcher*, std::vector<RegexSubMatch>&, unsigned, int, bool* go) { *go = false; });
  // Run returns the number of matches found before stopping.
  EXPECT_EQ(1, matcher.Run());
  matcher.SetText("");
  // Empty text gives no matches.
  EXPECT_EQ(0, matcher.Run());
}

TEST(RegexRun, PresetsChangeTheGrammar) {
  struct Case {
    int preset;
    const char* pattern;
    const char* text;
    int matches;
  };
  const Case cases[] = {
      {15, "\\d{3}", "123 45", 1},    // normal: escapes and intervals
      {13, "a\\{2\\}", "aa aaa", 2},  // basic: braces escaped
      {14, "(ab)+", "abab", 1},       // extended
      {11, "AB", "ab Ab", 2},         // case-insensitive flag
  };
  for (const Case& c : cases) {
    CRegexMatcher matcher;
    // The preset is set before the pattern, and the compile is checked before running.
    matcher.SetOption(c.preset);
    matcher.SetPattern(c.pattern);
    ASSERT_EQ(0, matcher.Compile()) << c.pattern;
    matcher.SetText(c.text);
    EXPECT_EQ(c.matches, matcher.Run()) << c.pattern;
  }
}

}  // namespace
