// Cancel Dial, Drop, Drop All, the ends of a conference, hold and mute from
// the conference panel, on a scripted session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_control_fixture.h"
#include "kelmo/ProtocolTypes.h"

using namespace kt::console;
using namespace kt::client;

namespace {

// The box text expected when a refused hold or mute case shows a "Network Connection Problem" box;
// cases whose box field is nullptr expect no box at all.
constexpr char kRequestNotCompleted[] =
    "Your request could not be completed because there was an error connecting to the network.\n"
    "Please verify your Internet connection and try again.";

}  // namespace

class HangUpTest : public CallControlTest {
 protected:
  // The moderator and the parties 20, 21, 22 on the line (legs 2-4), Ann (10) idle.
  void Conference(CTessarovalDlg& main, CDialout& panel) {
    // LogIn runs first so the moderator status and the party rows below are set on a logged-in
    // panel.
    LogIn(main, panel);
    SetModeratorStatus(kPartyOn);
    AddParty(10, "Ann");
    for (int i = 0; i < 3; ++i) {
      // Each of the three parties goes straight to On; for i = 1 this adds data id 21 named "Party
      // 1".
      AddParty(20 + i, "Party " + std::to_string(i), kPartyOn);
      // Gives each party on the line its leg: 20 gets 2, 21 gets 3, 22 gets 4, which is why Drop
      // on party 21 sends 3 and Hold on party 20 sends 2.
      parties().SetCallId(parties().FindByDataId(20 + i), 2 + i);
    }
  }
  // The main window's on-hook control being visible is what these tests take as the call having
  // ended.
  bool OnHook() { return ui().IsVisible(main_->m_hWnd, IDC_ONHOOK); }
  // Checks the moderator row's first column and then every party, streaming the id so a failure
  // names the row; both status Off and call id 0 are required.
  void ExpectAllOff() {
    EXPECT_EQ(kPartyOff, panel().ModeratorRow().GetStatus(0));
    for (int id : {10, 20, 21, 22}) {
      EXPECT_EQ(kPartyOff, Status(id)) << id;
      EXPECT_EQ(0, CallId(id)) << id;
    }
  }
};

TEST_F(HangUpTest, CancelDialWhileTheCallBackRingsEndsTheConference) {
  // The session either accepts the end (0) or times out; the row checks below must hold for both
  // answers.
  for (const int answer : {0, KTMSGERR_TIMEOUT}) {
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      AddParty(10, "Ann");
      Pick(10);
      panel.OnStartbut();
      SetModeratorStatus(kPartyDialing);
      main.SetCallStatus("Off Hook");
      // Called once here so the comparison after Cancel sees only the requests Cancel itself
      // makes.
      Requests();
      Answer({answer});
      panel.OnCancelbut();
      EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
      EXPECT_TRUE(Wrote("EndSession() called... (OnCancelbut())"));
      // The moderator row goes Off even when the session's answer was a timeout.
      EXPECT_EQ(kPartyOff, panel.ModeratorRow().GetStatus(0));
      EXPECT_EQ(0, CallId(10));
      EXPECT_EQ(0u, panel.StartDialTimerId());
      // With answer 0 the on-hook control shows; with the timeout it does not, and the failure is
      // logged with retval=1 instead.
      EXPECT_EQ(answer == 0, OnHook());
      EXPECT_EQ(answer != 0, Wrote("EndConference() failed: retval=1"));
      // The idle buttons.
      EXPECT_TRUE(parties().IsWindowEnabled());
      // Whatever the answer, the list and Start are usable again for a new call.
      EXPECT_TRUE(Enabled(IDC_START));
    });
  }
}

// Cancel Dial on a ringing party takes only that party off, whatever the
// session answers: the moderator cancelled it.
TEST_F(HangUpTest, CancelDialWhileAPartyRingsDropsOnlyThatParty) {
  // One session answer per case with the log line it must produce.
  struct Case {
    int answer;
    const char* line;
  } cases[] = {
      {0, "RemoveParticipant(7) called... (OnCancelbut())"},
      {KTMSGERR_INVALIDID, "RemoveParty() failed: INVALIDID"},
      {KTMSGERR_TIMEOUT, "RemoveParty() failed: TIMEOUT"},
      {KTMSGERR_NOSESSION, "RemoveParty() failed: NOSESSION"},
      {KTMSGERR_CONNECTIONERR, "RemoveParty() failed: retval=16391"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      Conference(main, panel);
      SetPartyStatus(10, kPartyBusy);
      // Call id 7 is what RemoveParticipant must carry, set apart from the legs 2 to 4 of the
      // parties on the line.
      parties().SetCallId(parties().FindByDataId(10), 7);
      Pick(10);
      EXPECT_TRUE(Visible(IDC_CANCEL_DIAL));
      Answer({c.answer});
      ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
      ASSERT_EQ(1u, session().calls.size());
      EXPECT_EQ("RemoveParticipant", session().calls[0].op);
      EXPECT_EQ(std::vector<int>{7}, session().calls[0].numbers);
      EXPECT_TRUE(Wrote(c.line));
      EXPECT_EQ(kPartyOff, Status(10));
      EXPECT_EQ(0, CallId(10));
      // The three parties on the line keep their status: only Ann's leg was removed.
      for (int id : {20, 21, 22}) EXPECT_EQ(kPartyOn, Status(id));
      EXPECT_EQ(kPartyOn, panel.ModeratorRow().GetStatus(0));
      EXPECT_FALSE(Visible(IDC_CANCEL_DIAL));
    });
  }
}

