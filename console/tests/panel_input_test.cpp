// The conference panel's keyboard, cursor rule, tooltips, LOADING panel and
// layout, on the real panel inside the real main window.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/GroupItemsFile.h"
#include "panel_fixture.h"
#include "skin/skin_control.h"
#include "win32/common_controls.h"
#include "win32/cursor.h"
#include "win32/images.h"

using namespace kt::console;
using namespace kt::client;

namespace {

// A panel whose call-control commands are recorded instead of carried out.
class CommandPanel : public CDialout {
 public:
  using CDialout::CDialout;
  // Names of the intercepted commands in the order they arrived. Each key press is expected to add
  // exactly one entry.
  std::vector<std::string> calls;

  // Each override records a name in place of the real action, so a test can see which command a
  // key or click reached without starting any call.
  void OnStartbut() override { calls.push_back("Start"); }
  void OnDialbut() override { calls.push_back("Dial"); }
  void OnCancelbut() override { calls.push_back("CancelDial"); }
  void OnDropbut() override { calls.push_back("Drop"); }
  void OnDropallbut() override { calls.push_back("DropAll"); }
  void OnRemovebut() override { calls.push_back("Remove"); }
  void OnModeratorSetup() override { calls.push_back("ModeratorSetup"); }
  void OpenAddPartyDialog() override { calls.push_back("OpenAddPartyDialog"); }
  // A non-null pending pointer adds " pending" to the entry. The Enter test relies on this to tell
  // a dial from a queued dial.
  void DialSelectedParty(int* pending) override {
    calls.push_back(std::string("DialSelectedParty") + (pending ? " pending" : ""));
  }
  // std::exchange hands back the recorded names and leaves the vector empty, so each assertion
  // sees only the commands since the previous Take.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

}  // namespace

// Fixture helpers that look up the panel's child controls by id, read their hover tooltips,
// compare cursors by resource id and measure controls on screen.
class PanelInputTest : public PanelTest {
 protected:
  // Replaces the factory RunPanel uses to build the panel. It must be called before RunPanel, or
  // the ordinary CDialout is built.
  void UseCommandPanel() {
    make_panel_ = [](CTessarovalDlg& main, std::unique_ptr<SessionApi> session) -> std::unique_ptr<CDialout> {
      return std::make_unique<CommandPanel>(&main, std::move(session));
    };
  }
  // The static_cast holds only when UseCommandPanel ran before RunPanel. Otherwise the panel is
  // not a CommandPanel.
  CommandPanel& commands() { return static_cast<CommandPanel&>(panel()); }
  // Yields a null handle when the panel has no child with that id.
  HWND Control(UINT id) const { return ::GetDlgItem(panel_window(), static_cast<int>(id)); }
  std::string Tip(UINT id) const { return kt::ui::HoverToolTip(Control(id)); }
  // Recovers the resource id stored with a loaded cursor. A cursor whose icon information cannot
  // be read maps to 0, which matches no stock cursor id.
  static UINT CursorId(HCURSOR cursor) {
    kt::ui::IconInfo info;
    return kt::ui::GetIconInfoOf(cursor, &info) ? info.id : 0;
  }
  // Stock cursor names such as IDC_WAIT are integer ids packed into a pointer. Unpacking them lets
  // both overloads be compared as plain ids.
  static UINT CursorId(LPCSTR name) { return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)); }
  // Screen coordinates. The rectangle stays all zero if the control cannot be measured.
  RECT Rect(UINT id) const {
    RECT r{};
    ::GetWindowRect(Control(id), &r);
    return r;
  }
};

// One key each, in order. Ctrl+D before anyone is active gives Start, and after Ann is on it gives
// Dial. Ctrl+R, E, S and A give Drop, DropAll, ModeratorSetup and OpenAddPartyDialog. DEL gives
// Remove, and Esc while Ann dials gives CancelDial.
TEST_F(PanelInputTest, TheKeysOfTheAcceleratorTableReachTheirCommandsOnce) {
  UseCommandPanel();
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    parties().SetFocus();
    // Focus is on the call list, so these keys go through the panel's accelerators and not through
    // an edit box.
    ASSERT_TRUE(ui().PressKey('D', {VK_CONTROL}));  // nobody active: Start
    const int ann = AddParty(10, "Ann", kPartyOn);
    ASSERT_TRUE(ui().PressKey('D', {VK_CONTROL}));
    for (UINT key : {'R', 'E', 'S', 'A'}) ASSERT_TRUE(ui().PressKey(key, {VK_CONTROL}));
    ASSERT_TRUE(ui().PressKey(VK_DELETE));
    SetStatus(ann, kPartyDialing);
    ASSERT_TRUE(ui().PressKey(VK_ESCAPE));
    EXPECT_EQ((std::vector<std::string>{"Start", "Dial", "Drop", "DropAll", "ModeratorSetup",
                                        "OpenAddPartyDialog", "Remove", "CancelDial"}),
              commands().Take());
  });
}

