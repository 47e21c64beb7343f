// CRegexMatcher: the band's regular-expression component on Boost.Regex.
//
// A caller sets numbered options, a pattern and a match callback, then a text,
// and runs it: every match of the whole text reaches the callback in text
// order, with its groups, the text before and after it and its line.
//
//   CRegexMatcher matcher;
//   matcher.SetMatchCallback([](CRegexMatcher*, std::vector<RegexSubMatch>& m, unsigned line, int, bool*)
//   {...}); matcher.SetPattern("[2-9]\\d{2}-\\d{4}"); if (matcher.Compile() == 0) { matcher.SetText(text);
//   matcher.Run(); }
//
// Options 0-12 are single syntax flags, 13-21 syntax presets (13 basic, 14
// extended, 15 normal, 16 emacs, 17 awk, 18 grep, 19 egrep, 20 sed, 21 perl);
// the set always holds one preset, kept in step with the flags (SetOption).
// The compiled expression is kept until the options or the pattern change.
//
// Compile's results: 0 compiled; 1 empty pattern; 2-14, 16, 17 the library's
// error of that number (8 unmatched "(", for one); 18 expression too big; 19
// any other library error; 20 the message catalogue could not be set up.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One entry of a match: its text and its offset from the start of the text
// (-1, with empty text, for a group that took no part). The text is a view
// into the searched text, valid while the callback runs: the text before and
// after each match is not copied, so a search stays one pass over the text.
struct RegexSubMatch {
  std::string_view text;
  int position = -1;
};

class CRegexMatcher;

// (matcher, entries, line, line offset, keep going): entries are the whole
// match, one per group, then the text before the match and the text after
// it; line counts from 1; line offset is where that line starts in the text.
// Clearing *keep_going stops the search after this match.
using MatchCallback = std::function<void(CRegexMatcher* matcher, std::vector<RegexSubMatch>& entries,
                                         unsigned line, int line_offset, bool* keep_going)>;

class CRegexMatcherImpl;

// The Compile result for the library's error number `library_error`: 15 (too
// big) is 18, every number past 17 is 19, the others stay as they are.
int CompileResultOf(int library_error);

class CRegexMatcher {
 public:
  CRegexMatcher();
  virtual ~CRegexMatcher();
  CRegexMatcher(const CRegexMatcher&) = delete;
  CRegexMatcher& operator=(const CRegexMatcher&) = delete;

  void SetOption(int option);
  void SetPattern(const std::string& pattern);
  void SetText(const std::string& text);
  void SetMatchCallback(MatchCallback callback);
  int Compile();
  // The number of matches found (the one at which the callback stopped included).
  int Run();
  bool HasOption(int option) const;
  bool HasMatchOption(int option) const;

  // What the component holds, for those who look at it: the compile option
  // set, the syntax flags the options make (the flag values of the options
  // present, the preset's value and 0x400 for errors as exceptions), and the
  // error text of the last compilation.
  const std::set<int>& Options() const;
  unsigned SyntaxFlags() const;
  std::string ErrorText() const;
  // How often the pattern was compiled (a result kept from before is not
  // compiled again).
  int Compilations() const;

 private:
  std::unique_ptr<CRegexMatcherImpl> impl_;
};
