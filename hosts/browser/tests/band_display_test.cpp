// The band on a real X server (Xvfb, no window manager): the browser program
// with the real band opens "Options" from the band's toolbar, as its script
// says, and the page's colour swatch shows the stored link colour inside its
// raised edge; its "starts dialing" check box shows its text whole, as do
// all its texts, and opening it draws no complaint from the toolkit. The
// band's toolbar and combo box and the page's text with its dial links show
// in the browser's window, and a person's click on a linked number dials it;
// a box the band shows then waits for the person, and a signal over it (or
// over the band's call confirmation) ends the browser without dialling. A
// long page scrolls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "client_probe_run.h"
#include "display_rig.h"
#include "host_process.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "win32/controls.h"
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

// The shown window of class `class_name` (the first), or null.
const ShownWindow* ShownOfClass(const DisplayState& s, const std::string& class_name) {
  for (const ShownWindow& w : s.windows) {
    if (w.class_name == class_name && w.shown) return &w;
  }
  return nullptr;
}

// Where the line `text` drawn in `w` shows, or null.
const ShownWindow::Box* DrawnBox(const ShownWindow& w, const std::string& text) {
  for (std::size_t i = 0; i < w.drawn.size() && i < w.drawn_boxes.size(); ++i) {
    if (w.drawn[i] == text) return &w.drawn_boxes[i];
  }
  return nullptr;
}

