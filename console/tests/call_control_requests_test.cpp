// Dials that wait for the network: dial links that arrive while a start waits
// for its first report, and a dial into a running conference that the network
// never reports. The requests come as WM_COPYDATA records to the real main
// window, the reports as the session client posts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_control_fixture.h"
#include "client/Validation.h"
#include "kelmo/ProtocolTypes.h"
#include "ui/headless_interaction.h"

using namespace kt::console;
using namespace kt::client;

class CallControlRequestsTest : public CallControlTest {
 protected:
  int IdOf(const char* name) { return parties().GetDataId(parties().FindParty(name, "")); }
  // A running conference (the moderator and Bob, DataId 20, on) into which
  // Ann (DataId 10) is dialled and given leg `leg`.
  void DialAnnIntoAConference(CTessarovalDlg& main, CDialout& panel, int leg) {
    LogIn(main, panel);
    SetModeratorStatus(kPartyOn);
    AddParty(20, "Bob", kPartyOn);
    AddParty(10, "Ann");
    Pick(10);
    session().assignedLeg = leg;
    ASSERT_TRUE(ui().Click(panel_window(), IDC_DIAL));
    ASSERT_EQ(leg, CallId(10));
  }
  // A running conference (the moderator and Bob, DataId 20, on) in which Ann
  // (DataId 10, leg 4) is dialling and selected.
  void AnnDiallingInAConference(CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    SetModeratorStatus(kPartyOn);
    AddParty(20, "Bob", kPartyOn);
    AddParty(10, "Ann", kPartyDialing);
    parties().SetCallId(parties().FindByDataId(10), 4);
    Pick(10);
  }
};

// Three dial links sent at once: the first starts the conference; the two
// that arrive while that start waits for its first report start nothing.
// They are dialled into the conference once it is up (the moderator on the
// line), one at a time.
TEST_F(CallControlRequestsTest, DialLinksWhileAStartWaitsAreDialledOnceItsConferenceIsUp) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    for (const char* number : {"2125550101", "2125550102", "2125550103"}) {
      EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, number));
    }
    ui().RunUntilIdle();
    ASSERT_EQ(3, parties().GetCount());
    EXPECT_EQ(std::vector<std::string>{"StartSession"}, Requests());
    EXPECT_EQ(1, CallId(IdOf("212-555-0101")));
    EXPECT_NE(0u, panel.StartDialTimerId()) << "the start still waits for its report";
    EXPECT_EQ(main.m_nPendingAutoDial, 0);

    const std::size_t boxes = ui().script().Boxes().size();
    // The moderator's call-back rings: still nothing dialled.
    Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 0);
    EXPECT_TRUE(Requests().empty());
    // The moderator answers: the conference is up; the start's own party
    // is still being dialled.
    Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
    EXPECT_TRUE(Requests().empty());
    // One party at a time: each held party once the one before it is on.
    int leg = 1;
    for (const char* name : {"212-555-0102", "212-555-0103"}) {
      SCOPED_TRACE(name);
      Deliver(KTSTATUS_DIALING, KTSTATUS_OK, leg);
      EXPECT_TRUE(Requests().empty());
      session().assignedLeg = leg + 1;
      Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, leg);
      EXPECT_EQ(std::vector<std::string>{"AddParticipant"}, Requests());
      EXPECT_EQ(++leg, CallId(IdOf(name)));
    }
    EXPECT_EQ(1, CallId(IdOf("212-555-0101")));
    // Nothing further is held, and nothing was dropped.
    Deliver(KTSTATUS_DIALING, KTSTATUS_OK, leg);
    Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, leg);
    EXPECT_TRUE(Requests().empty());
    ui().Advance(kLateStartMs);
    EXPECT_EQ(boxes, ui().script().Boxes().size());
  });
}