TEST_F(HangUpTest, DropAsksTheSessionAndLeavesTheRowToTheNetwork) {
  struct Case {
    int answer;
    const char* line;
    // Only the connection error raises a box; the other failures are just logged.
    bool box;
  } cases[] = {
      {0, "RemoveParticipant(3) called... (OnDropbut())", false},
      {KTMSGERR_INVALIDID, "RemoveParty() failed: INVALIDID", false},
      {KTMSGERR_TIMEOUT, "RemoveParty() failed: TIMEOUT", false},
      {KTMSGERR_CONNECTIONERR, "RemoveParty() failed: IP Connecton Lost", true},
      {KTMSGERR_INPROGRESS, "RemoveParty() failed: retval=16385", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      Conference(main, panel);
      Pick(21);
      Answer({c.answer});
      if (c.box) {
        ui().script().ExpectBox("Network Connection Problem",
                                "That party cannot be dropped because there was an error connecting to the "
                                "network.\nPlease verify your Internet connection and try again.",
                                IDOK);
      }
      ASSERT_TRUE(ui().Click(panel_window(), IDC_DROP));
      // Party 21 is leg 3 by the Conference setup.
      EXPECT_EQ(std::vector<int>{3}, session().calls.at(0).numbers);
      EXPECT_TRUE(Wrote(c.line));
      // Drop never changes the row itself, even on success; the row is left for the network to
      // report.
      EXPECT_EQ(kPartyOn, Status(21));
      // After an accepted Drop the button is disabled; after any refusal it stays enabled so the
      // user can try again.
      EXPECT_EQ(c.answer != 0, Enabled(IDC_DROP));
    });
  }
  // Logged out, or a party that is not on the line: nothing is asked.
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Conference(main, panel);
    // Ann is idle, so Drop has nothing to remove.
    Pick(10);
    panel.OnDropbut();
    Pick(21);
    // Party 21 is on the line, but logged out Drop must still send nothing.
    SetConnectionState(kStateLoggedOut);
    panel.OnDropbut();
    EXPECT_TRUE(Requests().empty());
  });
}

TEST_F(HangUpTest, DropAllAsksThenEndsTheConferenceAndResetsEveryRow) {
  struct Case {
    int answer_box;
    int answer;
    bool ended;
  } cases[] = {{IDYES, 0, true}, {IDNO, 0, false}, {IDYES, KTMSGERR_TIMEOUT, false}};
  for (const Case& c : cases) {
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      Conference(main, panel);
      main.SetCallStatus("Off Hook");
      Pick(20);
      Answer({c.answer});
      ui().script().ExpectBox("End Call", "Are you sure you want to drop all parties and end this call?",
                              c.answer_box);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_DROP_ALL));
      // Only a Yes in the confirmation box reaches the session.
      EXPECT_EQ(c.answer_box == IDYES ? std::vector<std::string>{"EndSession"} : std::vector<std::string>{},
                Requests());
      if (c.ended) {
        // Every row off, though each change re-sorted the list under the loop.
        ExpectAllOff();
        EXPECT_TRUE(OnHook());
        EXPECT_FALSE(Enabled(IDC_RECORD));
      } else {
        EXPECT_EQ(4, parties().CountActive());
        // Party 20 keeps leg 2, showing the rows were not reset.
        EXPECT_EQ(2, CallId(20));
      }
      // The retval=1 failure line appears only for the timed-out answer.
      EXPECT_EQ(c.answer != 0, Wrote("EndConference() failed: retval=1"));
    });
  }
  // Logged out: the list is reset without a question.
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Conference(main, panel);
    SetConnectionState(kStateLoggedOut);
    // Called directly rather than clicked, since no confirmation box is scripted here.
    panel.OnDropallbut();
    EXPECT_TRUE(Requests().empty());
    ExpectAllOff();
    EXPECT_TRUE(parties().IsWindowEnabled());
  });
  // Cancel Dial while logged out runs the same reset.
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Conference(main, panel);
    Pick(21);
    SetConnectionState(kStateLoggedOut);
    // With no session, Cancel Dial on a party on the line takes the same reset path as Drop All.
    panel.OnCancelbut();
    EXPECT_TRUE(Requests().empty());
    ExpectAllOff();
  });
}

