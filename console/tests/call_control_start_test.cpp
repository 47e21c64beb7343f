// A conference start's life: its phases as plain code, and on the real panel
// (a scripted session) Cancel Dial while it waits, its give-up, a Start
// pressed while an earlier start is still unanswered, and the service's late
// answer of a start cancelled or given up, which ends its conference and
// dials nobody.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_control_fixture.h"
#include "console/StartState.h"
#include "kelmo/ProtocolTypes.h"

using namespace kt::console;
using namespace kt::client;

namespace {

constexpr char kCancelDialHint[] = "Click Cancel Dial to cancel this call";

// Each case is a run of steps on one StartState, each with the phase (and,
// for a report, the outcome) it leads to.
struct Step {
  enum Op { kSent, kCancel, kGiveUp, kQueue, kReport, kEnd } op;
  StartPhase phase;
  ModeratorReport report = ModeratorReport::kOther;
  int session = 0;
  ReportOutcome outcome = ReportOutcome::kShow;
};

}  // namespace

TEST(StartStateTest, PhasesFollowTheRequestTheAnswersAndThePersonsDecisions) {
  using P = StartPhase;
  using R = ModeratorReport;
  using O = ReportOutcome;
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"answered, then ended",
       {{Step::kSent, P::kWaiting},
        {Step::kReport, P::kUp, R::kConference, 5, O::kShow},
        {Step::kReport, P::kUp, R::kOther, 5, O::kShow},
        {Step::kCancel, P::kUp},
        {Step::kGiveUp, P::kUp},
        {Step::kReport, P::kEnded, R::kEnded, 5, O::kShow}}},
      {"refused while waiting",
       {{Step::kSent, P::kWaiting}, {Step::kReport, P::kEnded, R::kRefused, 0, O::kShow}}},
      {"cancelled, answered: ended at the service; its reports until the end's answer are not shown",
       {{Step::kSent, P::kWaiting},
        {Step::kCancel, P::kCancelled},
        {Step::kReport, P::kCancelled, R::kOther, 5, O::kShow},
        {Step::kReport, P::kCancelled, R::kConference, 5, O::kEndConference},
        {Step::kReport, P::kCancelled, R::kConference, 5, O::kDrop},
        {Step::kReport, P::kCancelled, R::kRefused, 5, O::kDrop},
        {Step::kReport, P::kEnded, R::kEnded, 5, O::kSettled},
        {Step::kReport, P::kEnded, R::kConference, 6, O::kShow}}},
      {"given up, refused late",
       {{Step::kSent, P::kWaiting},
        {Step::kGiveUp, P::kGivenUp},
        {Step::kReport, P::kEnded, R::kRefused, 0, O::kSettled}}},
      {"given up, its answer names no conference",
       {{Step::kSent, P::kWaiting},
        {Step::kGiveUp, P::kGivenUp},
        {Step::kReport, P::kEnded, R::kConference, 0, O::kSettled}}},
      {"given up, a queued start waits, the session goes",
       {{Step::kSent, P::kWaiting},
        {Step::kGiveUp, P::kGivenUp},
        {Step::kQueue, P::kGivenUp},
        {Step::kEnd, P::kEnded},
        {Step::kSent, P::kWaiting}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartState start;
    EXPECT_FALSE(start.Unsettled());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      switch (s.op) {
        case Step::kSent:
          start.Sent(10);
          EXPECT_EQ(10, start.Party());
          EXPECT_EQ(0, start.Queued()) << "the start sent is the one queued";
          break;
        case Step::kCancel: {
          const bool cancellable = start.Waiting() || start.Queued() != 0;
          EXPECT_EQ(cancellable, start.Cancel());
          break;
        }
        case Step::kGiveUp: {
          const bool waiting = start.Waiting();
          EXPECT_EQ(waiting, start.GiveUp());
          break;
        }
        case Step::kQueue:
          start.Queue(20);
          EXPECT_EQ(20, start.Queued());
          break;
        case Step::kReport:
          EXPECT_EQ(s.outcome, start.OnModeratorReport(s.report, s.session));
          break;
        case Step::kEnd:
          start.End();
          EXPECT_EQ(20, start.Queued()) << "a queued start outlasts the session's end";
          break;
      }
      EXPECT_EQ(StartPhaseName(s.phase), std::string(StartPhaseName(start.Phase())));
    }
  }
}