bool Has(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Starts the browser on the display with a script that loads `page` and
// then waits: the script comes through a pipe the test holds open (the
// descriptor returned; -1 when it could not), so that the browser runs on
// after loading the page until Quit.
int StartOnPage(DisplayRig& rig, const std::filesystem::path& root, const std::filesystem::path& page) {
  const std::filesystem::path script = root / "script";
  if (mkfifo(script.c_str(), 0600) != 0) return -1;
  const int input = open(script.c_str(), O_RDWR | O_CLOEXEC);
  const std::string load = "load " + page.string() + "\n";
  if (input < 0 || write(input, load.data(), load.size()) != static_cast<ssize_t>(load.size()) ||
      !rig.Start(KT_BROWSER_PATH, {"--script", script.string()}, {"TESSAROVAL_ROOT=" + root.string()})) {
    if (input >= 0) close(input);
    return -1;
  }
  return input;
}

// Ends the script; the browser's exit status.
int Quit(DisplayRig& rig, int input) {
  const std::string quit = "quit\n";
  const bool sent = write(input, quit.data(), quit.size()) == static_cast<ssize_t>(quit.size());
  close(input);
  const int status = rig.Stop();
  return sent ? status : -1;
}

bool ClickMiddle(DisplayRig& rig, const ShownWindow::Box& box) {
  return rig.ClickAt(box.x + box.width / 2, box.y + box.height / 2);
}

// The state once the page view shows the linked number `number`.
std::optional<DisplayState> WaitForLinkedNumber(DisplayRig& rig, const std::string& number) {
  return rig.WaitFor([&](const DisplayState& s) {
    const ShownWindow* view = ShownOfClass(s, "BrowserPage");
    return view && DrawnBox(*view, number);
  });
}

// The browser shows the band (its toolbar's pictures and texts, its combo
// box) above the page's text, whose numbers the band linked; a click on a
// number dials it through the client, as does a number typed into the combo
// box, and a click on another link goes there.
TEST_F(BandDisplayTest, TheBandAndThePageShowAndAClickOnALinkedNumberDialsIt) {
  ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryDword(HKEY_CURRENT_USER, kPluginKey, "EnableLinking", 1));
  const std::filesystem::path page = root_ / "page.html", other = root_ / "other.html";
  std::ofstream(page) << "<html><body><h1>Branches</h1><p>Call Cy at 212-555-0102 today.</p>"
                         "<p>Or read <a href='other.html'>the other page</a>.</p></body></html>";
  std::ofstream(other) << "<html><body><p>Nothing to dial here.</p></body></html>";
  ClientProbe client(1, root_ / "requests.txt");
  const int input = StartOnPage(rig_, root_, page);
  ASSERT_GE(input, 0);

  auto shown = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* bar = ShownOfClass(s, "ZoralToolbarCtrl");
    const ShownWindow* view = ShownOfClass(s, "BrowserPage");
    return bar && ShownOfClass(s, "Band_ComboBox") && view && DrawnBox(*bar, "Tessaroval") &&
           DrawnBox(*bar, "Dial") && DrawnBox(*bar, "Options") && DrawnBox(*view, "212-555-0102") &&
           DrawnBox(*view, "the other page");
  });
  ASSERT_TRUE(shown) << "the band and the page did not show";
  const ShownWindow& bar = *ShownOfClass(*shown, "ZoralToolbarCtrl");
  const ShownWindow& combo = *ShownOfClass(*shown, "Band_ComboBox");
  const ShownWindow& view = *ShownOfClass(*shown, "BrowserPage");
  // The band's actual size, its combo box a control of its own in it, the page below.
  EXPECT_EQ(437, bar.width);
  EXPECT_EQ(22, bar.height);
  EXPECT_EQ("combo-box", combo.kind);
  EXPECT_GE(combo.x, bar.x);
  EXPECT_LE(combo.x + combo.width, bar.x + bar.width);
  EXPECT_GE(view.y, bar.y + bar.height);
  EXPECT_TRUE(Has(view.drawn, "Branches")) << "the page's heading does not show";
  EXPECT_TRUE(view.cut.empty()) << view.cut.front();
  std::string why;
  EXPECT_TRUE(rig_.ScreenshotShows(bar, &why)) << why;
  EXPECT_TRUE(rig_.ScreenshotShows(combo, &why)) << why;
  // The product button's picture at the left, the Show/Hide button's (the
  // last button, 23 wide, no text) at the right.
  EXPECT_FALSE(rig_.Plain(bar.x, bar.y, 20, bar.height)) << "the product button shows no picture";
  EXPECT_FALSE(rig_.Plain(bar.x + bar.width - 23, bar.y, 23, bar.height))
      << "the Show/Hide button shows nothing";

  // A person clicks the linked number: the band hands it to the client.
  ASSERT_TRUE(ClickMiddle(rig_, *DrawnBox(view, "212-555-0102")));
  std::vector<std::string> requests = client.AwaitRequests(1);
  ASSERT_EQ(1u, requests.size()) << "the click on the number did not dial it";
  EXPECT_NE(std::string::npos, requests[0].find("phone=2125550102")) << requests[0];

  // A number typed into the band's combo box and Enter dial too.
  ASSERT_TRUE(rig_.Click(combo));
  ASSERT_TRUE(rig_.Type("617-555-0199"));
  ASSERT_TRUE(rig_.Key("Return"));
  requests = client.AwaitRequests(2);
  ASSERT_EQ(2u, requests.size()) << "the typed number was not dialled";
  EXPECT_NE(std::string::npos, requests[1].find("phone=6175550199")) << requests[1];

  // A click on the page's own link shows the page it leads to.
  ASSERT_TRUE(ClickMiddle(rig_, *DrawnBox(view, "the other page")));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* now = ShownOfClass(s, "BrowserPage");
    return now && Has(now->drawn, "Nothing to dial here.");
  })) << "the click on the link did not show the other page";
  EXPECT_EQ(2u, client.Requests().size());

  EXPECT_EQ(0, Quit(rig_, input));
  const std::string log = rig_.ProgramLog();
  EXPECT_EQ(std::string::npos, log.find("Gtk-CRITICAL")) << log;
}