// Dial links held for a start that does not come up: a start never reported
// (given up, its late answer is ended at the service), a start the service
// refuses, a conference that ends before they go, a start the moderator
// cancels. Each time the person is told which parties were not called, once,
// and no network warning blames a refusal on the network.
TEST_F(CallControlRequestsTest, DialsHeldForAConferenceThatDoesNotComeUpAreNamedWhenDropped) {
  enum class End { kNeverReported, kRefused, kEnded, kCancelled };
  const struct {
    const char* name;
    End end;
    const char* text;
  } cases[] = {
      {"never reported", End::kNeverReported, "The conference did not start"},
      {"refused", End::kRefused, "The conference did not start"},
      {"ended", End::kEnded, "The conference has ended"},
      {"cancelled", End::kCancelled, "The call was cancelled"},
  };
  std::vector<std::string> refusals;
  parts_.problems = [&](CTessarovalDlg&, const char* text) { refusals.push_back(text); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      for (const char* number : {"2125550101", "2125550102", "2125550103"}) {
        EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, number));
      }
      ui().RunUntilIdle();
      ASSERT_EQ(std::vector<std::string>{"StartSession"}, Requests());
      const std::size_t boxes = ui().script().Boxes().size();
      const std::string dropped = std::string(c.text) +
                                  ", so these parties were not called:\n\n212-555-0102\n212-555-0103\n\n"
                                  "Please try your call again.";
      ui().script().ExpectBox("Call Not Completed", dropped.c_str(), IDOK);
      std::size_t more_boxes = 1;
      switch (c.end) {
        case End::kNeverReported:
          ui().script().ExpectBox("Network Connection Problem", kCallNotCompleted, IDOK);
          ui().Advance(kStartDialMs);
          more_boxes = 2;
          break;
        case End::kRefused:
          Deliver(KTSTATUS_CALLBACKREJECTED, KTSTATUS_MSGACK, 0);
          EXPECT_EQ(1u, refusals.size()) << "the refusal is shown";
          EXPECT_EQ(0u, panel.StartDialTimerId());
          EXPECT_EQ(0, CallId(IdOf("212-555-0101"))) << "the refused start's party can be dialled again";
          ui().Advance(kStartDialMs);
          break;
        case End::kEnded:
          Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 0);
          Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0);
          break;
        case End::kCancelled:
          Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 0);
          ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
          break;
      }
      ASSERT_EQ(boxes + more_boxes, ui().script().Boxes().size());
      Requests();
      // Nothing is held any more: a conference that comes up dials only its
      // own party (the given-up start's is ended at once).
      SetModeratorStatus(kPartyOn);
      Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
      ui().Advance(kLateStartMs);
      EXPECT_EQ(
          c.end == End::kNeverReported ? std::vector<std::string>{"EndSession"} : std::vector<std::string>{},
          Requests());
      EXPECT_EQ(boxes + more_boxes, ui().script().Boxes().size());
    });
  }
}

// Many held dials dropped at once: the box names the first ten parties and
// counts the rest.
TEST_F(CallControlRequestsTest, ABoxOfDroppedDialsNamesTenPartiesAndCountsTheRest) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    LogIn(main, panel());
    std::string names;
    for (int i = 10; i <= 22; ++i) {
      const std::string number = "21255501" + std::to_string(i);
      EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, number.c_str()));
      if (i > 10 && i <= 20) names += "212-555-01" + std::to_string(i) + "\n";
    }
    ui().RunUntilIdle();
    ASSERT_EQ(std::vector<std::string>{"StartSession"}, Requests());
    ui().script().ExpectBox("Call Not Completed",
                            "The conference did not start, so these parties were not called:\n\n" + names +
                                "and 2 more\n\nPlease try your call again.",
                            IDOK);
    Deliver(KTSTATUS_CALLBACKREJECTED, KTSTATUS_MSGACK, 0);
    EXPECT_TRUE(Wrote("12 held dial(s) dropped: the conference did not start (DialHeldParties())"));
  });
}

// The moderator's call-back line is busy (the start's answer): Cancel Dial
// stands for it, no network warning follows, and Cancel Dial ends the start;
// the dial held for it is named as not made, and the start's party can be
// dialled again.
TEST_F(CallControlRequestsTest, ABusyCallBackLineShowsCancelDialWhichEndsTheStart) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    for (const char* number : {"2125550101", "2125550102"}) {
      EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, number));
    }
    ui().RunUntilIdle();
    ASSERT_EQ(std::vector<std::string>{"StartSession"}, Requests());
    Deliver(KTSTATUS_BUSY, KTSTATUS_MSGACK, 0);
    EXPECT_EQ(kPartyBusy, panel.ModeratorRow().GetStatus(0));
    EXPECT_EQ(0u, panel.StartDialTimerId());
    EXPECT_TRUE(Visible(IDC_CANCEL_DIAL));
    EXPECT_TRUE(Enabled(IDC_CANCEL_DIAL));
    const std::size_t boxes = ui().script().Boxes().size();
    ui().Advance(kStartDialMs);
    EXPECT_EQ(boxes, ui().script().Boxes().size()) << "no network warning";
    EXPECT_TRUE(Requests().empty());

    ui().script().ExpectBox("Call Not Completed",
                            "The call was cancelled, so these parties were not called:\n\n212-555-0102\n\n"
                            "Please try your call again.",
                            IDOK);
    ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
    EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
    EXPECT_EQ(kPartyOff, panel.ModeratorRow().GetStatus(0));
    EXPECT_EQ(0, CallId(IdOf("212-555-0101")));
    EXPECT_EQ(boxes + 1, ui().script().Boxes().size());
  });
}

