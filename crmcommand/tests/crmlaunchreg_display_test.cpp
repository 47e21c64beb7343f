// crmlaunchreg on a real X server (Xvfb, no window manager): a signal while
// its box waits for the person ends it at once, as when the box closes:
// status 0, and its window system's socket gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "display_rig.h"

namespace {

namespace fs = std::filesystem;

class CrmLaunchRegDisplayTest : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  DisplayRig rig_;
};

TEST_P(CrmLaunchRegDisplayTest, ASignalOverItsBoxEndsItAsTheBoxWouldWithNothingLeft) {
  ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
  const fs::path root = fs::path(rig_.folder()) / "crm";
  fs::create_directories(root);
  // An unknown switch: the "Invalid parameter" box waits for the person.
  ASSERT_TRUE(rig_.Start(KT_CRMLAUNCHREG_PATH, {"x"}, {"TESSAROVAL_ROOT=" + root.string()}));
  ASSERT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    for (const ShownWindow& w : s.windows)
      if (w.text == "Invalid parameter" && w.shown) return true;
    return false;
  })) << "the box did not show";

  ASSERT_TRUE(rig_.Signal(GetParam()));
  EXPECT_TRUE(rig_.WaitForEnd()) << "the signal did not end it while its box was open";
  EXPECT_EQ(0, rig_.Stop());
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(root, error))
    EXPECT_NE(".sock", entry.path().extension().string()) << entry.path() << " was left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, CrmLaunchRegDisplayTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
