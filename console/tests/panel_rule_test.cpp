// The selection's button rule and the button sets, on the real panel with a
// real call list.
#include <gtest/gtest.h>

#include "panel_buttons.h"

using namespace kt::console;
using namespace kt::client;

TEST_F(PanelButtonsTest, OneSelectedRowSetsTheButtonsOfItsStatus) {
  // What each status adds to a rule run on one selected row. The moderator
  // row stays OFF, so only the row's own status makes a party active.
  struct Case {
    int status;
    const char* click;    // null: the click changes nothing
    const char* refresh;  // what the refresh variant adds to the click's changes
  };
  const char* on =
      "Record+ Stop- Remove/ Drop* Dial+/ Start-/ Cancel- Mute+* UnMute- Hold+* Unhold- Record* Stop*";
  const char* idle =
      "Record+ Stop- Start+* Cancel- Dial-/ DropAll/ RemoveAll-/ Remove* Drop/ Mute+/ UnMute- Hold+/ Unhold-";
  const Case cases[] = {
      {kPartyOn, on, "DropAll* RemoveAll/"},
      {kPartyDialing, nullptr, "Record/ Stop/"},
      {kPartyUnavailable, nullptr, "Record/ Stop/"},
      {kPartyBusy, nullptr, "Record/ Stop/"},
      {kPartyHold, "Record+ Stop- Remove/ Drop* Dial+/ Start-/ Cancel- Hold- Unhold+* UnMute- Mute+/",
       "Record* Stop*"},
      {kPartyMute, "Record+ Stop- Remove/ Drop* Dial+/ Start-/ Cancel- Mute- UnMute+* Unhold- Hold+/",
       "Record* Stop*"},
      {kPartyOff, idle, ""},
      {kPartyTimedOut, idle, ""},
      {kPartyHungUp, idle, ""},
  };
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    for (const Case& c : cases) {
      const int row = AddParty(10, "Ann", c.status);
      Select({row});
      const std::string label = PartyStatusText(c.status);
      Check(
          label + " click", [](CDialout& p) { p.ApplyButtonRule(true); }, c.click ? c.click : "");
      const std::string dialing = "Record+ Stop- Start- Dial- Cancel+* ";
      Check(
          label + " refresh", [](CDialout& p) { p.ApplyButtonRule(false); },
          std::string(c.click ? c.click : dialing) + " " + c.refresh);
      parties().RemoveParty(10);
    }
  });
}

TEST_F(PanelButtonsTest, SeveralRowsDisableTheCallButtonsAndAClickLeavesRemove) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    const int ann = AddParty(10, "Ann", kPartyOff);
    AddParty(11, "Bob", kPartyOff);
    Select({ann, parties().FindByDataId(11)});
    const char* disabled =
        "Dial/ Start/ Drop/ Hold/ Unhold/ Mute/ UnMute/ Record/ Stop/ DropAll/ RemoveAll-*";
    Check(
        "refresh", [](CDialout& p) { p.ApplyButtonRule(false); }, std::string(disabled) + " Remove*");
    Check(
        "click", [](CDialout& p) { p.ApplyButtonRule(true); }, std::string(disabled) + " Remove*");
    // A disabled call list (a start pending) shows Cancel Dial on the refresh.
    panel.Parties().EnableWindow(FALSE);
    Check(
        "refresh, list disabled", [](CDialout& p) { p.ApplyButtonRule(false); }, "Start- Dial- Cancel+*");
  });
}

TEST_F(PanelButtonsTest, ButtonSetsFollowTheActiveParties) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    const char* call_buttons_off = "Dial/ Start/ Drop/ Remove/ Hold/ Unhold/ Mute/ UnMute/ Record/ Stop/";
    // Nothing active, one row: Remove All enabled and disabled again, Drop All off.
    const int ann = AddParty(10, "Ann", kPartyOff);
    Check(
        "DisableCallButtons idle", [](CDialout& p) { p.DisableCallButtons(); },
        std::string(call_buttons_off) + " DropAll/ RemoveAll-/");
    Select({ann});
    AddParty(11, "Bob", kPartyOff);
    Check(
        "DisableCallButtons idle, selected, two rows", [](CDialout& p) { p.DisableCallButtons(); },
        std::string(call_buttons_off) + " Remove* DropAll/ RemoveAll-*");
    Check(
        "SetStartPendingButtons idle", [](CDialout& p) { p.SetStartPendingButtons(); },
        "Add/ Dial/ Start/ Drop/ Remove/ DropAll/ RemoveAll-/ Hold/ Unhold/ Mute/ UnMute/ Record/ Stop/");
    EXPECT_FALSE(panel.Parties().IsWindowEnabled());
    EXPECT_FALSE(panel.ModeratorRow().IsWindowEnabled());

    SetStatus(parties().FindByDataId(11), kPartyOn);
    Check(
        "DisableCallButtons active", [](CDialout& p) { p.DisableCallButtons(); },
        std::string(call_buttons_off) + " RemoveAll/ DropAll* Record* Stop*");
    Check(
        "SetStartPendingButtons active", [](CDialout& p) { p.SetStartPendingButtons(); },
        "Add/ Dial/ Start/ Drop/ Remove/ RemoveAll-/ Hold/ Unhold/ Mute/ UnMute/ Record/ Stop/ DropAll*");
    // Idle buttons: the lists and Add come back, then the refresh of the selection (Ann, OFF).
    Select({parties().FindByDataId(10)});
    panel.SetIdleButtons();
    EXPECT_TRUE(panel.Parties().IsWindowEnabled());
    EXPECT_TRUE(panel.ModeratorRow().IsWindowEnabled());
    EXPECT_EQ(Describe(Expect(Read(), "Add* Dial+* Start-/ Cancel- Remove* Drop/ Record* Stop* DropAll*")),
              Describe(Read()));
  });
}

TEST_F(PanelButtonsTest, WithNoPartyActiveTheButtonSetsEndARecording) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    SetConnectionState(kt::client::kStateLoggedIn);
    AddParty(10, "Ann", kPartyOff);
    panel.SetRecordingFlag(1);
    panel.ShowRecordOrStop(false);
    main.ShowRecordingState(1, 0);
    panel.DisableCallButtons();
    ASSERT_EQ(1u, session().calls.size());
    EXPECT_EQ("StopRecord", session().calls[0].op);
    EXPECT_FALSE(Enabled(IDC_RECORD));
    EXPECT_FALSE(Enabled(IDC_STOP_RECORD));

    panel.SetIdleButtons();
    EXPECT_FALSE(panel.IsRecording());
    EXPECT_TRUE(Visible(IDC_RECORD));
    EXPECT_FALSE(Visible(IDC_STOP_RECORD));
    EXPECT_FALSE(ui().IsVisible(main.m_hWnd, kt::client::IDC_RECORDING_ON));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_RECORDING_OFF));

    // With a party on, the recording goes on.
    SetStatus(parties().FindByDataId(10), kPartyOn);
    panel.SetRecordingFlag(1);
    panel.SetIdleButtons();
    EXPECT_TRUE(panel.IsRecording());
    EXPECT_TRUE(Enabled(IDC_RECORD));
  });
}
