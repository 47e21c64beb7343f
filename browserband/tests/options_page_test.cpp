// The options dialog and its page: what it shows for the stored values, and
// what OK, Apply and Cancel store through the toolbar.
#include <cstdio>
#include <string>
#include <vector>

#include "OptionsDlg.h"
#include "band_fixture.h"
#include "win32/commdlg.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/list_controls.h"

namespace {

// Site() and MakePluginKey() run before every test, ahead of any RunOptions call or stored value.
class OptionsTest : public BandTest {
 protected:
  void SetUp() override {
    BandTest::SetUp();
    Site();
    MakePluginKey();
  }
  // Opens the dialog from the Options button and runs `steps` on its page, then `finish` on the dialog.
  void RunOptions(const std::function<void(HWND page)>& steps, int finish) {
    // The handler is registered before the click because the click opens a modal dialog. The
    // handler runs while the dialog is up and ends it by posting finish, which is IDOK or IDCANCEL
    // in these tests.
    ui_.script().OnModal("Options", [&, steps, finish](HWND dialog) {
      // The page is the first child of the dialog's tab control, so calling GetParent twice from a
      // page gives back the dialog.
      HWND sheet = FindWindowExA(dialog, nullptr, WC_TABCONTROLA, nullptr);
      ASSERT_NE(nullptr, sheet);
      HWND page = ::GetWindow(sheet, GW_CHILD);
      ASSERT_NE(nullptr, page);
      steps(page);
      // Posted rather than sent, so the dialog handles the command from its own loop after the
      // handler has returned.
      PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(finish), 0);
    });
    ClickButton(ID_OPTIONS);
  }
  static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
  // The combo box's selected index, or CB_ERR (-1) when nothing is selected.
  static int Selected(HWND page) {
    return static_cast<int>(SendDlgItemMessageA(page, IDC_HISTORY_COUNT, CB_GETCURSEL, 0, 0));
  }
  // Gives nothing when the value is absent, so expecting 0u tells a stored zero apart from a
  // missing value.
  static std::optional<DWORD> Dword(const char* name) { return ReadPluginDword(name); }
};

TEST_F(OptionsTest, NothingStoredShowsTheDefaultsAndOkStoresAllSix) {
  RunOptions(
      [](HWND page) {
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_ENABLE_LINKING));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_PROTOCOL_STANDARD));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_UNDERLINE));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_CUSTOM_COLOR));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_WARN_BEFORE_DIAL));
        for (int id : {IDC_UNDERLINE, IDC_PROTOCOL_STANDARD, IDC_CUSTOM_COLOR, IDC_COLOR_SWATCH}) {
          EXPECT_FALSE(Enabled(page, id)) << id;
        }
        // Index 3 is what OK stores as 20, as the checks below show.
        EXPECT_EQ(3, Selected(page));
      },
      IDOK);
  // OK stores all six values even when nothing was changed; the colour is stored as empty text.
  EXPECT_EQ(0u, Dword(kEnableLinkingValue));
  EXPECT_EQ(0u, Dword(kEnableHttpProtValue));
  EXPECT_EQ(0u, Dword(kShowUnderlineValue));
  EXPECT_EQ("", ReadPluginString(kLinkColorValue, 10));
  EXPECT_EQ(0u, Dword(kWarnBeforeDialValue));
  EXPECT_EQ(20u, Dword(kMaxHistoryCountValue));
}

