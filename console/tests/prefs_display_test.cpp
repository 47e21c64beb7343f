// The Preferences dialog of the program tessaroval on a real X server (Xvfb,
// no window manager), opened from the menu and driven through xdotool: every
// page shows inside the tab area, below the row of tabs, with its controls
// apart and (but for the Network page's) its texts whole. No service is needed: the program stays logged out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "display_rig.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr char kPrefsTitle[] = "Preferences";
constexpr int kCancel = 2;  // IDCANCEL: the log-in dialog's
constexpr int kPrefsCancel = 1259;
constexpr int kTab = 1179;

// A page by its tab and the ids of the controls it shows; whether its texts
// are checked here (the Network page's layout has tests of its own).
struct Page {
  int tab;
  std::vector<int> controls;
  bool texts;
};
const std::vector<Page> kPages = {
    {0, {1048, 1046, 1187, 1188}, true},
    {1, {1018, 1021, 1019, 1158, 1026, 1159, 1022, 1023, 1024, 1162, 1261, 1262, 1263, 1264, 1265}, true},
    {2, {1181}, true},
    {3, {1254, 1255, 1249, 1252}, false},
};

class PrefsDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    const fs::path root = fs::path(rig_.folder()) / "client";
    fs::create_directories(root / "machine");
    const fs::path program = KT_PROGRAM_PATH;
    std::ofstream reg(root / "machine" / "machine.reg");
    reg << "TESSAROVAL REGISTRY 1\n[SOFTWARE\\Tessaroval\\Tessaroval]\n"
        << "\"InstallPath\" = sz:\"" << program.parent_path().string() << "\"\n"
        << "\"AppExecName\" = sz:\"" << program.filename().string() << "\"\nEND\n";
    reg.close();
    const fs::path data = root / "appdata" / "Tessaroval";
    fs::create_directories(data);
    std::ofstream(data / "modinfo.cfg")
        << "NAME=Mo Derator\nCOMPANY=Example Inc\nWORK1=5550100000\nWORK1EXT=\n"
        << "WORK2=\nWORK2EXT=\nMOBILE=\nHOME=\nOTHER=\nOTHEREXT=\nDEF=1\n";
    ASSERT_TRUE(rig_.Start(program.string(), {}, {"TESSAROVAL_ROOT=" + root.string()}));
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

}  // namespace

TEST_F(PrefsDisplayTest, EveryPageFitsTheTabAreaWithItsTextsWhole) {
  // Logged out, the program offers the log-in dialog; Cancel it.
  auto login = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Log In");
    return d && s.FindControl(*d, kCancel);
  });
  ASSERT_TRUE(login) << "the log-in dialog did not show";
  ASSERT_TRUE(rig_.Click(*login->FindControl(*login->FindFrame("Log In"), kCancel)));
  auto main = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return !s.FindFrame("Log In") && m && m->enabled;
  });
  ASSERT_TRUE(main) << "the main window did not take its input back";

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
    std::vector<std::string> faults{"its controls did not all show"};
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* d = s.FindFrame(kPrefsTitle);
      if (!d) return false;
      std::vector<const ShownWindow*> controls;
      for (int id : page.controls) {
        const ShownWindow* c = s.FindControl(*d, id);
        if (!c || !c->visible || c->width == 0) return false;
        if ((c->kind == "edit" || c->kind == "radio-button" || c->kind == "check-box") && c->need_width == 0)
          return false;
        controls.push_back(c);
      }
      // Texts cut on the page on show (the hidden pages' widgets, never laid
      // out, report sizes of no meaning).
      faults.clear();
      for (const ShownWindow& w : s.windows) {
        if (!page.texts || w.root != d->hwnd || w.hwnd == d->hwnd || !w.shown || w.need_width == 0) continue;
        if (w.need_width > w.table_width || w.need_height > w.table_height)
          faults.push_back(w.kind + " \"" + w.text + "\" needs " + std::to_string(w.need_width) + "x" +
                           std::to_string(w.need_height) + " in " + std::to_string(w.table_width) + "x" +
                           std::to_string(w.table_height));
      }
      for (const ShownWindow* c : controls) {
        if (!Inside(*c, tab)) faults.push_back(std::to_string(c->id) + " outside the tab area");
        if (c->y < tab.y + 20) faults.push_back(std::to_string(c->id) + " over the row of tabs");
        for (const ShownWindow* other : controls) {
          if (other->id <= c->id) continue;
          if (c->x < other->x + other->width && other->x < c->x + c->width &&
              c->y < other->y + other->height && other->y < c->y + c->height)
            faults.push_back(std::to_string(c->id) + " overlaps " + std::to_string(other->id));
        }
      }
      return faults.empty();
    });
    EXPECT_EQ(std::vector<std::string>{}, faults);
  }

  // The "Cancel" button closes the dialog and gives the main window back.
  ASSERT_TRUE(rig_.Click(*shown->FindControl(*shown->FindFrame(kPrefsTitle), kPrefsCancel)));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return !s.FindFrame(kPrefsTitle) && m && m->enabled;
  })) << "the dialog did not close, or the main window stayed disabled";
  EXPECT_EQ(0, rig_.Stop());
}