// After Drop All and the network's end of the conference, the buttons are
// those of a panel with no call: Start, never Dial, and no Drop, Mute or
// Hold for a party no longer on the line, whether a row is selected or not;
// the hint of a selected party names Start as well.
TEST_F(HangUpTest, ButtonsAfterTheConferenceEndsAreThoseOfNoCall) {
  for (const bool selected : {true, false}) {
    SCOPED_TRACE(selected ? "a party selected" : "nothing selected");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      Conference(main, panel);
      Pick(20);
      ASSERT_TRUE(Enabled(IDC_DROP));
      ASSERT_TRUE(Enabled(IDC_MUTE));
      if (!selected) {
        // Clears the selection of every row, so the later checks see a panel with nothing picked.
        for (int r = 0; r < parties().GetCount(); ++r) parties().SetItemState(r, 0, LVIS_SELECTED);
      }
      ui().script().ExpectBox("End Call", "", IDYES);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_DROP_ALL));
      // The network's report that the call ended, arriving after the accepted Drop All.
      Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0);
      ExpectAllOff();
      EXPECT_TRUE(Visible(IDC_START));
      EXPECT_FALSE(Visible(IDC_DIAL));
      // Start is shown in both cases but only enabled when there is a selected party to call.
      EXPECT_EQ(selected, Enabled(IDC_START));
      for (UINT id : {IDC_DROP, IDC_MUTE, IDC_HOLD, IDC_DROP_ALL, IDC_RECORD})
        EXPECT_FALSE(Enabled(id)) << id;
      // Remove follows the selection, unlike the call buttons, which stay disabled.
      EXPECT_EQ(selected, Enabled(IDC_REMOVE));
      if (selected) {
        EXPECT_EQ("Click Start to call the party", Hint());
      }
    });
  }
}

TEST_F(HangUpTest, EndIdleSessionTriesAgainWhenTheEndIsRefused) {
  for (const int answer : {0, KTMSGERR_TIMEOUT}) {
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      AddParty(10, "Ann");
      SetModeratorStatus(kPartyOn);
      Answer({answer});
      // Only the moderator is on the line, so the idle session is worth ending.
      panel.EndIdleSession();
      EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
      EXPECT_TRUE(Wrote("Calling EndConference()... (EndIdleSession())"));
      EXPECT_EQ(answer == 0 ? kPartyOff : kPartyOn, panel.ModeratorRow().GetStatus(0));
      // A refusal starts the main window's moderator-alone timer again.
      EXPECT_EQ(answer != 0, Wrote("EndConference() failed: retval=1"));
      EXPECT_EQ(answer != 0, main.ModeratorOnlyTimerRunning());
      // Nobody left on the line: nothing to end.
      panel.EndIdleSession();
      if (answer == 0) {
        EXPECT_TRUE(Requests().empty());
      }
    });
  }
}

TEST_F(HangUpTest, EndSessionEndsTheConferenceWhateverTheAnswer) {
  for (const int answer : {0, KTMSGERR_TIMEOUT}) {
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      Conference(main, panel);
      Answer({answer});
      // Unlike EndIdleSession, the rows are reset and the on-hook control shown even when the
      // session times out.
      panel.EndSession();
      EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
      EXPECT_TRUE(Wrote("EndSession() called due to idle status... (EndSession())"));
      ExpectAllOff();
      EXPECT_TRUE(OnHook());
    });
  }
  // Logged out: the log-in comes first.
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Conference(main, panel);
    SetConnectionState(kStateLoggedOut);
    panel.EndSession();
    EXPECT_TRUE(Requests().empty());
    // Logged out, EndSession queues one pending automatic dial instead of asking the session.
    EXPECT_EQ(1, main.m_nPendingAutoDial);
  });
}

