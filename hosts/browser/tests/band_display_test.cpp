// The band on a real X server (Xvfb, no window manager): the browser program
// with the real band opens "Options" from the band's toolbar, as its script
// says, and the page's colour swatch shows the stored link colour inside its
// raised edge; its "starts dialing" check box shows its text whole, as do
// all its texts, and opening it draws no complaint from the toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display_rig.h"
#include "host_process.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "win32/gdi.h"

namespace {

const std::string kPlugin = KT_ZORAL_PLUGIN_PATH;
constexpr char kPluginKey[] = "SOFTWARE\\Tessaroval\\Zentrimax Plugin";
constexpr int kSwatch = 215;
constexpr int kCancel = 2;
constexpr int kWarnBeforeDial = 208;

// A colour as the rig reads a pixel: "r,g,b".
std::string Rgb(COLORREF color) {
  return std::to_string(GetRValue(color)) + "," + std::to_string(GetGValue(color)) + "," +
         std::to_string(GetBValue(color));
}

class BandDisplayTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    ASSERT_EQ(0, RunBrowserOnce({"--register", kPlugin}));
  }
  // Starts the browser on the display with a script that opens the band's
  // Options page.
  bool StartWithTheOptions() {
    const std::filesystem::path script = root_ / "options.script";
    std::ofstream(script) << "press options\nquit\n";
    return rig_.Start(KT_BROWSER_PATH, {"--script", script.string()}, {"TESSAROVAL_ROOT=" + root_.string()});
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  DisplayRig rig_;
};

TEST_F(BandDisplayTest, TheOptionsSwatchShowsTheLinkColour) {
  ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryText(HKEY_CURRENT_USER, kPluginKey, "LinkColor", "1234AB"));
  ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryDword(HKEY_CURRENT_USER, kPluginKey, "EnableLinking", 1));
  ASSERT_TRUE(StartWithTheOptions());

  auto shown = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Options");
    const ShownWindow* swatch = d ? s.FindControl(*d, kSwatch) : nullptr;
    return swatch && swatch->shown && swatch->enabled && swatch->width > 4 && swatch->height > 4;
  });
  ASSERT_TRUE(shown) << "the options did not show their swatch";
  const ShownWindow& swatch = *shown->FindControl(*shown->FindFrame("Options"), kSwatch);
  const int right = swatch.x + swatch.width - 1;
  const int bottom = swatch.y + swatch.height - 1;
  // The panel paints soon after it shows: the middle turns the link colour.
  std::string middle;
  for (int i = 0; i < 100 && middle != Rgb(RGB(0x12, 0x34, 0xAB)); ++i) {
    middle = rig_.PixelAt(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2);
  }
  EXPECT_EQ(Rgb(RGB(0x12, 0x34, 0xAB)), middle);
  EXPECT_EQ(Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)), rig_.PixelAt(swatch.x, swatch.y));
  EXPECT_EQ(Rgb(GetSysColor(COLOR_3DDKSHADOW)), rig_.PixelAt(right, bottom));
  EXPECT_EQ(Rgb(GetSysColor(COLOR_BTNSHADOW)), rig_.PixelAt(right - 1, bottom - 1));

  // Cancel closes the options; the script then ends the program (whose last
  // report may still show them).
  ASSERT_TRUE(rig_.Click(*shown->FindControl(*shown->FindFrame("Options"), kCancel)));
  EXPECT_TRUE(rig_.WaitFor([&](const DisplayState& s) { return !s.FindFrame("Options") || !rig_.Running(); }))
      << "the options did not close";
  EXPECT_EQ(0, rig_.Stop());
}

// The Options page's "starts dialing" check box shows its text whole: the
// toolkit's natural size of the box and its label fits the rectangle the
// page's template gives it.
TEST_F(BandDisplayTest, TheWarnBeforeDialingCheckBoxShowsItsTextWhole) {
  ASSERT_TRUE(StartWithTheOptions());
  auto shown = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Options");
    const ShownWindow* warn = d ? s.FindControl(*d, kWarnBeforeDial) : nullptr;
    return warn && warn->shown && warn->need_width > 0;
  });
  ASSERT_TRUE(shown) << "the options did not show their check box";
  const ShownWindow& d = *shown->FindFrame("Options");
  const ShownWindow& warn = *shown->FindControl(d, kWarnBeforeDial);
  EXPECT_EQ("Warn me before the system starts dialing", warn.text);
  EXPECT_LE(warn.need_width, warn.table_width);
  EXPECT_LE(warn.need_height, warn.table_height);
  ASSERT_TRUE(rig_.Click(warn));
  EXPECT_TRUE(rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* now =
        s.FindFrame("Options") ? s.FindControl(*s.FindFrame("Options"), kWarnBeforeDial) : nullptr;
    return now && now->check != warn.check;
  })) << "a click on the check box's text did not change it";
  ASSERT_TRUE(rig_.Click(*shown->FindControl(d, kCancel)));
  EXPECT_TRUE(rig_.WaitFor([&](const DisplayState& s) { return !s.FindFrame("Options") || !rig_.Running(); }))
      << "the options did not close";
  EXPECT_EQ(0, rig_.Stop());
}

// Every text of the Options page shows whole at the dialog's font (the
// check boxes' and labels' natural sizes fit the rectangles the page's
// template gives them), and opening the page draws no complaint from the
// toolkit on the program's standard error.
TEST_F(BandDisplayTest, TheOptionsPageShowsEveryTextWholeWithoutToolkitComplaints) {
  ASSERT_TRUE(StartWithTheOptions());
  const std::vector<std::string> texts = {"Enable Zentrimax links", "of the last phone numbers dialed",
                                          "Warn me before the system starts dialing", "Remember "};
  std::vector<std::string> unfitted{"the options did not show"};
  auto shown = rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Options");
    if (!d) return false;
    // Each text measured (a label once painted) before the fit is judged.
    for (const std::string& text : texts) {
      const auto measured = std::find_if(s.windows.begin(), s.windows.end(), [&](const ShownWindow& w) {
        return w.root == d->hwnd && w.text == text && w.shown && w.need_width > 0;
      });
      if (measured == s.windows.end()) return false;
    }
    unfitted = s.Unfitted(*d);
    return unfitted.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, unfitted);
  ASSERT_TRUE(shown) << "the options did not show their texts";
  const ShownWindow& d = *shown->FindFrame("Options");
  ASSERT_TRUE(rig_.Click(*shown->FindControl(d, kCancel)));
  EXPECT_TRUE(rig_.WaitFor([&](const DisplayState& s) { return !s.FindFrame("Options") || !rig_.Running(); }))
      << "the options did not close";
  EXPECT_EQ(0, rig_.Stop());
  const std::string log = rig_.ProgramLog();
  EXPECT_EQ(std::string::npos, log.find("Gtk-CRITICAL")) << log;
}

}  // namespace