class StartLifeTest : public CallControlTest {
 protected:
  // Ann (DataId 10) started, unanswered, Bob (20) beside her.
  void StartAnn(CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    AddParty(20, "Bob");
    Pick(10);
    ASSERT_TRUE(ui().Click(panel_window(), IDC_START));
    ASSERT_EQ(std::vector<std::string>{"StartSession"}, Requests());
  }
  // Cancel Dial stands for the start, and the hint names it.
  void ExpectCancelDialShown() {
    EXPECT_TRUE(Visible(IDC_CANCEL_DIAL));
    EXPECT_TRUE(Enabled(IDC_CANCEL_DIAL));
    EXPECT_FALSE(Visible(IDC_START));
    EXPECT_FALSE(Visible(IDC_DIAL));
    EXPECT_EQ(kCancelDialHint, Hint());
  }
  // The late answer of a start cancelled or given up: the conference it names
  // is ended, and nothing of it shows or dials until the end is answered.
  void ExpectLateAnswerEnded() {
    Deliver(KTSTATUS_DIALING, KTSTATUS_MSGACK, 0);
    EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
    Deliver(KTSTATUS_RINGING, KTSTATUS_OK, 0);
    Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
    Deliver(KTSTATUS_DIALING, KTSTATUS_MSGACK, 1);  // the first party, had the network dialled it
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(kPartyOff, panel().ModeratorRow().GetStatus(0));
    EXPECT_EQ(kPartyOff, Status(10));
    EXPECT_EQ(0, CallId(10));
    Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0);
    EXPECT_EQ(StartPhase::kEnded, panel().Start().Phase());
  }
};

// The start waits unanswered: Cancel Dial stands for it at once, whichever
// row is selected, and cancels it (by button or Esc) with nothing sent. Its
// answer, when it comes, ends its conference at the service; a refusal is
// settled without a box. Start then sends a new start.
TEST_F(StartLifeTest, CancelDialStandsForAWaitingStartWhoseAnswerThenEndsItsConference) {
  enum class How { kButton, kEscape };
  const struct {
    const char* name;
    How how;
    bool other_selected;
    bool refused;
  } cases[] = {
      {"button, the start's party selected, answered", How::kButton, false, false},
      {"button, another party selected, answered", How::kButton, true, false},
      {"Esc, refused", How::kEscape, false, true},
  };
  std::vector<std::string> refusals;
  parts_.problems = [&](CTessarovalDlg&, const char* text) { refusals.push_back(text); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      StartAnn(main, panel);
      ExpectCancelDialShown();
      if (c.other_selected) {
        Pick(20);
        ExpectCancelDialShown();
      }
      const std::size_t boxes = ui().script().Boxes().size();
      if (c.how == How::kButton) {
        ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
      } else {
        panel.SetFocus();
        ASSERT_TRUE(ui().PressKey(VK_ESCAPE));
      }
      EXPECT_TRUE(Requests().empty()) << "nothing names the conference before its answer";
      EXPECT_EQ(0, CallId(10));
      EXPECT_EQ(StartPhase::kCancelled, panel.Start().Phase());
      EXPECT_EQ(0u, panel.StartDialTimerId());
      EXPECT_FALSE(Visible(IDC_CANCEL_DIAL));
      EXPECT_TRUE(Visible(IDC_START));
      EXPECT_TRUE(parties().IsWindowEnabled());

      if (c.refused) {
        Deliver(KTSTATUS_CALLBACKREJECTED, KTSTATUS_MSGACK, 0);
        EXPECT_TRUE(Requests().empty());
        EXPECT_TRUE(refusals.empty()) << "a cancelled start's refusal shows nothing";
        EXPECT_EQ(StartPhase::kEnded, panel.Start().Phase());
      } else {
        ExpectLateAnswerEnded();
      }
      ui().Advance(kLateStartMs);
      EXPECT_EQ(boxes, ui().script().Boxes().size());
      Pick(10);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_START));
      EXPECT_EQ(std::vector<std::string>{"StartSession"}, Requests());
      EXPECT_EQ(1, CallId(10));
    });
  }
}

