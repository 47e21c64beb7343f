// The conference panel's button operations, button sets and the selection's
// button rule, on the real panel inside the real main window.
#include <gtest/gtest.h>

#include "panel_buttons.h"

using namespace kt::console;

// Expect is applied to Read() itself, so every sign listed must already hold. States with no sign,
// such as Cancel's enabled state, are left unchecked.
TEST_F(PanelButtonsTest, StartsWithStartShownAndEveryCallButtonDisabled) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    EXPECT_EQ(&panel, ThePanel());
    EXPECT_EQ(main.m_hWnd, ::GetParent(panel.m_hWnd));
    EXPECT_EQ(Describe(Expect(Read(),
                              "Start+/ Dial-/ Cancel- Drop/ Remove/ DropAll/ RemoveAll-/ Mute+/ "
                              "UnMute-/ Hold+/ Unhold-/ Record+/ Stop-/ Add+*")),
              Describe(Read()));
    EXPECT_FALSE(EditPartyEnabled(main));
  });
  // Once the client run ends, no panel is registered any more.
  EXPECT_EQ(nullptr, ThePanel());
}

// Check runs each case from the all-on and then the all-off baseline, so any control a case does
// not name must keep its baseline state in both runs.
TEST_F(PanelButtonsTest, EachOperationTouchesOnlyTheControlsItNames) {
  struct Case {
    const char* label;
    std::function<void(CDialout&)> operation;
    const char* changes;
  };
  // Operations reach beyond their own button. EnableDrop(1) also disables Remove, shows Start and
  // hides Dial and Cancel when no party is on. EnableRemoveAll(1) enables Remove All but leaves it
  // hidden, and disables Drop All.
  const Case cases[] = {
      {"ShowStartOrDial(1)", [](CDialout& p) { p.ShowStartOrDial(true); }, "Start+* Cancel- Dial-/"},
      {"ShowStartOrDial(0)", [](CDialout& p) { p.ShowStartOrDial(false); }, "Dial+* Start-/ Cancel-"},
      {"ShowCancelDial(1)", [](CDialout& p) { p.ShowCancelDial(true); }, "Start- Dial- Cancel+*"},
      {"ShowCancelDial(0)", [](CDialout& p) { p.ShowCancelDial(false); }, "Cancel-"},
      {"EnableDrop(1)", [](CDialout& p) { p.EnableDrop(true); }, "Remove/ Drop* Start+* Dial-/ Cancel-"},
      {"EnableDrop(0)", [](CDialout& p) { p.EnableDrop(false); }, "Drop/"},
      {"EnableRemove(1)", [](CDialout& p) { p.EnableRemove(true); }, "Drop/ Remove*"},
      {"EnableRemove(0)", [](CDialout& p) { p.EnableRemove(false); }, "Remove/"},
      {"EnableDropAll(1)", [](CDialout& p) { p.EnableDropAll(true); }, "RemoveAll/ DropAll*"},
      {"EnableDropAll(0)", [](CDialout& p) { p.EnableDropAll(false); }, "DropAll/"},
      {"EnableRemoveAll(1)", [](CDialout& p) { p.EnableRemoveAll(true); }, "DropAll/ RemoveAll-*"},
      {"EnableRemoveAll(0)", [](CDialout& p) { p.EnableRemoveAll(false); }, "RemoveAll-/"},
      {"ShowMuteOrUnmute(1)", [](CDialout& p) { p.ShowMuteOrUnmute(true); }, "UnMute- Mute+*"},
      {"ShowMuteOrUnmute(0)", [](CDialout& p) { p.ShowMuteOrUnmute(false); }, "Mute- UnMute+*"},
      {"ShowHoldOrUnhold(1)", [](CDialout& p) { p.ShowHoldOrUnhold(true); }, "Unhold- Hold+*"},
      {"ShowHoldOrUnhold(0)", [](CDialout& p) { p.ShowHoldOrUnhold(false); }, "Hold- Unhold+*"},
      {"ShowRecordOrStop(1)", [](CDialout& p) { p.ShowRecordOrStop(true); }, "Stop- Record+"},
      {"ShowRecordOrStop(0)", [](CDialout& p) { p.ShowRecordOrStop(false); }, "Record- Stop+"},
      {"EnableStart(1)", [](CDialout& p) { p.EnableStart(true); }, "Start*"},
      {"EnableStart(0)", [](CDialout& p) { p.EnableStart(false); }, "Start/"},
      {"EnableDial(1)", [](CDialout& p) { p.EnableDial(true); }, "Dial*"},
      {"EnableDial(0)", [](CDialout& p) { p.EnableDial(false); }, "Dial/"},
      {"EnableMute(1)", [](CDialout& p) { p.EnableMute(true); }, "Mute*"},
      {"EnableMute(0)", [](CDialout& p) { p.EnableMute(false); }, "Mute/"},
      {"EnableHold(1)", [](CDialout& p) { p.EnableHold(true); }, "Hold*"},
      {"EnableHold(0)", [](CDialout& p) { p.EnableHold(false); }, "Hold/"},
      {"EnableRecord(1)", [](CDialout& p) { p.EnableRecord(true); }, "Record* Stop*"},
      {"EnableRecord(0)", [](CDialout& p) { p.EnableRecord(false); }, "Record/ Stop/"},
  };
  // All cases share one client run. Each Check resets the baseline first, so the order of the
  // cases does not matter.
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    for (const Case& c : cases) Check(c.label, c.operation, c.changes);
  });
}

// Showing Cancel Dial disables the Edit Party menu item, and enabling Remove enables it again.
TEST_F(PanelButtonsTest, DropAndCancelDialSetTheEditPartyMenuItemAndDropFollowsTheActiveParties) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    panel.ShowCancelDial(true);
    EXPECT_FALSE(EditPartyEnabled(main));
    panel.EnableRemove(true);
    EXPECT_TRUE(EditPartyEnabled(main));
    panel.ShowCancelDial(true);
    // With a party on, EnableDrop(1) shows Dial instead of Start, unlike the table's case where no
    // party is on.
    AddParty(10, "Ann", kt::client::kPartyOn);
    Check(
        "EnableDrop(1) with a party on", [](CDialout& p) { p.EnableDrop(true); },
        "Remove/ Drop* Dial+* Start-/ Cancel-");
    // After the checks from both baselines, Edit Party ends enabled.
    EXPECT_TRUE(EditPartyEnabled(main));
  });
}
