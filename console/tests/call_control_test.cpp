// Starting a conference and dialling parties from the conference panel, as
// a moderator does, on a scripted session that answers every result code.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "call_control_fixture.h"
#include "kelmo/ProtocolTypes.h"

using namespace kt::console;
using namespace kt::client;

namespace {

constexpr char kInvalidNumber[] = "The called phone number is invalid.";
constexpr char kCallRefused[] = "Your call could not be completed.\nPlease try your call again.";

}  // namespace

TEST_F(CallControlTest, StartCallsBackTheModeratorAndGivesUpWhenTheNetworkNeverReportsIt) {
  // Whether the row has changed (the network reported the dial) when the timer expires.
  for (const bool reported : {false, true}) {
    SCOPED_TRACE(reported ? "reported" : "never reported");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      AddParty(10, "Ann");
      Pick(10);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_START));

      ASSERT_EQ(1u, session().calls.size());
      const auto& start = session().calls[0];
      EXPECT_EQ("StartSession", start.op);
      const std::vector<std::optional<std::string>> texts{kModeratorNumber, std::nullopt,     "2125550100",
                                                          std::nullopt,     kModeratorNumber, ""};
      EXPECT_EQ(texts, start.texts);
      // Start pending: the call list and every call button wait for the call-back.
      EXPECT_EQ(1, CallId(10));
      EXPECT_NE(0u, panel.StartDialTimerId());
      EXPECT_FALSE(parties().IsWindowEnabled());
      for (UINT id : {IDC_START, IDC_DIAL, IDC_ADD, IDC_DROP_ALL}) EXPECT_FALSE(Enabled(id)) << id;
      // The party is copied to "Last Dialed" under a new DataId.
      ASSERT_EQ(1, LastDialedCount());
      const int copy = panel.Store().FindByDataId(panel.DataIdCounter());
      ASSERT_GE(copy, 0);
      EXPECT_EQ("Ann", panel.Store().Item(copy).name);
      EXPECT_EQ("2125550100", panel.Store().Item(copy).work1);
      EXPECT_NE(10, panel.DataIdCounter());

      if (reported) {
        SetPartyStatus(10, kPartyDialing);
      } else {
        ui().script().ExpectBox("Network Connection Problem", kCallNotCompleted, IDOK);
      }
      ui().Advance(kStartDialMs);
      EXPECT_EQ(0u, panel.StartDialTimerId());
      EXPECT_EQ(reported ? 1 : 0, CallId(10));
      EXPECT_EQ(!reported, Wrote("Dial request cancelled... (StartDialFailed())"));
      // The idle buttons either way.
      EXPECT_TRUE(parties().IsWindowEnabled());
      EXPECT_TRUE(Enabled(IDC_ADD));
    });
  }
}

// Ctrl+D reaches Start while its button is disabled: a second press before
// the network has reported the first start asks for no second conference
// (which the session would turn into a second call to the same party).
TEST_F(CallControlTest, StartPressedAgainWhileItsStartIsPendingSendsNothing) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    Pick(10);
    ASSERT_TRUE(ui().Click(panel_window(), IDC_START));
    EXPECT_EQ(std::vector<std::string>{"StartSession"}, Requests());
    panel.SetFocus();
    ASSERT_TRUE(ui().PressKey('D', {VK_CONTROL}));
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(1, CallId(10));
    EXPECT_EQ(1, LastDialedCount());
    EXPECT_NE(0u, panel.StartDialTimerId());
  });
}