// A dial's answer that refuses it (result -1) ends that dial: the refusal is
// shown as the system words it, no network warning follows, and the next held
// dial goes at once. A busy answer (result 17) leaves a dial that can be
// cancelled: Cancel Dial stands for it (for a dial pressed as for a held one),
// and cancelling it lets the next held dial go.
TEST_F(CallControlRequestsTest, ARefusedDialMovesOnAndABusyAnswerShowsCancelDial) {
  std::vector<std::string> refusals;
  parts_.problems = [&](CTessarovalDlg&, const char* text) { refusals.push_back(text); };
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "busy");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      DialAnnIntoAConference(main, panel, 4);
      for (const char* number : {"2125550101", "2125550102"}) {
        EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, number));
      }
      ui().RunUntilIdle();
      EXPECT_EQ(std::vector<std::string>{"AddParticipant"}, Requests());
      const std::size_t boxes = ui().script().Boxes().size();
      session().assignedLeg = 5;
      if (refused) {
        Deliver(KTSTATUS_CALLBACKREJECTED, KTSTATUS_MSGACK, 4);
        ASSERT_EQ(1u, refusals.size());
        EXPECT_TRUE(refusals[0].starts_with("Your account is not authorized to make calls from"))
            << refusals[0];
        EXPECT_EQ(std::vector<std::string>{"AddParticipant"}, Requests()) << "the next held dial goes";
        EXPECT_EQ(0, CallId(10));
        EXPECT_EQ(kPartyOff, Status(10));
        EXPECT_EQ(5, CallId(IdOf("212-555-0101")));
      } else {
        Deliver(KTSTATUS_BUSY, KTSTATUS_MSGACK, 4);
        EXPECT_EQ(kPartyBusy, Status(10));
        EXPECT_TRUE(Visible(IDC_CANCEL_DIAL));
        EXPECT_TRUE(Enabled(IDC_CANCEL_DIAL));
        EXPECT_FALSE(Visible(IDC_DIAL));
        EXPECT_FALSE(Visible(IDC_START));
        EXPECT_EQ("Click Cancel Dial to cancel this call", Hint());
        EXPECT_TRUE(Requests().empty()) << "one dial at a time";
      }
      // No network warning for a dial the service answered.
      Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 5);
      ui().Advance(kStartDialMs);
      EXPECT_EQ(boxes, ui().script().Boxes().size());
      if (refused) return;
      ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
      EXPECT_EQ((std::vector<std::string>{"RemoveParticipant", "AddParticipant"}), Requests());
      EXPECT_EQ(5, CallId(IdOf("212-555-0101")));
    });
  }
}