TEST_F(OptionsTest, ChangesReachTheToolbarAndTheRegistry) {
  RunOptions(
      [](HWND page) {
        SendMessageA(GetDlgItem(page, IDC_ENABLE_LINKING), BM_CLICK, 0, 0);
        EXPECT_TRUE(Enabled(page, IDC_UNDERLINE));
        // Enabling linking enables the underline box, while the HTTP protocol choice stays
        // disabled.
        EXPECT_FALSE(Enabled(page, IDC_PROTOCOL_HTTP));
        SendMessageA(GetDlgItem(page, IDC_UNDERLINE), BM_CLICK, 0, 0);
        // Ticking the custom colour with nothing stored shows FF0000 as the swatch caption, and OK
        // stores that text.
        SendMessageA(GetDlgItem(page, IDC_CUSTOM_COLOR), BM_CLICK, 0, 0);
        char caption[16] = {};
        GetDlgItemTextA(page, IDC_COLOR_SWATCH, caption, sizeof caption);
        EXPECT_STREQ("FF0000", caption);
        SendMessageA(GetDlgItem(page, IDC_WARN_BEFORE_DIAL), BM_CLICK, 0, 0);
        // Index 0 is stored as 5 and shows as index 0 again when the dialog is reopened.
        SendDlgItemMessageA(page, IDC_HISTORY_COUNT, CB_SETCURSEL, 0, 0);
      },
      IDOK);
  EXPECT_EQ(1u, Dword(kEnableLinkingValue));
  EXPECT_EQ(1u, Dword(kShowUnderlineValue));
  EXPECT_EQ("FF0000", ReadPluginString(kLinkColorValue, 10));
  EXPECT_EQ(1u, Dword(kWarnBeforeDialValue));
  EXPECT_EQ(5u, Dword(kMaxHistoryCountValue));
  // OK also updates the live toolbar, not only the registry.
  EXPECT_TRUE(Toolbar().EnableLinking());
  EXPECT_EQ("FF0000", Toolbar().LinkColor());
  EXPECT_EQ(5, Toolbar().ComboBox().MaxHistoryCount());
  // The check button follows the setting after the relayout.
  EXPECT_EQ(TRUE, SendMessageA(Toolbar().m_hWnd, TB_ISBUTTONCHECKED, ID_SHOWHIDE, 0));
  // The page shows what is stored the next time.
  RunOptions(
      [](HWND page) {
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_ENABLE_LINKING));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_CUSTOM_COLOR));
        EXPECT_TRUE(Enabled(page, IDC_COLOR_SWATCH));
        EXPECT_EQ(0, Selected(page));
      },
      IDCANCEL);
}

TEST_F(OptionsTest, TheHistorySizeShownIsTheNearestListEntry) {
  // Each pair is a stored value and the index shown. 12 shows 1, 15 shows 2 and 25 shows 4; 1 and
  // 4 both show 0; 0 and 30 show 3, the same entry as when nothing is stored.
  const std::pair<DWORD, int> cases[] = {{12, 1}, {30, 3}, {0, 3}, {1, 0}, {4, 0}, {25, 4}, {15, 2}};
  for (const auto& [stored, shown] : cases) {
    // Written before each opening because the page reads the stored value when it opens.
    WritePluginDword(kMaxHistoryCountValue, stored);
    // A C++17 lambda cannot capture structured bindings, hence the init-captures.
    RunOptions([shown = shown, stored = stored](HWND page) { EXPECT_EQ(shown, Selected(page)) << stored; },
               IDCANCEL);
  }
}

TEST_F(OptionsTest, TheDialogOpensCentredOverItsOwner) {
  RunOptions(
      [](HWND page) {
        HWND dialog = GetParent(GetParent(page));
        HWND owner = ::GetWindow(dialog, GW_OWNER);
        // With no visible owner, the dialog is expected to be centred on the screen.
        RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &over);
        RECT box{};
        GetWindowRect(dialog, &box);
        // One pixel either way allows for integer halving of odd sizes.
        EXPECT_NEAR((over.left + over.right) / 2, (box.left + box.right) / 2, 1);
        EXPECT_NEAR((over.top + over.bottom) / 2, (box.top + box.bottom) / 2, 1);
      },
      IDCANCEL);
}