// Each refusal of StartSession: its log line, what the row, a box and the
// hint tell the moderator, and Start back. The row never takes a dialling
// status, so the party can be dialled again at once.
TEST_F(CallControlTest, StartRefusedShowsWhyAndLeavesThePartyDiallable) {
  struct Case {
    int code;
    const char* line;
    PartyStatus status;
    const char* caption;  // null: no box
    const char* box;
    const char* hint;
  } cases[] = {
      {KTMSGERR_INVALIDPHONENUM, "StartSession() failed: INVALIDPHONENUM", kPartyOff, "Invalid Phone Number",
       kInvalidNumber, "Click Start to call the party"},
      {KTMSGERR_TIMEOUT, "StartSession() failed: TIMEOUT", kPartyTimedOut, nullptr, nullptr,
       "Please try your call again"},
      {KTMSGERR_NOSESSION, "StartSession() failed: retval=16389", kPartyOff, "Call Not Completed",
       kCallRefused, "Click Start to call the party"},
      {KTMSGERR_CONNECTIONERR, "StartSession() failed: IP Connecton Lost", kPartyOff,
       "Network Connection Problem",
       "Your call cannot be completed because there was an error connecting to the network.\n"
       "Please verify your Internet connection and try again.",
       "Click Start to call the party"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      AddParty(10, "Ann");
      Pick(10);
      Answer({c.code});
      const std::size_t boxes = ui().script().Boxes().size();
      if (c.caption) ui().script().ExpectBox(c.caption, c.box, IDOK);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_START));
      EXPECT_EQ(boxes + (c.caption ? 1 : 0), ui().script().Boxes().size());
      EXPECT_TRUE(Wrote(c.line));
      EXPECT_TRUE(Wrote("max_ports=0"));
      EXPECT_TRUE(Wrote("Calling StartSession(2125550000,,2125550100,,2125550000)"));
      EXPECT_EQ(c.status, Status(10));
      EXPECT_EQ(0, CallId(10));
      EXPECT_EQ(c.hint, Hint());
      EXPECT_TRUE(Enabled(IDC_START));
      EXPECT_TRUE(parties().IsWindowEnabled());
      EXPECT_EQ(0u, panel.StartDialTimerId());
      EXPECT_EQ(0, LastDialedCount());
      // Nothing is left dialling: the next try is sent.
      EXPECT_FALSE(parties().IsDialing());
      Requests();
      int pending = 1;
      panel.DialSelectedParty(&pending);
      EXPECT_EQ(std::vector<std::string>{"StartSession"}, Requests());
    });
  }
}

// A conference already runs: the party is added to it instead, whether the
// session client's own fallback or the panel's adds it.
TEST_F(CallControlTest, StartIntoARunningConferenceAddsTheParty) {
  struct Case {
    std::vector<int> answers;
    std::vector<std::string> requests;
    int leg;  // 0: refused
  } cases[] = {
      {{KTMSGERR_INPROGRESS, 0}, {"StartSession", "AddParticipant"}, 7},
      {{KTMSGERR_INPROGRESS, KTMSGERR_INPROGRESS, 0},
       {"StartSession", "AddParticipant", "AddParticipant"},
       7},
      {{KTMSGERR_INPROGRESS, KTMSGERR_INPROGRESS, KTMSGERR_TIMEOUT},
       {"StartSession", "AddParticipant", "AddParticipant"},
       0},
  };
  for (const Case& c : cases) {
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      AddParty(10, "Ann");
      Pick(10);
      session().results.assign(c.answers.begin(), c.answers.end());
      panel.OnStartbut();
      EXPECT_EQ(c.requests, Requests());
      EXPECT_EQ(c.leg, CallId(10));
      EXPECT_EQ(0u, panel.StartDialTimerId());  // no call-back is pending
      EXPECT_EQ(c.leg ? 1 : 0, LastDialedCount());
      EXPECT_EQ(c.leg == 0, Enabled(IDC_START));
      EXPECT_EQ(c.leg != 0, Wrote("AddParticipant() succeeded"));
      if (c.leg == 0) {
        EXPECT_TRUE(Wrote("AddParticipant() failed: TIMEOUT"));
      }
    });
  }
}

TEST_F(CallControlTest, StartStopsBeforeAnyRequestWhenItCannotDial) {
  // Logged out: the log-in comes first and the dial waits for it.
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    Pick(10);
    SetConnectionState(kStateLoggedOut);
    panel.OnStartbut();
    EXPECT_EQ(1, main.m_nPendingAutoDial);
    EXPECT_TRUE(Requests().empty());
  });
  // The moderator's set-up is not complete.
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    Pick(10);
    CopyField(main.m_moderator.name, "(Enter Your Name)");
    EXPECT_TRUE(IsModeratorSetupIncomplete());
    panel.OnStartbut();
    EXPECT_TRUE(Requests().empty());
  });
  // The party's number is not valid: one box, no request, Start back.
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    GroupItem item;
    item.data_id = 11;
    item.name = "Bad";
    item.company = "Co";
    item.groups = kGroupDialPad;
    item.work1 = "12";
    item.def = item.work1;
    panel.Store().AddParty(item);
    parties().AddParty("Bad", "12", "", "Co", 11, nullptr);
    Pick(11);
    ui().script().ExpectBox("Invalid Phone Number", "", IDOK);
    panel.OnStartbut();
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(Enabled(IDC_START));
    EXPECT_EQ(kPartyOff, Status(11));
  });
}

