// A second start of the program tessaroval on a real X server, on a bare
// screen and under a window manager: the running copy, covered by another
// program's window (or minimised), comes above it with its log-in dialog on
// top, as the user who starts the program again expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_on_display.h"

namespace {

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr char kLogInTitle[] = "Log In";
constexpr char kOtherTitle[] = "Other program";
constexpr int kCancel = 2;  // IDCANCEL: the log-in dialog's

// The parameter: under a window manager (openbox).
class SecondStartDisplayTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    if (GetParam()) {
      ASSERT_TRUE(rig_.StartWindowManager()) << "openbox did not start (scripts/deps.sh installs it)";
    }
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  DisplayRig rig_;
};

TEST_P(SecondStartDisplayTest, TheRunningCopyComesAboveAnotherProgramsWindow) {
  const std::vector<std::string> env{"TESSAROVAL_ROOT=" + InstallForDisplay(rig_).string()};
  ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, env));
  // Logged out, the program offers the log-in dialog over its main window.
  const auto shown = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame(kLogInTitle);
    return d && s.FindControl(*d, kCancel) && s.FindFrame(kMainTitle);
  });
  ASSERT_TRUE(shown) << "the log-in dialog did not show";
  const ShownWindow main = *shown->FindFrame(kMainTitle);
  ASSERT_TRUE(
      rig_.OpenOtherWindow(kOtherTitle, main.x - 40, main.y - 60, main.width + 80, main.height + 120));
  const std::vector<std::string> covered{kMainTitle, kLogInTitle, kOtherTitle};
  ASSERT_EQ(covered, rig_.StackedAs(covered));

  const std::vector<std::string> in_front{kOtherTitle, kMainTitle, kLogInTitle};
  EXPECT_EQ(0, rig_.RunToEnd(KT_PROGRAM_PATH, {}, env)) << "the second copy did not end";
  EXPECT_EQ(in_front, rig_.StackedAs(in_front)) << "the running copy stayed under the other program's window";
  if (GetParam()) {
    ASSERT_TRUE(rig_.Minimize(kMainTitle));
    const std::vector<std::string> gone{kOtherTitle};
    ASSERT_EQ(gone, rig_.StackedAs(gone)) << "the window manager did not minimise it";
    EXPECT_EQ(0, rig_.RunToEnd(KT_PROGRAM_PATH, {}, env)) << "the second copy did not end";
    EXPECT_EQ(in_front, rig_.StackedAs(in_front)) << "the running copy stayed minimised";
  }
  EXPECT_EQ(0, rig_.Stop());
}

INSTANTIATE_TEST_SUITE_P(Screens, SecondStartDisplayTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("UnderAWindowManager") : std::string("Bare");
                         });

}  // namespace