// Dial links sent at once, some of them after the start's first report
// (the moderator's call-back rings): those start nothing and are not lost.
// Every party is dialled, in the order the links came, once the conference
// is up, one at a time (each once the one before it is on); one conference.
TEST_F(CallControlRequestsTest, DialLinksWhileAPartyDialsAreDialledOnceNoneIs) {
  for (const int links : {3, 5}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      std::vector<std::string> numbers;
      for (int i = 1; i <= links; ++i) numbers.push_back("212555010" + std::to_string(i));
      EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, numbers[0].c_str()));
      EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, numbers[1].c_str()));
      ui().RunUntilIdle();
      Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 0);
      ASSERT_EQ(0u, panel.StartDialTimerId()) << "the start has its first report";
      for (int i = 2; i < links; ++i) EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, numbers[i].c_str()));
      ui().RunUntilIdle();
      ASSERT_EQ(links, parties().GetCount());
      EXPECT_EQ(std::vector<std::string>{"StartSession"}, Requests());

      Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
      EXPECT_TRUE(Requests().empty()) << "the start's own party is still being dialled";
      for (int i = 1; i < links; ++i) {
        SCOPED_TRACE(numbers[i]);
        session().assignedLeg = i + 1;
        Deliver(KTSTATUS_DIALING, KTSTATUS_OK, i);
        Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, i);
        const std::vector<kt::client::testing::SessionCall> calls = session().calls;
        ASSERT_EQ(std::vector<std::string>{"AddParticipant"}, Requests());
        EXPECT_EQ(numbers[i], calls[0].texts[0].value_or("")) << "in the order the links came";
        std::string name = numbers[i];
        FormatPhoneNumber(name);
        EXPECT_EQ(i + 1, CallId(IdOf(name.c_str())));
      }
      Deliver(KTSTATUS_DIALING, KTSTATUS_OK, links);
      Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, links);
      EXPECT_TRUE(Requests().empty()) << "nothing further is held";
    });
  }
}

// A dial link while a party of a running conference is dialling is held
// behind it: cancelling that dial lets the held party be dialled.
TEST_F(CallControlRequestsTest, ADialLinkHeldBehindACancelledDialIsDialled) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    AnnDiallingInAConference(main, panel);
    EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, "2125550109"));
    ui().RunUntilIdle();
    EXPECT_TRUE(Requests().empty());
    ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
    EXPECT_EQ((std::vector<std::string>{"RemoveParticipant", "AddParticipant"}), Requests());
    EXPECT_NE(0, CallId(IdOf("212-555-0109")));
    EXPECT_EQ(0, CallId(10));
  });
}

// Held dials go out one at a time: Cancel Dial ends the one dialling and the
// next held party is dialled (and selected, so that Cancel Dial acts on it);
// a dial that the network never reports holds the next back until it is
// given up.
TEST_F(CallControlRequestsTest, HeldDialsGoOutOneAtATimeAndCancelDialMovesOnToTheNext) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    AnnDiallingInAConference(main, panel);
    for (const char* number : {"2125550101", "2125550102", "2125550103"}) {
      EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, number));
    }
    ui().RunUntilIdle();
    EXPECT_TRUE(Requests().empty());

    session().assignedLeg = 5;
    ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
    EXPECT_EQ((std::vector<std::string>{"RemoveParticipant", "AddParticipant"}), Requests());
    EXPECT_EQ(5, CallId(IdOf("212-555-0101")));
    EXPECT_EQ(0, CallId(IdOf("212-555-0102")));
    Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 5);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(IdOf("212-555-0101"), parties().GetDataId(parties().GetSelectedRow()));

    session().assignedLeg = 6;
    ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
    const std::vector<kt::client::testing::SessionCall> calls = session().calls;
    EXPECT_EQ((std::vector<std::string>{"RemoveParticipant", "AddParticipant"}), Requests());
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(std::vector<int>{5}, calls[0].numbers) << "the dial of the selected party is cancelled";
    EXPECT_EQ(0, CallId(IdOf("212-555-0101")));
    EXPECT_EQ(6, CallId(IdOf("212-555-0102")));

    // Never reported: the last held party waits until the dial is given up.
    ui().Advance(kStartDialMs - 1);
    EXPECT_TRUE(Requests().empty());
    ui().script().ExpectBox("Network Connection Problem", kCallNotCompleted, IDOK);
    ui().Advance(1);
    EXPECT_EQ(std::vector<std::string>{"AddParticipant"}, Requests());
    EXPECT_NE(0, CallId(IdOf("212-555-0103")));
  });
}