// The stock panel is used here. RunPanel reports whether the main window ended, and Ctrl+C with
// focus in the panel must still end it.
TEST_F(PanelInputTest, CtrlCInsideThePanelStillClosesTheMainWindow) {
  const bool ended = RunPanel([&](CTessarovalDlg&, CDialout&) {
    parties().SetFocus();
    ASSERT_TRUE(ui().PressKey('C', {VK_CONTROL}));
  });
  EXPECT_TRUE(ended);
}

// Esc has two jobs short of closing anything. With no dial to cancel and no text, it changes
// nothing. With text in the quick-dial box, it empties the box.
TEST_F(PanelInputTest, EscClearsTheQuickDialBoxAndNeverClosesThePanel) {
  UseCommandPanel();
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    const int ann = AddParty(10, "Ann", kPartyOff);
    Select({ann});
    // The buttons are set up before Esc, so the Enabled checks below show that Esc left them as
    // they were.
    panel.ApplyButtonRule(false);
    parties().SetFocus();
    ASSERT_TRUE(ui().PressKey(VK_ESCAPE));  // nothing to cancel, nothing typed
    EXPECT_TRUE(panel.IsWindowVisible());
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_TRUE(Enabled(IDC_START));
    EXPECT_TRUE(Enabled(IDC_REMOVE));
    EXPECT_TRUE(commands().Take().empty());

    // Second case: typed text is present, so Esc now has something to clear.
    ASSERT_TRUE(ui().SetText(panel_window(), IDC_QUICK_DIAL, "555"));
    ASSERT_TRUE(ui().PressKey(VK_ESCAPE));
    EXPECT_EQ("", ui().Text(panel_window(), IDC_QUICK_DIAL));
    EXPECT_TRUE(panel.IsWindowVisible());
  });
}

// Enter picks one action in this order. Typed text is added and formats as 212-555-0100. Failing
// that, a dialling party's dial is cancelled. Failing that, the selected row is dialled. With
// nothing selected, Enter does nothing.
TEST_F(PanelInputTest, EnterAddsTheTypedTextElseCancelsADialElseDialsTheSelectedRow) {
  UseCommandPanel();
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    ASSERT_TRUE(ui().SetText(panel_window(), IDC_QUICK_DIAL, "2125550100"));
    ASSERT_TRUE(ui().PressKey(VK_RETURN));
    // Adding from the box records no command, since add is not among the intercepted overrides.
    EXPECT_GE(parties().FindParty("212-555-0100", ""), 0);  // Add took the text
    EXPECT_TRUE(commands().Take().empty());

    ::SetWindowTextA(Control(IDC_QUICK_DIAL), "");
    Select({});
    const int ann = AddParty(10, "Ann", kPartyOff);
    ASSERT_TRUE(ui().PressKey(VK_RETURN));  // nothing selected: nothing to do
    EXPECT_TRUE(commands().Take().empty());
    Select({ann});
    ASSERT_TRUE(ui().PressKey(VK_RETURN));
    // The dial is requested with a pending pointer, which the recorder marks as " pending".
    EXPECT_EQ(std::vector<std::string>{"DialSelectedParty pending"}, commands().Take());
    SetStatus(ann, kPartyDialing);
    ASSERT_TRUE(ui().PressKey(VK_RETURN));
    EXPECT_EQ(std::vector<std::string>{"CancelDial"}, commands().Take());
    EXPECT_TRUE(panel.IsWindowVisible());
  });
}

// While the start-dial timer runs, the panel shows the wait cursor over itself, and an open number
// chooser does not stay shown. Once the timer stops, the arrow cursor returns.
TEST_F(PanelInputTest, TheCursorWaitsWhileTheStartDialTimerRuns) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    const int ann = AddParty(10, "Ann", kPartyOff);
    parties().OpenNumberChooser(ann, kPartyNumber);
    panel.StartStartDialTimer();
    ASSERT_NE(0u, panel.StartDialTimerId());
    // A mouse move makes the panel set the cursor again. Without it GetCursor would still return
    // whatever cursor was set before.
    panel.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
    EXPECT_EQ(CursorId(IDC_WAIT), CursorId(GetCursor()));
    EXPECT_TRUE(parties().NumberChooser() == nullptr || !parties().NumberChooser()->IsWindowVisible());
    panel.StopStartDialTimer();
    panel.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 4));
    EXPECT_EQ(CursorId(IDC_ARROW), CursorId(GetCursor()));
  });
}