TEST_F(OptionsTest, CancelAfterApplyKeepsWhatApplyStored) {
  RunOptions(
      [](HWND page) {
        SendMessageA(GetDlgItem(page, IDC_WARN_BEFORE_DIAL), BM_CLICK, 0, 0);
        // Sent to the dialog, the page's grandparent, so Apply is handled before the read just
        // after it.
        SendMessageA(GetParent(GetParent(page)), WM_COMMAND, ID_APPLY, 0);
        EXPECT_EQ(1u, ReadPluginDword(kWarnBeforeDialValue));
        // This second click is never applied, so Cancel drops it and the value Apply stored stays.
        SendMessageA(GetDlgItem(page, IDC_WARN_BEFORE_DIAL), BM_CLICK, 0, 0);
      },
      IDCANCEL);
  EXPECT_EQ(1u, Dword(kWarnBeforeDialValue));
  EXPECT_TRUE(Toolbar().WarnBeforeDial());
}

TEST_F(OptionsTest, HttpStoredShowsAndKeepsHttpUntilStandardIsChosen) {
  WritePluginDword(kEnableHttpProtValue, 1);
  WritePluginDword(kEnableLinkingValue, 1);
  // OK without a change keeps the stored HTTP choice.
  RunOptions([](HWND page) { EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_PROTOCOL_HTTP)); }, IDOK);
  EXPECT_EQ(1u, Dword(kEnableHttpProtValue));
  RunOptions([](HWND page) { SendMessageA(GetDlgItem(page, IDC_PROTOCOL_STANDARD), BM_CLICK, 0, 0); }, IDOK);
  EXPECT_EQ(0u, Dword(kEnableHttpProtValue));
}

TEST_F(OptionsTest, TheColourDialogSetsTheSwatch) {
  WritePluginString(kLinkColorValue, "ff0000");  // lower case reads as black
  WritePluginDword(kEnableLinkingValue, 1);
  // Registered before RunOptions because the swatch click inside the page steps opens this nested
  // modal dialog.
  ui_.script().OnModal("Color", [](HWND dialog) {
    EXPECT_EQ(0u, GetDlgItemInt(dialog, COLOR_RED_FIELD, nullptr, FALSE));
    // 18, 52 and 171 are 0x12, 0x34 and 0xAB, which are stored as 1234AB.
    SetDlgItemInt(dialog, COLOR_RED_FIELD, 18, FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN_FIELD, 52, FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE_FIELD, 171, FALSE);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  RunOptions(
      [](HWND page) {
        EXPECT_TRUE(Enabled(page, IDC_COLOR_SWATCH));
        SendMessageA(GetDlgItem(page, IDC_COLOR_SWATCH), BM_CLICK, 0, 0);
      },
      IDOK);
  EXPECT_EQ("1234AB", ReadPluginString(kLinkColorValue, 10));
}

// What the swatch drew, one line per operation: kind, rectangle, colour.
std::vector<std::string> Drawn(HWND swatch) {
  // Each operation is formatted the same way the test's at helper builds its lines, so whole lists
  // compare directly.
  std::vector<std::string> lines;
  for (const kt::ui::DrawOp& op : kt::ui::DrawnOps(swatch)) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %ld,%ld,%ld,%ld %s", op.kind.c_str(),
                  static_cast<long>(op.rect.left), static_cast<long>(op.rect.top),
                  static_cast<long>(op.rect.right), static_cast<long>(op.rect.bottom),
                  ColorToHex(op.color).c_str());
    lines.push_back(line);
  }
  return lines;
}

