/*
 * Checks that a command line splits into argv by the backslash and quote rules of the Windows
 * runtime. Also checks that CommandLineFromArgs, which leaves out argv[0], quotes arguments so
 * they split back unchanged, while plain ones stay bare.
 */
#include <gtest/gtest.h>

#include "win32/process.h"

namespace {

using kt::process::CommandLineFromArgs;
using kt::process::SplitArguments;
using kt::process::SplitCommandLine;
using Args = std::vector<std::string>;

// Unescaped, the sixth line reads prog a\\"b c". Two backslashes before a quote give one
// backslash, and that quote opens a span that keeps the space, so the argument is a\b c. A
// backslash not before a quote stays as it is.
TEST(CommandLineTest, SplitsByTheRuntimeRules) {
  struct Case {
    const char* line;
    Args argv;
  } cases[] = {
      {"prog 20,0A1B,2,0C3D", {"prog", "20,0A1B,2,0C3D"}},
      {"\"C:\\Program Files\\Q\\tessaroval.exe\" -r", {"C:\\Program Files\\Q\\tessaroval.exe", "-r"}},
      {"  prog   a\t\tb  ", {"prog", "a", "b"}},
      {"prog \"two words\" x", {"prog", "two words", "x"}},
      {"prog a\\\"b", {"prog", "a\"b"}},
      {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
      {"prog a\\b \\\\server\\share", {"prog", "a\\b", "\\\\server\\share"}},
      {"prog \"\" x", {"prog", "", "x"}},
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},
      {"prog 20,eid,2,", {"prog", "20,eid,2,"}},
      {"prog qvc://5551234567/", {"prog", "qvc://5551234567/"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.argv, SplitCommandLine(c.line)) << c.line;
}

TEST(CommandLineTest, QuotedArgumentsSplitBackUnchanged) {
  const Args args{"",          "plain", "a b", "a\"b", "ends\\", "ends\\\"", "\\\\server\\share",
                  "tab\there", "\"",    "99"};
  std::vector<const char*> argv{"prog"};
  for (const auto& a : args) argv.push_back(a.c_str());
  EXPECT_EQ(args, SplitArguments(CommandLineFromArgs(static_cast<int>(argv.size()), argv.data())));
  const char* plain[] = {"prog", "30,0A1B,0C3D"};
  EXPECT_EQ("30,0A1B,0C3D", CommandLineFromArgs(2, plain));
}

}  // namespace