// Hold, Unhold, Mute and UnMute in turn on a party on the line, the buttons
// following each step.
TEST_F(HangUpTest, HoldAndMuteSequence) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Conference(main, panel);
    Pick(20);
    // Each step goes through a click, so the button state after each step is checked as the user
    // would see it.
    ASSERT_TRUE(ui().Click(panel_window(), IDC_HOLD));
    EXPECT_EQ(kPartyHold, Status(20));
    EXPECT_TRUE(Visible(IDC_UNHOLD));
    EXPECT_FALSE(Enabled(IDC_MUTE));
    ASSERT_TRUE(ui().Click(panel_window(), IDC_UNHOLD));
    EXPECT_EQ(kPartyOn, Status(20));
    EXPECT_TRUE(Visible(IDC_HOLD));
    EXPECT_TRUE(Enabled(IDC_MUTE));
    ASSERT_TRUE(ui().Click(panel_window(), IDC_MUTE));
    EXPECT_EQ(kPartyMute, Status(20));
    EXPECT_TRUE(Visible(IDC_UNMUTE));
    EXPECT_FALSE(Enabled(IDC_HOLD));
    ASSERT_TRUE(ui().Click(panel_window(), IDC_UNMUTE));
    EXPECT_EQ(kPartyOn, Status(20));
    EXPECT_TRUE(Visible(IDC_MUTE));
    EXPECT_TRUE(Enabled(IDC_HOLD));
    std::vector<std::string> legs;
    for (const auto& call : session().calls)
      legs.push_back(call.op + " " + std::to_string(call.numbers.at(0)));
    // Unhold and UnMute both reach the session as ReconnectParticipant on leg 2.
    EXPECT_EQ((std::vector<std::string>{"HoldParticipant 2", "ReconnectParticipant 2", "MuteParticipant 2",
                                        "ReconnectParticipant 2"}),
              legs);
    EXPECT_TRUE(Wrote("HoldParticipant(2) called... (OnHoldbut())"));
    // The log names the hold call for Unhold too, and below the mute call for UnMute, although the
    // session saw ReconnectParticipant.
    EXPECT_TRUE(Wrote("HoldParticipant(2) called... (OnUnholdbut())"));
    EXPECT_TRUE(Wrote("MuteParticipant(2) called... (OnMutebut())"));
    EXPECT_TRUE(Wrote("MuteParticipant(2) called... (OnUnmutebut())"));
  });
}

// A refused hold or mute leaves the party and its button as they were.
TEST_F(HangUpTest, RefusedHoldAndMuteRestoreTheirButton) {
  struct Case {
    const char* name;
    int status;
    // A pointer to the handler, so each case presses its button directly without needing it to be
    // visible or enabled.
    void (CDialout::*press)();
    int answer;
    // Restoring means the same button still shows: for "hold on a held party" that is Unhold.
    UINT shown;  // the button shown afterwards
    const char* line;
    const char* box;
  } cases[] = {
      {"hold", kPartyOn, &CDialout::OnHoldbut, KTMSGERR_INVALIDID, IDC_HOLD, "HoldParty() failed: INVALIDID",
       nullptr},
      {"hold on a held party", kPartyHold, &CDialout::OnHoldbut, KTMSGERR_CONNECTIONERR, IDC_UNHOLD,
       "HoldParty() failed: IP Connecton Lost", kRequestNotCompleted},
      {"unhold", kPartyHold, &CDialout::OnUnholdbut, KTMSGERR_CONNECTIONERR, IDC_UNHOLD,
       "HoldParty() failed: retval=16391", nullptr},
      {"mute", kPartyOn, &CDialout::OnMutebut, KTMSGERR_CONNECTIONERR, IDC_MUTE,
       "MuteParty() failed: IP Connecton Lost", kRequestNotCompleted},
      {"mute timed out", kPartyOn, &CDialout::OnMutebut, KTMSGERR_TIMEOUT, IDC_MUTE,
       "MuteParty() failed: TIMEOUT", nullptr},
      {"unmute", kPartyMute, &CDialout::OnUnmutebut, KTMSGERR_NOSESSION, IDC_UNMUTE,
       "MuteParty() failed: NOSESSION", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      Conference(main, panel);
      SetPartyStatus(20, c.status);
      Pick(20);
      Answer({c.answer});
      if (c.box) ui().script().ExpectBox("Network Connection Problem", c.box, IDOK);
      (panel.*c.press)();
      EXPECT_EQ(1u, session().calls.size());
      EXPECT_TRUE(Wrote(c.line));
      // A refusal leaves the party in the status the case set.
      EXPECT_EQ(c.status, Status(20));
      EXPECT_TRUE(Visible(c.shown));
    });
  }
}

// Hold and mute ask nothing of a party that is not in the state they act on.
TEST_F(HangUpTest, HoldAndMuteOnAnIdlePartyOnlyDisableTheirButton) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Conference(main, panel);
    Pick(10);
    // Every handler is pressed on Ann, who is Off, so none of them applies.
    for (auto press :
         {&CDialout::OnHoldbut, &CDialout::OnUnholdbut, &CDialout::OnMutebut, &CDialout::OnUnmutebut}) {
      (panel.*press)();
    }
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(Enabled(IDC_HOLD));
    EXPECT_FALSE(Enabled(IDC_MUTE));
    // Ann's status is untouched and no request was made; the only effect is the disabled Hold and
    // Mute.
    EXPECT_EQ(kPartyOff, Status(10));
  });
}
