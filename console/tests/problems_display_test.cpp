// The problem report of the program tessaroval on a real X server (Xvfb, no
// window manager), opened from "Help" > "Problems?" and driven through
// xdotool: its text, picture band and buttons show whole and apart, and
// "Cancel" gives the main window back. The program stays logged out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_on_display.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr char kTitle[] = "Problems?";
constexpr int kCancel = 2;
constexpr int kEmail = 1322;
constexpr int kText = 1327;

TEST(ProblemsDisplayTest, TheReportShowsWholeAndCancelClosesIt) {
  DisplayRig rig;
  ASSERT_TRUE(rig.ok()) << "Xvfb did not start";
  const fs::path root = InstallForDisplay(rig, "\"SupportEmail\" = sz:\"support@example.com\"\n");
  ASSERT_TRUE(rig.Start(KT_PROGRAM_PATH, {}, {"TESSAROVAL_ROOT=" + root.string()}));

  ASSERT_TRUE(CancelLogIn(rig)) << "the log-in dialog did not show";
  auto main = rig.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return !s.FindFrame("Log In") && m && m->enabled;
  });
  ASSERT_TRUE(main) << "the main window did not take its input back";

  // "Help" (the sixth title) > "Problems?" (its second item).
  ASSERT_TRUE(rig.PickMenu(*main->FindFrame(kMainTitle), 5, 1));
  std::vector<std::string> faults{"the report did not show"};
  auto shown = rig.WaitFor([&](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame(kTitle);
    if (!d) return false;
    for (int id : {kText, kEmail, kCancel}) {
      const ShownWindow* c = s.FindControl(*d, id);
      if (!c || !c->visible || c->width == 0) return false;
    }
    faults = s.Unfitted(*d);
    return faults.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, faults);
  ASSERT_TRUE(shown && shown->FindFrame(kTitle));
  const ShownWindow* frame = shown->FindFrame(kTitle);
  const ShownWindow* text = shown->FindControl(*frame, kText);
  const ShownWindow* email = shown->FindControl(*frame, kEmail);
  const ShownWindow* cancel = shown->FindControl(*frame, kCancel);
  EXPECT_LE(text->y + text->height, email->y) << "the text ends above the buttons";
  EXPECT_LE(email->x + email->width, cancel->x) << "the buttons side by side";
  // The picture's band: 2 % of the width plus its 48 pixels, left of the text.
  EXPECT_GE(text->x - frame->x, 48 + frame->width / 50);

  ASSERT_TRUE(rig.Click(*cancel));
  EXPECT_TRUE(rig.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return !s.FindFrame(kTitle) && m && m->enabled;
  })) << "the report did not close, or the main window stayed disabled";
  if (HasFailure()) rig.Keep("TheReportShowsWholeAndCancelClosesIt");
  EXPECT_EQ(0, rig.Stop());
}

}  // namespace
