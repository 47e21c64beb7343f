// The Preferences dialog of the program tessaroval on a real X server (Xvfb,
// no window manager), opened from the menu and driven through xdotool: every
// page shows inside the tab area, below the row of tabs, with its controls
// apart and its texts whole; so does the Network page's "Advanced..." dialog.
// No service is needed: the program stays logged out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "program_on_display.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr char kPrefsTitle[] = "Preferences";
constexpr int kCancel = 2;  // IDCANCEL
constexpr int kPrefsCancel = 1259;
constexpr int kTab = 1179;

constexpr char kAdvancedTitle[] = "Advanced Network Settings";
constexpr int kAdvanced = 1290;

// A page by its tab and the ids of the controls it shows.
struct Page {
  int tab;
  std::vector<int> controls;
};
const std::vector<Page> kPages = {
    {0, {1048, 1046, 1187, 1188}},
    {1, {1018, 1021, 1019, 1158, 1026, 1159, 1022, 1023, 1024, 1162, 1261, 1262, 1263, 1264, 1265}},
    {2, {1181}},
    {3, {1254, 1255, 1249, 1252, kAdvanced, 1253, 1335, 1336, 1250, 1251, 1256, 1257}},
};
// The "Advanced..." dialog's box, radios, OK and Cancel.
const std::vector<int> kAdvancedControls = {1279, 1288, 1289, 1, 2};

class PrefsDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    const fs::path root = InstallForDisplay(rig_);
    ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, {"TESSAROVAL_ROOT=" + root.string()}));
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  DisplayRig rig_;
};

bool Inside(const ShownWindow& inner, const ShownWindow& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// What is wrong with the top-level window `frame` showing `ids`: a control
// missing or not laid out yet (then the only fault), a text of its shown
// widgets cut, a control outside `area` or over its top `top` pixels, two
// controls overlapping. Hidden pages' widgets, never laid out, report sizes
// of no meaning and are left out.
std::vector<std::string> Faults(const DisplayState& s, const ShownWindow& frame, const std::vector<int>& ids,
                                const ShownWindow& area, int top) {
  std::vector<const ShownWindow*> controls;
  for (int id : ids) {
    const ShownWindow* c = s.FindControl(frame, id);
    if (!c || !c->visible || c->width == 0) return {"control " + std::to_string(id) + " did not show"};
    if ((c->kind == "edit" || c->kind == "radio-button" || c->kind == "check-box" ||
         c->kind == "push-button") &&
        c->need_width == 0)
      return {"control " + std::to_string(id) + " not laid out"};
    controls.push_back(c);
  }
  std::vector<std::string> faults;
  for (const ShownWindow& w : s.windows) {
    if (w.root != frame.hwnd || w.hwnd == frame.hwnd || !w.shown) continue;
    // A label reports its text's size once painted: until then its fit is unknown.
    if (w.kind == "static" && w.visible && !w.text.empty() && w.need_width == 0)
      return {"label \"" + w.text + "\" not painted"};
    if (w.need_width == 0) continue;
    if (w.need_width > w.table_width || w.need_height > w.table_height)
      faults.push_back(w.kind + " \"" + w.text + "\" needs " + std::to_string(w.need_width) + "x" +
                       std::to_string(w.need_height) + " in " + std::to_string(w.table_width) + "x" +
                       std::to_string(w.table_height));
  }
  for (const ShownWindow* c : controls) {
    if (!Inside(*c, area)) faults.push_back(std::to_string(c->id) + " outside its area");
    if (c->y < area.y + top) faults.push_back(std::to_string(c->id) + " over the row of tabs");
    for (const ShownWindow* other : controls) {
      if (other->id <= c->id) continue;
      if (c->x < other->x + other->width && other->x < c->x + c->width && c->y < other->y + other->height &&
          other->y < c->y + c->height)
        faults.push_back(std::to_string(c->id) + " overlaps " + std::to_string(other->id));
    }
  }
  return faults;
}

}  // namespace

