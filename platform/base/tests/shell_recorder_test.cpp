// The shell recorder: what tests see of ShellExecute, with nothing started.
#include <gtest/gtest.h>

#include <string>

#include "win32/process.h"

namespace {

// While a ShellRecorder is alive, each ShellExecuteA call is kept in call order and answered with
// a value above 32, the shell's success range, without starting anything. Once it is gone, calls
// reach the real shell again.
TEST(ShellRecorderTest, CallsAreRecordedAsMadeAndNothingStartsUntilTheRecorderEnds) {
  const char* missing = "\"/nonexistent/tessaroval folder/tessaroval\"";
  {
    kt::process::ShellRecorder recorder;
    EXPECT_GT(reinterpret_cast<std::intptr_t>(
                  ShellExecuteA(nullptr, "open", "https://example.com/help?id=7", nullptr, nullptr, 1)),
              32);
    EXPECT_GT(
        reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", missing, "-r", "/nonexistent", 1)),
        32);
    const auto calls = recorder.Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("open", calls[0].verb);
    EXPECT_EQ("https://example.com/help?id=7", calls[0].file);
    EXPECT_EQ("", calls[0].parameters);
    EXPECT_EQ(missing, calls[1].file);
    EXPECT_EQ("-r", calls[1].parameters);
    EXPECT_EQ("/nonexistent", calls[1].directory);
  }
  // Without a recorder the shell really looks for the program.
  EXPECT_LE(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", missing, "-r", nullptr, 1)), 32);
  // A recorder created after the first one has ended starts with no calls, so recorded calls do
  // not carry over from one recorder to the next.
  kt::process::ShellRecorder fresh;
  EXPECT_TRUE(fresh.Calls().empty());
}

}  // namespace