TEST_F(PanelInputTest, TooltipsNameWhatEachControlDoes) {
  // The company address is longer than kToolTipMax, so the logo tooltips can show that it is cut
  // short.
  const std::string long_address = "https://www.example/" + std::string(100, 'a');
  PutMachine("AppCompanyURL", long_address);
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    // Every button shown, so that each can be hovered.
    for (UINT id : {IDC_DIAL, IDC_UNMUTE, IDC_UNHOLD, IDC_STOP_RECORD}) ::ShowWindow(Control(id), SW_SHOW);
    // Every button is shown and enabled first, so hovering reaches each one whatever the panel's
    // button rule left hidden or greyed.
    for (UINT id : {IDC_DIAL, IDC_START, IDC_DROP, IDC_MUTE, IDC_UNMUTE, IDC_HOLD, IDC_UNHOLD, IDC_RECORD,
                    IDC_STOP_RECORD, IDC_DROP_ALL, IDC_REMOVE}) {
      ::EnableWindow(Control(id), TRUE);
    }
    // Fixed tips. Dial and Start share one text because both dial the selected party.
    const std::pair<UINT, const char*> texts[] = {
        {IDC_QUICK_DIAL, "Enter a new phone number and add it to your conference"},
        {IDC_DIAL, "Click to dial the selected party"},
        {IDC_START, "Click to dial the selected party"},
        {IDC_DROP, "Click to disconnect the selected party"},
        {IDC_MUTE, "Click to mute the selected party"},
        {IDC_UNMUTE, "Click to un-mute the selected party"},
        {IDC_HOLD, "Click to place the selected party on hold"},
        {IDC_UNHOLD, "Click to take the selected party off hold"},
        {IDC_RECORD, "Click to start recording this call"},
        {IDC_STOP_RECORD, "Click to stop recording this call"},
        {IDC_DROP_ALL, "Click to disconnect all parties"},
        {IDC_REMOVE, "Click to delete the selected party"},
        {IDC_MODERATOR_ROW,
         "Displays your moderator call back settings. Double-click to edit these settings"},
        {IDC_MODERATOR_BUTTON, "Click here to change your moderator settings"},
        {IDC_ADD, "Add a party"},
    };
    // Streaming the id names the failing control in the test output.
    for (const auto& [id, text] : texts) EXPECT_EQ(text, Tip(id)) << id;
    // The web address is cut to 79 characters.
    EXPECT_EQ(long_address.substr(0, kToolTipMax), Tip(IDC_LOGO));
    // The powered-by button uses the same address and the same cut as the logo.
    EXPECT_EQ(long_address.substr(0, kToolTipMax), Tip(IDC_POWERED_BY));
    // This control has no tooltip, so hovering it reads as an empty string.
    EXPECT_EQ("", Tip(IDC_PHONE_AREA_TOP));

    // Add names what the quick-dial box holds.
    const std::string long_name(90, 'n');
    // The Add tip follows the box. "2125550100" and "(212) 555-0100" both read back as
    // 212-555-0100, and "12ab" falls back to the plain tip. A name is quoted as typed, and a
    // 90-character name cuts the whole sentence to kToolTipMax.
    const std::pair<std::string, std::string> typed[] = {
        {"2125550100", "Click to add 212-555-0100 to your conference"},
        {"(212) 555-0100", "Click to add 212-555-0100 to your conference"},
        {"12ab", "Add a party"},
        {"Ann Smith", "Click to add Ann Smith to your conference"},
        {long_name, ("Click to add " + long_name).substr(0, kToolTipMax)},
    };
    for (const auto& [text, tip] : typed) {
      ::SetWindowTextA(Control(IDC_QUICK_DIAL), text.c_str());
      // Each case sets the box text directly, then hovers Add again so its tip is rebuilt from the
      // new text.
      EXPECT_EQ(tip, Tip(IDC_ADD)) << text;
    }
    (void)panel;
  });
}