TEST_F(PrefsDisplayTest, EveryPageFitsTheTabAreaWithItsTextsWhole) {
  // Logged out, the program offers the log-in dialog; Cancel it.
  std::string why;
  auto main = CancelLogIn(rig_, kMainTitle, &why);
  ASSERT_TRUE(main) << why;

  // "Edit" > "Preferences...", below "Edit Party" and a separator: the
  // separator is much shorter than an item, so the place of the second
  // item falls on it.
  ASSERT_TRUE(rig_.PickMenu(*main->FindFrame(kMainTitle), 1, 1));
  auto shown = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame(kPrefsTitle);
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return d && s.FindControl(*d, kTab) && s.FindControl(*d, kPrefsCancel) && m && !m->enabled;
  });
  ASSERT_TRUE(shown) << "the dialog did not show, or the main window still takes input";
  const ShownWindow tab = *shown->FindControl(*shown->FindFrame(kPrefsTitle), kTab);

  // Tabs 20 pixels high, each 12 + 6 pixels per character of its label wide.
  const std::vector<std::string> labels = {"Security", "Moderator", "General", "Network"};
  int tab_left = 0;
  for (const Page& page : kPages) {
    SCOPED_TRACE(labels[static_cast<std::size_t>(page.tab)]);
    const int tab_width = 12 + 6 * static_cast<int>(labels[static_cast<std::size_t>(page.tab)].size());
    ASSERT_TRUE(rig_.ClickAt(tab.x + tab_left + tab_width / 2, tab.y + 10));
    tab_left += tab_width;
    std::vector<std::string> faults;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* d = s.FindFrame(kPrefsTitle);
      faults = d ? Faults(s, *d, page.controls, tab, 20) : std::vector<std::string>{"the dialog went"};
      return faults.empty();
    });
    EXPECT_EQ(std::vector<std::string>{}, faults);
  }

  // "Advanced..." on the Network page (shown last) opens its dialog, whole;
  // its Cancel closes it and gives the Preferences dialog back.
  const DisplayState now = rig_.State();
  const ShownWindow* prefs = now.FindFrame(kPrefsTitle);
  ASSERT_TRUE(prefs && now.FindControl(*prefs, kAdvanced));
  // A click right after the page shows is now and then lost under Xvfb (seen
  // about once in four runs): click again while the Preferences dialog still
  // takes input, that is while no modal dialog has started.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(rig_.Click(*now.FindControl(*prefs, kAdvanced)));
    if (rig_.WaitFor(
            [](const DisplayState& s) {
              const ShownWindow* d = s.FindFrame(kPrefsTitle);
              return s.FindFrame(kAdvancedTitle) || (d && !d->enabled);
            },
            std::chrono::seconds(5)))
      break;
  }
  std::vector<std::string> faults{"the dialog did not show"};
  auto advanced = rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame(kAdvancedTitle);
    faults =
        d ? Faults(s, *d, kAdvancedControls, *d, 0) : std::vector<std::string>{"the dialog did not show"};
    return faults.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, faults);
  ASSERT_TRUE(advanced && advanced->FindFrame(kAdvancedTitle));
  ASSERT_TRUE(rig_.Click(*advanced->FindControl(*advanced->FindFrame(kAdvancedTitle), kCancel)));
  ASSERT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame(kPrefsTitle);
    return !s.FindFrame(kAdvancedTitle) && d && d->enabled;
  })) << "the Advanced dialog did not close";

  // The "Cancel" button closes the dialog and gives the main window back.
  ASSERT_TRUE(rig_.Click(*shown->FindControl(*shown->FindFrame(kPrefsTitle), kPrefsCancel)));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return !s.FindFrame(kPrefsTitle) && m && m->enabled;
  })) << "the dialog did not close, or the main window stayed disabled";
  EXPECT_EQ(0, rig_.Stop());
}
