// The main window's timers and after-call messages with the real conference
// panel: the moderator left alone ends the conference a minute later, the
// after-call entry reaches the party that went off, and the recording
// indicator blinks with the call clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_control_fixture.h"
#include "client/MainWindowMessages.h"

using namespace kt::console;
using namespace kt::client;

class PanelTimersTest : public CallControlTest {};

TEST_F(PanelTimersTest, TheModeratorAloneForAMinuteEndsTheConference) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    SetModeratorStatus(kPartyOn);
    AddParty(10, "Ann", kPartyOn);
    Requests();
    SetPartyStatus(10, kPartyOff);  // only the moderator is left
    EXPECT_TRUE(main.ModeratorOnlyTimerRunning());
    ui().Advance(59999);
    EXPECT_TRUE(Requests().empty());
    ui().Advance(1);
    EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
    EXPECT_FALSE(main.ModeratorOnlyTimerRunning());
    EXPECT_EQ(kPartyOff, panel.ModeratorRow().GetStatus(0));
  });
  // A party back on the line within the minute: the list stops the timer.
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    SetModeratorStatus(kPartyOn);
    AddParty(10, "Ann", kPartyOn);
    SetPartyStatus(10, kPartyOff);
    ui().Advance(30000);
    SetPartyStatus(10, kPartyOn);
    EXPECT_FALSE(main.ModeratorOnlyTimerRunning());
    Requests();
    ui().Advance(60000);
    EXPECT_TRUE(Requests().empty());
  });
}

TEST_F(PanelTimersTest, TheAfterCallEntryClearsTheRecMarkOfThePartyThatWentOff) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    main.m_settings.m_nDefaultContactMgr = 1;
    SetModeratorStatus(kPartyOn);
    for (const int id : {10, 20, 30}) {
      AddParty(id, "Party " + std::to_string(id), kPartyOn);
      parties().SetRecFlag(parties().FindByDataId(id), 1);
    }
    // The list re-sorts as Party 10 goes off: its row moves before the
    // message is handled.
    SetPartyStatus(10, kPartyOff);
    ui().RunUntilIdle();
    // No ACT! runs here, so no note is written; the REC marks show which party was handled.
    EXPECT_EQ(0, parties().GetRecFlag(parties().FindByDataId(10)));
    EXPECT_EQ(1, parties().GetRecFlag(parties().FindByDataId(20)));
    EXPECT_EQ(1, parties().GetRecFlag(parties().FindByDataId(30)));
    // A party removed before its message arrives: nothing written.
    SetPartyStatus(20, kPartyOff);
    parties().RemoveParty(20);
    ui().RunUntilIdle();
    EXPECT_TRUE(Wrote("No after-call entry: party 20 is no longer on the call list (WriteJournal())"));
    EXPECT_EQ(1, parties().GetRecFlag(parties().FindByDataId(30)));
  });
}

TEST_F(PanelTimersTest, WhileRecordingTheIndicatorChangesEveryTwoSeconds) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    panel.SetRecordingFlag(1);
    main.StartCallTimer();
    // The recording indicator shows throughout, its mark dimmed and lit in turn.
    std::vector<std::string> shown;
    for (int second = 1; second <= 6; ++second) {
      ui().Advance(1000);
      const bool on = ui().IsVisible(main.m_hWnd, IDC_RECORDING_ON);
      const bool off = ui().IsVisible(main.m_hWnd, IDC_RECORDING_OFF);
      shown.push_back(on && !off ? ui().Text(main.m_hWnd, IDC_RECORDING_ON) : "not recording");
    }
    const std::string lit = "\xE2\x97\x8F Recording", dimmed = "\xE2\x97\x8B Recording";
    EXPECT_EQ((std::vector<std::string>{dimmed, dimmed, lit, lit, dimmed, dimmed}), shown);
    main.StopCallTimer();
    panel.SetRecordingFlag(0);
  });
}