TEST_F(CallControlTest, IsModeratorSetupIncompleteFollowsNameNumberAndFlag) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    EXPECT_FALSE(IsModeratorSetupIncomplete());
    CopyField(main.m_moderator.name, "* (Your Name) *");
    EXPECT_TRUE(IsModeratorSetupIncomplete());
    CopyField(main.m_moderator.name, "Mod");
    CopyField(main.m_moderator.number, "555");
    EXPECT_TRUE(IsModeratorSetupIncomplete());
    CopyField(main.m_moderator.number, kModeratorNumber);
    main.m_bSetupRequired = 1;
    EXPECT_TRUE(IsModeratorSetupIncomplete());
  });
}

// Dial with the account's party limit: the moderator row counts.
TEST_F(CallControlTest, DialKeepsToThePartyLimit) {
  struct Case {
    int limit;
    int others_on;  // parties ON besides the moderator
    bool placed;
  } cases[] = {{2, 1, true}, {2, 2, false}, {0, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", " << c.others_on << " on");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      main.m_nMaxPorts = c.limit;
      SetModeratorStatus(kPartyOn);
      for (int i = 0; i < c.others_on; ++i) AddParty(20 + i, "On " + std::to_string(i), kPartyOn);
      AddParty(10, "Ann");
      Pick(10);
      if (!c.placed) {
        ui().script().ExpectBox(
            "Conference Participant Limit Reached",
            "Account restrictions prevent you from conferencing more than 2 parties at a "
            "time.\n\n You must drop at least one party before dialing the selected contact.",
            IDOK);
      }
      session().assignedLeg = 4;
      ASSERT_TRUE(ui().Click(panel_window(), IDC_DIAL));
      EXPECT_EQ(c.placed ? std::vector<std::string>{"AddParticipant"} : std::vector<std::string>{},
                Requests());
      EXPECT_EQ(c.placed ? 4 : 0, CallId(10));
      EXPECT_EQ(c.placed ? 1 : 0, LastDialedCount());
    });
  }
}

// Each answer to AddParticipant, and the start that NOSESSION leads to: the
// row's leg, what a refusal shows (status, box, hint) and Dial back.
TEST_F(CallControlTest, DialAnswers) {
  struct Case {
    std::vector<int> answers;
    int leg;  // the row's call id afterwards; 0: refused, Dial back
    const char* line;
    PartyStatus status;
    const char* caption;  // null: no box
    const char* box;
  } cases[] = {
      {{0}, 4, "Calling AddParty(2125550100,,&callId,2125550000,,2125550000)", kPartyOff, nullptr, nullptr},
      {{KTMSGERR_NOSESSION, 0}, 1, "StartSession() succeeded", kPartyOff, nullptr, nullptr},
      {{KTMSGERR_NOSESSION, KTMSGERR_TIMEOUT},
       0,
       "StartSession() failed: TIMEOUT",
       kPartyTimedOut,
       nullptr,
       nullptr},
      {{KTMSGERR_NOSESSION, KTMSGERR_INVALIDPHONENUM},
       0,
       "StartSession() failed: INVALIDPHONENUM",
       kPartyOff,
       "Invalid Phone Number",
       kInvalidNumber},
      {{KTMSGERR_NOSESSION, KTMSGERR_INVALIDID},
       0,
       "StartSession() failed: retval=16386",
       kPartyOff,
       "Call Not Completed",
       kCallRefused},
      {{KTMSGERR_TIMEOUT}, 0, "AddParticipant() failed: TIMEOUT", kPartyTimedOut, nullptr, nullptr},
      {{KTMSGERR_INVALIDPHONENUM, KTMSGERR_INVALIDPHONENUM},
       0,
       "AddParticipant() failed: INVALIDPHONENUM",
       kPartyOff,
       "Invalid Phone Number",
       kInvalidNumber},
      // Every leg of the conference in use.
      {{KTMSGERR_INVALIDID},
       0,
       "AddParticipant() failed: retval=16386",
       kPartyOff,
       "Call Not Completed",
       kCallRefused},
      {{KTMSGERR_CONNECTIONERR},
       0,
       "AddParticipant() failed: IP Connecton Lost",
       kPartyOff,
       "Network Connection Problem",
       kCallNotCompleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      SetModeratorStatus(kPartyOn);
      AddParty(20, "Bob", kPartyOn);
      AddParty(10, "Ann");
      Pick(10);
      session().results.assign(c.answers.begin(), c.answers.end());
      session().assignedLeg = 4;
      const std::size_t boxes = ui().script().Boxes().size();
      if (c.caption) ui().script().ExpectBox(c.caption, c.box, IDOK);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_DIAL));
      EXPECT_EQ(boxes + (c.caption ? 1 : 0), ui().script().Boxes().size());
      EXPECT_TRUE(Wrote(c.line));
      EXPECT_EQ(c.leg, CallId(10));
      EXPECT_EQ(c.status, Status(10));  // the network reports a dial, never the request
      EXPECT_FALSE(parties().IsDialing());
      EXPECT_EQ(c.leg == 0, Enabled(IDC_DIAL));
      EXPECT_EQ(c.leg ? 1 : 0, LastDialedCount());
      if (c.leg == 0) {
        EXPECT_EQ(c.status == kPartyTimedOut ? "Please try your call again" : "Click Dial to call the party",
                  Hint());
      }
    });
  }
}