// A client that refuses the number: the band's "Log In Required" box shows
// on the screen and waits for the person, whose OK closes it.
TEST_F(BandDisplayTest, AClickedNumberTheClientRefusesShowsLogInRequiredUntilThePersonAnswers) {
  ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryDword(HKEY_CURRENT_USER, kPluginKey, "EnableLinking", 1));
  const std::filesystem::path page = root_ / "page.html";
  std::ofstream(page) << "<html><body><p>Call Cy at 212-555-0102.</p></body></html>";
  ClientProbe client(0, root_ / "requests.txt");
  const int input = StartOnPage(rig_, root_, page);
  ASSERT_GE(input, 0);
  auto linked = WaitForLinkedNumber(rig_, "212-555-0102");
  ASSERT_TRUE(linked) << "the page did not show its linked number";
  ASSERT_TRUE(ClickMiddle(rig_, *DrawnBox(*ShownOfClass(*linked, "BrowserPage"), "212-555-0102")));

  auto box = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* b = s.FindFrame("Log In Required");
    return b && s.FindControl(*b, IDOK);
  });
  ASSERT_TRUE(box) << "the box did not show";
  ASSERT_TRUE(rig_.Click(*box->FindControl(*box->FindFrame("Log In Required"), IDOK)));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) { return !s.FindFrame("Log In Required"); }))
      << "OK did not close the box";
  EXPECT_EQ(1u, client.Requests().size());
  EXPECT_EQ(0, Quit(rig_, input));
}

// A signal while a box or dialog of the band waits for the person: the
// browser ends at once, as after "quit" (status 0), and what waited is not
// taken as an answer: nothing more is dialled.
struct SignalCase {
  const char* name;
  bool warn_before_dial;  // the band asks before it dials
  int client_reply;       // the client stand-in's answer: 0 refuses the number
  const char* waiting;    // the caption of what waits
  std::size_t requests;   // the requests the client has at the end
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class BandSignalTest : public BandDisplayTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(BandSignalTest, ASignalOverWhatWaitsEndsTheBrowserWithoutDialling) {
  const SignalCase& c = GetParam();
  ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryDword(HKEY_CURRENT_USER, kPluginKey, "EnableLinking", 1));
  ASSERT_EQ(ERROR_SUCCESS,
            kt_test::PutRegistryDword(HKEY_CURRENT_USER, kPluginKey, "WarnBeforeDial", c.warn_before_dial));
  const std::filesystem::path page = root_ / "page.html";
  std::ofstream(page) << "<html><body><p>Call Cy at 212-555-0102.</p></body></html>";
  ClientProbe client(c.client_reply, root_ / "requests.txt");
  const int input = StartOnPage(rig_, root_, page);
  ASSERT_GE(input, 0);
  auto linked = WaitForLinkedNumber(rig_, "212-555-0102");
  ASSERT_TRUE(linked) << "the page did not show its linked number";
  ASSERT_TRUE(ClickMiddle(rig_, *DrawnBox(*ShownOfClass(*linked, "BrowserPage"), "212-555-0102")));
  ASSERT_TRUE(rig_.WaitFor([&](const DisplayState& s) { return s.FindFrame(c.waiting) != nullptr; }))
      << c.waiting << " did not show";

  ASSERT_TRUE(rig_.Signal(SIGTERM));
  EXPECT_TRUE(rig_.WaitForEnd()) << "SIGTERM did not end the browser while " << c.waiting << " was open";
  close(input);
  EXPECT_EQ(0, rig_.Stop());
  EXPECT_EQ(c.requests, client.Requests().size());
}