// While a group dial list waits to load, the call list is hidden behind the LOADING label, its
// four border pieces and the progress bar.
TEST_F(PanelInputTest, TheLoadingPanelCoversTheCallListWhileAGroupDialListIsToLoad) {
  std::filesystem::create_directories(DataFolder());
  // The temporary stream writes and closes at the end of the statement. An empty list is enough to
  // make the panel wait for a load.
  std::ofstream(DataFolder() / kGroupItemsFile) << WriteGroupItems({});
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    EXPECT_FALSE(Visible(IDC_CALL_LIST));
    for (UINT id : {IDC_LOADING, IDC_LOADING_ABOVE, IDC_LOADING_BELOW, IDC_LOADING_LEFT, IDC_LOADING_RIGHT,
                    IDC_PROGRESS}) {
      EXPECT_TRUE(Visible(id)) << id;
    }
    EXPECT_EQ("LOADING...", ui().Text(panel_window(), IDC_LOADING));
    // The bar: the range packed low and high, the step, the position.
    panel.SetProgressRange(5, 300, 7);
    PBRANGE range{};
    ::SendMessageA(Control(IDC_PROGRESS), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(5, range.iLow);
    EXPECT_EQ(300, range.iHigh);
    panel.SetProgressPos(10);
    panel.StepProgress();
    // From position 10, one step of 7 reaches 17.
    EXPECT_EQ(17, ::SendMessageA(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0));
    // A list of more records than 16 bits count keeps its whole range.
    panel.SetProgressRange(0, 70000, 1);
    ::SendMessageA(Control(IDC_PROGRESS), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(70000, range.iHigh);
    panel.SetProgressPos(40000);
    EXPECT_EQ(40000, ::SendMessageA(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0));
    // The deferred start loads the list and takes the panel away.
    ui().Advance(1000);
    EXPECT_TRUE(panel.GroupItemsLoaded());
    EXPECT_TRUE(Visible(IDC_CALL_LIST));
    EXPECT_FALSE(Visible(IDC_LOADING));
    EXPECT_FALSE(Visible(IDC_PROGRESS));
  });
}

// Only the aside copy exists at start. It is loaded like the main file, and once the run ends the
// main file exists again.
TEST_F(PanelInputTest, AListLeftAsideByAnInterruptedSaveIsLoadedAtStart) {
  GroupItem ann;
  ann.data_id = 4;
  ann.name = "Ann";
  ann.company = "Co";
  ann.work1 = ann.def = "2125550100";
  ann.groups = kGroupDialPad;
  std::filesystem::create_directories(DataFolder());
  std::ofstream(DataFolder() / kGroupItemsAside) << WriteGroupItems({ann});
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    EXPECT_TRUE(panel.GroupItemsFileExists());
    EXPECT_TRUE(Visible(IDC_LOADING));
    ui().Advance(1000);
    EXPECT_TRUE(panel.GroupItemsLoaded());
    // The single record, data id 4, becomes row 0.
    EXPECT_EQ(0, parties().FindByDataId(4));
    EXPECT_TRUE(Visible(IDC_CALL_LIST));
  });
  EXPECT_TRUE(std::filesystem::exists(DataFolder() / kGroupItemsFile));
}

// With no list file, the panel skips the LOADING state and shows the call list at once.
TEST_F(PanelInputTest, WithoutAGroupDialListFileTheCallListShowsAtOnce) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    EXPECT_FALSE(panel.GroupItemsFileExists());
    EXPECT_TRUE(Visible(IDC_CALL_LIST));
    for (UINT id : {IDC_LOADING, IDC_LOADING_ABOVE, IDC_PROGRESS}) EXPECT_FALSE(Visible(id)) << id;
  });
  // The install folder's copy counts too.
  std::filesystem::create_directories(root_ / "install");
  std::ofstream(root_ / "install" / kGroupItemsFile) << WriteGroupItems({});
  EXPECT_TRUE(kt::console::GroupItemsFileExists());
}