// Dial and then Ctrl+D before the network has reported the dial (the row
// is still off, with its leg): the party is not called a second time.
TEST_F(CallControlTest, DialPressedAgainBeforeTheNetworkReportsItSendsNothing) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    SetModeratorStatus(kPartyOn);
    AddParty(20, "Bob", kPartyOn);
    AddParty(10, "Ann");
    Pick(10);
    session().assignedLeg = 4;
    ASSERT_TRUE(ui().Click(panel_window(), IDC_DIAL));
    EXPECT_EQ(std::vector<std::string>{"AddParticipant"}, Requests());
    panel.SetFocus();
    ASSERT_TRUE(ui().PressKey('D', {VK_CONTROL}));
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(4, CallId(10));
    EXPECT_EQ(1, LastDialedCount());
  });
}

TEST_F(CallControlTest, DialNoSessionStartsTheConferenceWithTheSameValues) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    parties().SetSource(parties().FindByDataId(10), "a,b");
    Pick(10);
    Answer({KTMSGERR_NOSESSION, 0});
    panel.OnDialbut();
    ASSERT_EQ(2u, session().calls.size());
    EXPECT_EQ("StartSession", session().calls[1].op);
    // Each request escapes the row's note afresh.
    EXPECT_EQ(session().calls[0].texts.back(), session().calls[1].texts.back());
    EXPECT_EQ(1, CallId(10));
    std::string note;
    parties().GetSource(parties().FindByDataId(10), note);
    EXPECT_EQ("", note);
    EXPECT_TRUE(Wrote("AddParty() failed: NOSESSION / Calling StartConference() instead"));
    EXPECT_TRUE(Wrote("StartSession(2125550000,,2125550100,,2125550000) called... (OnDialbut())"));
  });
}

// The dial the main window asks for after a log-in or a companion's request.
TEST_F(CallControlTest, DialSelectedPartyDialsOnlyAnIdleSelectedParty) {
  struct Case {
    const char* name;
    int state;
    bool completing;
    bool select;
    int status;
    int call_id;
    int other;  // another party's status
    bool flag_cleared;
    const char* request;  // null: none
  } cases[] = {
      {"idle, none active", kStateLoggedIn, false, true, kPartyOff, 0, kPartyOff, true, "StartSession"},
      {"idle, one active", kStateLoggedIn, false, true, kPartyOff, 0, kPartyOn, true, "AddParticipant"},
      {"log-in completing", kStateLoggedIn, true, true, kPartyOff, 0, kPartyOff, false, nullptr},
      {"not logged in", kStateAuthenticated, false, true, kPartyOff, 0, kPartyOff, false, nullptr},
      {"another dialling", kStateLoggedIn, false, true, kPartyOff, 0, kPartyDialing, true, nullptr},
      {"none selected", kStateLoggedIn, false, false, kPartyOff, 0, kPartyOff, true, nullptr},
      {"selected active", kStateLoggedIn, false, true, kPartyHold, 0, kPartyOff, true, nullptr},
      {"leg pending", kStateLoggedIn, false, true, kPartyOff, 3, kPartyOff, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      AddParty(20, "Bob", c.other);
      AddParty(10, "Ann", c.status);
      parties().SetCallId(parties().FindByDataId(10), c.call_id);
      if (c.select) Pick(10);
      SetConnectionState(c.state);
      main.m_bLoginCompleting = c.completing ? 1 : 0;
      int pending = 1;
      panel.DialSelectedParty(&pending);
      EXPECT_EQ(c.flag_cleared ? 0 : 1, pending);
      const auto requests = Requests();
      if (c.request) {
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(c.request, requests[0]);
      } else {
        EXPECT_TRUE(requests.empty());
      }
    });
  }
}