INSTANTIATE_TEST_SUITE_P(Waiting, BandSignalTest,
                         ::testing::Values(SignalCase{"LogInRequiredBox", false, 0, "Log In Required", 1},
                                           SignalCase{"ConfirmCallDialog", true, 1, "Confirm Call Request",
                                                      0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A page longer than the browser's window shows its scroll bar; the wheel
// over the page, the bar's arrows and its dragged thumb move it by lines,
// and the wheel brings the number at its end into view, where a click dials it.
TEST_F(BandDisplayTest, ALongPageScrollsByWheelArrowsAndThumbAndItsLastNumberDials) {
  ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryDword(HKEY_CURRENT_USER, kPluginKey, "EnableLinking", 1));
  const std::filesystem::path page = root_ / "long.html";
  {
    std::ofstream out(page);
    out << "<html><body><p>Branch list</p>";
    for (int i = 1; i <= 80; ++i) out << "<p>Branch " << i << " opens at nine.</p>";
    out << "<p>Call Ann at 212-555-0177.</p></body></html>";
  }
  ClientProbe client(1, root_ / "requests.txt");
  const int input = StartOnPage(rig_, root_, page);
  ASSERT_GE(input, 0);
  // The page view once `done` holds for it.
  const auto view =
      [this](const std::function<bool(const ShownWindow&)>& done) -> std::optional<ShownWindow> {
    std::optional<ShownWindow> found;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* v = ShownOfClass(s, "BrowserPage");
      if (v && done(*v)) found = *v;
      return found.has_value();
    });
    return found;
  };
  auto now = view([](const ShownWindow& v) {
    return DrawnBox(v, "Branch list") && v.scroll_bar.width > 0 && v.scroll_range > v.scroll_page;
  });
  ASSERT_TRUE(now) << "the page did not show with its scroll bar";
  EXPECT_FALSE(DrawnBox(*now, "212-555-0177")) << "the end of the page shows at first";
  const ShownWindow::Box bar = now->scroll_bar;
  const int x = now->x + now->width / 3, y = now->y + now->height / 2;
  constexpr int kArrow = 15;

  // A notch of the wheel: three lines.
  ASSERT_TRUE(rig_.ClickAt(x, y, 5));
  now = view([](const ShownWindow& v) { return v.scroll_position == 3 && !DrawnBox(v, "Branch list"); });
  ASSERT_TRUE(now) << "the wheel did not scroll the page";
  // An arrow: a line.
  ASSERT_TRUE(rig_.ClickAt(bar.x + bar.width / 2, bar.y + bar.height - kArrow / 2));
  EXPECT_TRUE(view([](const ShownWindow& v) { return v.scroll_position == 4; })) << "the down arrow";
  ASSERT_TRUE(rig_.ClickAt(bar.x + bar.width / 2, bar.y + kArrow / 2));
  EXPECT_TRUE(view([](const ShownWindow& v) { return v.scroll_position == 3; })) << "the up arrow";
  // The thumb dragged half way down the bar.
  const int trough = bar.height - 2 * kArrow;
  const int thumb = bar.y + kArrow + trough * (2 * 3 + now->scroll_page) / (2 * now->scroll_range);
  ASSERT_TRUE(rig_.Press(bar.x + bar.width / 2, thumb));
  ASSERT_TRUE(rig_.MoveTo(bar.x + bar.width / 2, thumb + trough / 4));
  ASSERT_TRUE(rig_.MoveTo(bar.x + bar.width / 2, thumb + trough / 2));
  ASSERT_TRUE(rig_.Release());
  now = view([](const ShownWindow& v) { return v.scroll_position > v.scroll_range / 4; });
  ASSERT_TRUE(now) << "the dragged thumb did not scroll the page";

  // The wheel, on to the page's end: its number shows, and a click dials it.
  for (int notch = 0; notch < 60 && now && !DrawnBox(*now, "212-555-0177"); ++notch) {
    const int from = now->scroll_position;
    ASSERT_TRUE(rig_.ClickAt(x, y, 5));
    now = view([from](const ShownWindow& v) {
      return v.scroll_position > from || v.scroll_position + v.scroll_page >= v.scroll_range;
    });
  }
  ASSERT_TRUE(now && DrawnBox(*now, "212-555-0177")) << "the wheel did not reach the page's end";
  ASSERT_TRUE(ClickMiddle(rig_, *DrawnBox(*now, "212-555-0177")));
  const std::vector<std::string> requests = client.AwaitRequests(1);
  ASSERT_EQ(1u, requests.size()) << "the click on the number did not dial it";
  EXPECT_NE(std::string::npos, requests[0].find("phone=2125550177")) << requests[0];
  EXPECT_EQ(0, Quit(rig_, input));
}

}  // namespace