// The swatch shows the link colour: filled with it, with a raised edge
// (highlight and dark shadow outside, the fill and the shadow one pixel
// inside), a flat shadow frame while pressed, and grey without a colour.
TEST_F(OptionsTest, TheSwatchIsDrawnInTheLinkColour) {
  WritePluginString(kLinkColorValue, "1234AB");
  WritePluginDword(kEnableLinkingValue, 1);
  RunOptions(
      [&](HWND page) {
        HWND swatch = GetDlgItem(page, IDC_COLOR_SWATCH);
        RECT box{};
        GetClientRect(swatch, &box);
        // The client rectangle starts at 0,0, so right and bottom are the width and height.
        const long w = box.right, h = box.bottom;
        // Above 4 so that the one-pixel inner edges still cover a non-empty area.
        ASSERT_GT(w, 4);
        ASSERT_GT(h, 4);
        // Read at run time, so the expected lines follow the current system colours.
        const std::string light = ColorToHex(GetSysColor(COLOR_BTNHIGHLIGHT));
        const std::string dark = ColorToHex(GetSysColor(COLOR_3DDKSHADOW));
        const std::string shadow = ColorToHex(GetSysColor(COLOR_BTNSHADOW));
        auto at = [](const char* kind, long l, long t, long r, long b, const std::string& color) {
          return std::string(kind) + " " + std::to_string(l) + "," + std::to_string(t) + "," +
                 std::to_string(r) + "," + std::to_string(b) + " " + color;
        };
        // For w = 40 and h = 20, the list starts with "fill 0,0,40,20 1234AB", then the top
        // highlight "fill 0,0,39,1", and later the right dark edge "fill 39,0,40,20".
        const std::vector<std::string> raised = {
            at("fill", 0, 0, w, h, "1234AB"),           at("fill", 0, 0, w - 1, 1, light),
            at("fill", 0, 0, 1, h - 1, light),          at("fill", w - 1, 0, w, h, dark),
            at("fill", 0, h - 1, w, h, dark),           at("fill", 1, 1, w - 2, 2, "1234AB"),
            at("fill", 1, 1, 2, h - 2, "1234AB"),       at("fill", w - 2, 1, w - 1, h - 1, shadow),
            at("fill", 1, h - 2, w - 1, h - 1, shadow),
        };
        // Cleared first so only this repaint's operations are compared; RunUntilIdle lets the
        // paint run.
        kt::ui::ClearDrawnOps(swatch);
        InvalidateRect(swatch, nullptr, FALSE);
        ui_.RunUntilIdle();
        EXPECT_EQ(raised, Drawn(swatch));

        kt::ui::ClearDrawnOps(swatch);
        // Pressed, the swatch keeps the fill and draws a single shadow frame instead of the raised
        // edge.
        SendMessageA(swatch, BM_SETSTATE, TRUE, 0);
        ui_.RunUntilIdle();
        EXPECT_EQ(
            (std::vector<std::string>{at("fill", 0, 0, w, h, "1234AB"), at("frame", 0, 0, w, h, shadow)}),
            Drawn(swatch));
        // Released again so the next repaint is the unpressed one.
        SendMessageA(swatch, BM_SETSTATE, FALSE, 0);

        // Without a custom colour it is grey.
        kt::ui::ClearDrawnOps(swatch);
        // This unticks the custom colour, which was ticked because a colour is stored. Only the
        // first operation, the grey fill, is compared.
        SendMessageA(GetDlgItem(page, IDC_CUSTOM_COLOR), BM_CLICK, 0, 0);
        ui_.RunUntilIdle();
        const std::vector<std::string> grey = Drawn(swatch);
        ASSERT_FALSE(grey.empty());
        EXPECT_EQ(at("fill", 0, 0, w, h, "C0C0C0"), grey.front());
      },
      IDCANCEL);
}

TEST(ColorText, HexAndBack) {
  // "F" reads as red F0 with green and blue zero, so missing digits count as zero from the right.
  EXPECT_EQ(RGB(0x12, 0x34, 0xAB), ColorFromHex("1234AB"));
  EXPECT_EQ(RGB(0, 0, 0), ColorFromHex("ff0000"));
  EXPECT_EQ(RGB(0xF0, 0, 0), ColorFromHex("F"));
  EXPECT_EQ("1234AB", ColorToHex(RGB(0x12, 0x34, 0xAB)));
}

}  // namespace