// A dial into a running conference that the network never reports (a
// service that lost the conference ignores it) is given up after the same
// five seconds as a start: its leg goes, the moderator is told, and the party
// can be dialled again. A dial reported in time keeps its leg.
TEST_F(CallControlRequestsTest, ADialTheNetworkNeverReportsIsGivenUp) {
  for (const bool reported : {false, true}) {
    SCOPED_TRACE(reported ? "reported" : "never reported");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      DialAnnIntoAConference(main, panel, 4);
      EXPECT_NE(0u, panel.DialReportTimerId());
      const std::size_t boxes = ui().script().Boxes().size();
      if (reported) Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 4);
      ui().Advance(kStartDialMs - 1);
      EXPECT_EQ(4, CallId(10));
      if (!reported) ui().script().ExpectBox("Network Connection Problem", kCallNotCompleted, IDOK);
      ui().Advance(1);
      EXPECT_EQ(0u, panel.DialReportTimerId());
      EXPECT_EQ(boxes + (reported ? 0 : 1), ui().script().Boxes().size());
      EXPECT_EQ(reported ? 4 : 0, CallId(10));
      EXPECT_EQ(reported ? kPartyDialing : kPartyOff, Status(10));
      EXPECT_EQ(!reported, Wrote("Dial request cancelled... (OnTimer())"));
      if (reported) return;
      Requests();
      Pick(10);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_DIAL));
      EXPECT_EQ(std::vector<std::string>{"AddParticipant"}, Requests());
    });
  }
}

// A dial given up unreported that the service carries out after all: its
// late report joins the leg back to the party's row while that row is still
// idle; a party dialled again since, or gone from the list, has the late leg
// dropped at the service instead; a leg whose end comes first is forgotten.
// No report is ever dropped with a leg left on the call.
TEST_F(CallControlRequestsTest, AGivenUpDialReportedLateRejoinsItsRowOrIsDropped) {
  enum class Since { kNothing, kDialledAgain, kRemoved, kLegEnded };
  struct Case {
    const char* name;
    Since since;
    int leg;                            // Ann's leg after the late reports (her row stays)
    int status;                         // Ann's status after them
    std::vector<std::string> requests;  // RemoveParticipant: of the late leg
  } cases[] = {
      {"row still idle", Since::kNothing, 4, kPartyOn, {}},
      {"dialled again", Since::kDialledAgain, 5, kPartyOff, {"RemoveParticipant"}},
      {"removed from the list", Since::kRemoved, 0, kPartyOff, {"RemoveParticipant"}},
      {"the leg ended first", Since::kLegEnded, 0, kPartyOff, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      DialAnnIntoAConference(main, panel, 4);
      ui().script().ExpectBox("Network Connection Problem", kCallNotCompleted, IDOK);
      ui().Advance(kStartDialMs);
      ASSERT_EQ(0, CallId(10));
      Requests();
      switch (c.since) {
        case Since::kNothing:
          break;
        case Since::kDialledAgain:
          session().assignedLeg = 5;
          Pick(10);
          ASSERT_TRUE(ui().Click(panel_window(), IDC_DIAL));
          ASSERT_EQ(std::vector<std::string>{"AddParticipant"}, Requests());
          break;
        case Since::kRemoved:
          parties().RemoveParty(10);
          break;
        case Since::kLegEnded:
          Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_LEGDROPPED, 4);
          break;
      }
      Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 4);
      Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 4);
      const std::vector<kt::client::testing::SessionCall> calls = session().calls;
      EXPECT_EQ(c.requests, Requests());
      if (!calls.empty()) {
        EXPECT_EQ(std::vector<int>{4}, calls[0].numbers);
      }
      if (c.since != Since::kRemoved) {
        EXPECT_EQ(c.leg, CallId(10));
        EXPECT_EQ(c.status, Status(10));
      } else {
        EXPECT_EQ(-1, parties().FindByDataId(10));
      }
      // The leg is settled once: a further report of it changes nothing.
      Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_LEGDROPPED, 4);
      EXPECT_TRUE(Requests().empty());
    });
  }
}

// The late report of a given-up dial comes while the warning that it was
// given up is still shown: the leg joins its row and the warning closes, so
// that no "could not be completed" box stands over a party that is on.
TEST_F(CallControlRequestsTest, AGivenUpDialReportedWhileItsWarningIsShownClosesTheWarning) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    DialAnnIntoAConference(main, panel, 4);
    ui().script().ExpectBox("Network Connection Problem", kCallNotCompleted,
                            kt::ui::HeadlessInteraction::kLeaveOpen, [&](HWND) {
                              Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 4);
                              Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 4);
                            });
    ui().Advance(kStartDialMs);
    ASSERT_FALSE(ui().script().Boxes().empty());
    EXPECT_EQ(IDOK, ui().script().Boxes().back().answer);
    EXPECT_EQ(4, CallId(10));
    EXPECT_EQ(kPartyOn, Status(10));
    EXPECT_TRUE(Wrote("The dial given up is under way after all: its warning is closed"));
  });
}