// The call list's rows have their own height from the panel's start, not
// from its first paint: a click between the two would land by the font's
// height on another row.
TEST_F(PanelInputTest, TheCallListsRowsStandAtTheirHeightBeforeTheListFirstPaints) {
  // Measures a row's height during OnInitDialog, before any paint. It inserts a throwaway row,
  // reads its bounds and deletes it, so the test starts with an empty list.
  class MeasuredPanel : public CDialout {
   public:
    using CDialout::CDialout;
    int row_height_at_start = -1;
    // The base class runs first so the list control exists and is set up before it is measured.
    BOOL OnInitDialog() override {
      const BOOL result = CDialout::OnInitDialog();
      Parties().InsertItem(0, "Ann");
      CRect row;
      // If the bounds cannot be read, -1 stays and the final comparison fails.
      if (Parties().GetItemRect(0, row, LVIR_BOUNDS)) row_height_at_start = row.Height();
      Parties().DeleteItem(0);
      return result;
    }
  };
  make_panel_ = [](CTessarovalDlg& main, std::unique_ptr<SessionApi> session) -> std::unique_ptr<CDialout> {
    return std::make_unique<MeasuredPanel>(&main, std::move(session));
  };
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    const int row = AddParty(10, "Ann");
    // Invalidate plus UpdateWindow forces a real paint before the painted height is read.
    parties().Invalidate();
    parties().UpdateWindow();
    CRect painted;
    ASSERT_TRUE(parties().GetItemRect(row, painted, LVIR_BOUNDS));
    EXPECT_GT(painted.Height(), 0);
    EXPECT_EQ(painted.Height(), static_cast<MeasuredPanel&>(panel).row_height_at_start);
  });
}

// After the main window grows, each control moves or stretches by its share of the growth. Shares
// are checked relative to the panel's own origin.
TEST_F(PanelInputTest, AResizeMovesEachControlByItsShares) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    RECT panel_before{};
    panel.GetWindowRect(&panel_before);
    const UINT ids[] = {
        IDC_CALL_LIST,         IDC_MODERATOR_ROW,      IDC_DROP,   IDC_ADD, IDC_QUICK_DIAL, IDC_POWERED_BY,
        IDC_LIST_BORDER_RIGHT, IDC_LIST_BORDER_BOTTOM, IDC_LOADING};
    std::vector<RECT> before;
    for (UINT id : ids) before.push_back(Rect(id));
    RECT window{};
    main.GetWindowRect(&window);
    // The main window grows by 100 wide and 60 high. The asserts below require the panel to grow
    // by the same amounts.
    main.SetWindowPos(nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 60,
                      SWP_NOMOVE | SWP_NOZORDER);
    ui().RunUntilIdle();
    RECT panel_after{};
    panel.GetWindowRect(&panel_after);
    const int dx = (panel_after.right - panel_after.left) - (panel_before.right - panel_before.left);
    const int dy = (panel_after.bottom - panel_after.top) - (panel_before.bottom - panel_before.top);
    ASSERT_EQ(100, dx);
    ASSERT_EQ(60, dy);
    // left, top, width, height change of each, relative to the panel.
    const int expected[][4] = {
        {0, 0, dx, dy},  // call list
        {0, 0, dx, 0},   // moderator row
        {dx, 0, 0, 0},   // Drop
        {0, dy, 0, 0},   // Add
        {0, dy, 0, 0},   // quick-dial box
        {dx, dy, 0, 0},  // powered-by
        {dx, 0, 0, dy},  // list border, right
        {0, dy, dx, 0},  // list border, bottom
        {0, 0, 0, 0},    // LOADING keeps its place
    };
    for (std::size_t i = 0; i < std::size(ids); ++i) {
      const RECT a = before[i];
      const RECT b = Rect(ids[i]);
      // Left and top are taken relative to the panel, so a move of the whole panel is not counted.
      // For example, a Drop button 300 from the panel's left before and 400 after gives a left
      // change of 100, which equals dx.
      const int moved[4] = {(b.left - panel_after.left) - (a.left - panel_before.left),
                            (b.top - panel_after.top) - (a.top - panel_before.top),
                            (b.right - b.left) - (a.right - a.left), (b.bottom - b.top) - (a.bottom - a.top)};
      // Streaming the id and index (left, top, width, height) names which value failed.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(expected[i][k], moved[k]) << ids[i] << " part " << k;
    }
  });
}