// A start given up unanswered (the warning, and a box naming the dial held
// for it) whose answer comes late, after the boxes or while the warning is
// still shown: its conference is ended at the service, nobody is dialled for
// it, and the boxes stay true.
TEST_F(StartLifeTest, AGivenUpStartsLateAnswerEndsItsConference) {
  for (const bool while_warned : {false, true}) {
    SCOPED_TRACE(while_warned ? "answered while the warning is shown" : "answered after the boxes");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      StartAnn(main, panel);
      EXPECT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main, "2125550102"));
      ui().RunUntilIdle();
      EXPECT_TRUE(Requests().empty());
      const std::size_t boxes = ui().script().Boxes().size();
      // The person closes the warning; the answer may come while it is shown.
      ui().script().ExpectBox("Network Connection Problem", kCallNotCompleted, IDOK, [&](HWND) {
        if (while_warned) Deliver(KTSTATUS_DIALING, KTSTATUS_MSGACK, 0);
      });
      ui().script().ExpectBox(
          "Call Not Completed",
          "The conference did not start, so these parties were not called:\n\n212-555-0102\n\n"
          "Please try your call again.",
          IDOK);
      ui().Advance(kStartDialMs);
      ASSERT_EQ(boxes + 2, ui().script().Boxes().size());
      EXPECT_EQ(0, CallId(10));
      EXPECT_TRUE(Visible(IDC_START));
      if (while_warned) {
        EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
        Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
        Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0);
        EXPECT_TRUE(Requests().empty());
      } else {
        EXPECT_EQ(StartPhase::kGivenUp, panel.Start().Phase());
        ExpectLateAnswerEnded();
      }
      EXPECT_EQ(kPartyOff, panel.ModeratorRow().GetStatus(0));
      EXPECT_EQ(boxes + 2, ui().script().Boxes().size());
    });
  }
}

// Start pressed again while the given-up start is still unanswered sends no
// second start: it shows as waiting (Cancel Dial) and goes once the earlier
// start is settled, by its answer (ended, then the end answered) or by the
// wait for that answer running out. Cancelled meanwhile, it never goes.
TEST_F(StartLifeTest, StartPressedWhileAGivenUpStartIsUnansweredGoesOnceThatOneIsSettled) {
  enum class Then { kAnswered, kNeverAnswered, kCancelled };
  for (const Then then : {Then::kAnswered, Then::kNeverAnswered, Then::kCancelled}) {
    SCOPED_TRACE(then == Then::kAnswered        ? "the given-up start is answered"
                 : then == Then::kNeverAnswered ? "the given-up start is never answered"
                                                : "the second start is cancelled");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      StartAnn(main, panel);
      ui().script().ExpectBox("Network Connection Problem", kCallNotCompleted, IDOK);
      ui().Advance(kStartDialMs);
      ASSERT_EQ(StartPhase::kGivenUp, panel.Start().Phase());
      Pick(10);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_START));
      EXPECT_TRUE(Requests().empty()) << "one start at a time";
      ExpectCancelDialShown();
      EXPECT_EQ(10, panel.Start().Queued());

      switch (then) {
        case Then::kAnswered:
          Deliver(KTSTATUS_DIALING, KTSTATUS_MSGACK, 0);
          EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
          ExpectCancelDialShown();
          Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0);
          break;
        case Then::kNeverAnswered:
          ui().Advance(kLateStartMs - 1);
          EXPECT_TRUE(Requests().empty());
          ui().Advance(1);
          break;
        case Then::kCancelled: {
          const std::size_t boxes = ui().script().Boxes().size();
          ASSERT_TRUE(ui().Click(panel_window(), IDC_CANCEL_DIAL));
          EXPECT_EQ(boxes, ui().script().Boxes().size()) << "the person's own start is named in no box";
          EXPECT_TRUE(Visible(IDC_START));
          EXPECT_EQ(0, panel.Start().Queued());
          Deliver(KTSTATUS_DIALING, KTSTATUS_MSGACK, 0);
          EXPECT_EQ(std::vector<std::string>{"EndSession"}, Requests());
          Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0);
          EXPECT_TRUE(Requests().empty());
          EXPECT_EQ(0, CallId(10));
          return;
        }
      }
      EXPECT_EQ(std::vector<std::string>{"StartSession"}, Requests());
      EXPECT_EQ(StartPhase::kWaiting, panel.Start().Phase());
      EXPECT_EQ(1, CallId(10));
      EXPECT_NE(0u, panel.StartDialTimerId());
      ExpectCancelDialShown();
      // The new start's answer is its own: the conference comes up.
      Deliver(KTSTATUS_DIALING, KTSTATUS_MSGACK, 0);
      Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
      Deliver(KTSTATUS_DIALING, KTSTATUS_MSGACK, 1);
      Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 1);
      EXPECT_TRUE(Requests().empty());
      EXPECT_EQ(kPartyOn, Status(10));
      EXPECT_EQ(kPartyOn, panel.ModeratorRow().GetStatus(0));
    });
  }
}
