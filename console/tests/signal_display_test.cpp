// SIGTERM, SIGINT and SIGHUP end the program tessaroval on a real X server
// (Xvfb, no window manager) while a modal dialog waits for the person: the
// Log In dialog at its start, and the Preferences dialog over the main
// window. The program ends at once with status 0, as when its window
// closes. No service is needed: it stays logged out.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "program_on_display.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr int kTab = 1179;  // the Preferences dialog's tabs

struct Case {
  const char* name;
  bool preferences;  // false: the signal comes over the Log In dialog
  int signal;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SignalDisplayTest : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  DisplayRig rig_;
};

TEST_P(SignalDisplayTest, ASignalOverAModalDialogEndsTheProgram) {
  ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
  const fs::path root = InstallForDisplay(rig_);
  ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, {"TESSAROVAL_ROOT=" + root.string()}));
  if (GetParam().preferences) {
    std::string why;
    auto main = CancelLogIn(rig_, kMainTitle, &why);
    ASSERT_TRUE(main) << why;
    // "Edit" > "Preferences...".
    ASSERT_TRUE(rig_.PickMenu(*main->FindFrame(kMainTitle), 1, 1));
    ASSERT_TRUE(rig_.WaitFor([](const DisplayState& s) {
      const ShownWindow* d = s.FindFrame("Preferences");
      return d && s.FindControl(*d, kTab);
    })) << "the Preferences dialog did not show";
  } else {
    ASSERT_TRUE(rig_.WaitFor([](const DisplayState& s) { return s.FindFrame("Log In") != nullptr; }))
        << "the log-in dialog did not show";
  }

  ASSERT_TRUE(rig_.Signal(GetParam().signal));
  EXPECT_TRUE(rig_.WaitForEnd()) << "the signal did not end the program while its dialog was open";
  EXPECT_EQ(0, rig_.Stop());
  const std::string log = rig_.ProgramLog();
  EXPECT_NE(std::string::npos, log.find("Tessaroval Desktop has ended.")) << log;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SignalDisplayTest,
                         ::testing::Values(Case{"TermOverLogIn", false, SIGTERM},
                                           Case{"HupOverLogIn", false, SIGHUP},
                                           Case{"TermOverPreferences", true, SIGTERM},
                                           Case{"IntOverPreferences", true, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