TEST_F(PanelInputTest, EachControlWearsItsSkinElement) {
  // Clearing the record first means only skin calls made during this run are inspected.
  kt::skin::ClearSkinCalls();
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    std::map<DWORD, std::string> skinned;  // window handle -> element
    for (const kt::skin::SkinCall& call : kt::skin::SkinCalls()) {
      // Calls with dispid 21 and exactly three arguments are read as window-handle and
      // element-name pairs. A later call for the same handle replaces the earlier name.
      if (call.dispid == 21 && call.args.size() == 3) {
        skinned[static_cast<DWORD>(call.args[0].ToLong())] = call.args[1].ToAnsi();
      }
    }
    // Controls never named in such a call report "(none)".
    const auto element = [&](HWND window) {
      const auto found = skinned.find(kt::ui::HwndToValue(window));
      return found == skinned.end() ? std::string("(none)") : found->second;
    };
    // The panel's own window takes the dark dialog background element.
    EXPECT_EQ("DialogBgdDrk", element(panel.m_hWnd));
    const std::pair<UINT, const char*> elements[] = {
        {IDC_MODERATOR_ROW, "ModList"},
        {IDC_DIAL, "DialButton"},
        {IDC_START, "DialButton"},
        {IDC_CANCEL_DIAL, "CanclButton"},
        {IDC_DROP, "DropButton"},
        {IDC_MUTE, "MutButton"},
        {IDC_UNMUTE, "UnMutButton"},
        {IDC_HOLD, "HoldButton"},
        {IDC_UNHOLD, "UnholdButton"},
        {IDC_RECORD, "RcButton"},
        {IDC_STOP_RECORD, "RcOnButton"},
        {IDC_DROP_ALL, "DropAllButton"},
        {IDC_REMOVE, "RmButton"},
        {IDC_ADD, "AddButton"},
        {IDC_QUICK_DIAL, "QDialList"},
        {IDC_MODERATOR_BUTTON, "ModButton"},
        {IDC_LOGO, "LogoButton"},
        {IDC_POWERED_BY, "PowrdByButton"},
        {IDC_LOADING, "LoadingButton"},
        {IDC_LOADING_ABOVE, "LoadingButton"},
        {IDC_LOADING_BELOW, "LoadingButton"},
        {IDC_LOADING_LEFT, "LoadingLft"},
        {IDC_LOADING_RIGHT, "LoadingRgt"},
        {IDC_PHONE_AREA_TOP, "PhonAraTop"},
        {IDC_PHONE_AREA_BOTTOM, "PhonAraBot"},
        {IDC_PHONE_AREA_LEFT, "PhonAraLft"},
        {IDC_MOD_AREA, "ModAra"},
        {IDC_MOD_AREA_BOTTOM, "ModAraBot"},
        {IDC_MOD_AREA_LEFT, "ModAraLft"},
        {IDC_LIST_BORDER_TOP, "ListBoxBdrButtonTop"},
        {IDC_LIST_BORDER_BOTTOM, "ListBoxBdrButtonBot"},
        {IDC_LIST_BORDER_RIGHT, "ListBoxBdrButtonRgt"},
        {IDC_LIST_BORDER_LEFT, "ListBoxBdrButtonLft"},
        // The call list, the bar, Remove All and the hidden controls keep the standard look.
        {IDC_CALL_LIST, "(none)"},
        {IDC_PROGRESS, "(none)"},
        {IDC_REMOVE_ALL, "(none)"},
        {IDC_GROUP_STORE, "(none)"},
    };
    // Streaming the id names the failing control.
    for (const auto& [id, name] : elements) EXPECT_EQ(name, element(Control(id))) << id;
  });
}

TEST_F(PanelInputTest, TheLogoButtonsOpenTheCompanyPageAndTheDialogButtonsGiveTheWindowBack) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    // LastActivity is a time_t in seconds. Advancing 5000 ms and then clicking the logo must move
    // it to started + 5.
    const std::time_t started = panel.LastActivity();
    ui().Advance(5000);
    ASSERT_TRUE(ui().Click(panel_window(), IDC_LOGO));
    EXPECT_EQ(started + 5, panel.LastActivity());
    ASSERT_TRUE(ui().Click(panel_window(), IDC_POWERED_BY));
    std::vector<std::string> opened;
    // shell_ records each shell launch. Verb and file are joined so the two clicks can be compared
    // as text.
    for (const auto& call : shell_.Calls()) opened.push_back(call.verb + " " + call.file);
    // The logo and powered-by buttons open the same company page.
    EXPECT_EQ((std::vector<std::string>{"open https://www.example", "open https://www.example"}), opened);

    // The moderator set-up and the party editor are not in this build: the
    // main window, disabled for them, takes input again.
    ASSERT_TRUE(ui().Click(panel_window(), IDC_MODERATOR_BUTTON));
    // Logged searches the run's log for the text the panel writes when it asks for the set-up
    // dialog.
    EXPECT_TRUE(Logged("(ShowSetupDlg())"));
    EXPECT_TRUE(main.IsWindowEnabled());
    // Called directly, because this test uses the stock panel and no key or button is wired to the
    // add-party dialog here.
    panel.OpenAddPartyDialog();
    EXPECT_TRUE(Logged("(ShowAddPartyDlg())"));
    EXPECT_TRUE(main.IsWindowEnabled());
  });
}
