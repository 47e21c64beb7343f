// Recording on the real panel inside the real main window, with the real
// recording dialog and a scripted session: the name's checks, the start and
// stop that take effect only when the service acknowledges, the missing
// acknowledgement on the fake clock, and answers the client no longer waits
// for, which change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_fixture.h"

using namespace kt::console;
using namespace kt::client;

namespace {

constexpr char kUnavailable[] = "Recording is currently unavailable. \nPlease try again at a later time.";
constexpr char kNotStopped[] =
    "Recording could not be stopped. \nPlease try again. \n\nIf this problem persists, select 'End Call' to "
    "abort your conference.";

}  // namespace

TEST_F(RecordingTest, TheNameIsCheckedInOrderAndOnlyAnAcceptedNameIsSent) {
  const std::string longest(kRecordingNameMax, 'n');
  const struct {
    std::string typed;
    const char* refusal;  // null: accepted
    std::string sent;
  } cases[] = {
      {"", nullptr, ""},
      {"Q3 board & budget", nullptr, "Q3 board & budget"},
      {longest + "xyz", nullptr, longest},  // the edit takes no more
      {"caf\xc3\xa9", "The name contains some invalid characters. \nPlease re-enter the name.", ""},
      {"Smith, Jones", "The name cannot contain commas. \nPlease re-enter the name.", ""},
      {"a<b", "The name cannot contain the < or > characters. \nPlease re-enter the name.", ""},
      {"a>b", "The name cannot contain the < or > characters. \nPlease re-enter the name.", ""},
      {"Ann's", "The name cannot contain the single quote (') character. \nPlease re-enter the name.", ""},
      {"\"Q3\"", "The name cannot contain the double quote (\") character. \nPlease re-enter the name.", ""},
      {"<a,'\"", "The name cannot contain commas. \nPlease re-enter the name.", ""},  // commas first
      {"<a'\"", "The name cannot contain the < or > characters. \nPlease re-enter the name.", ""},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      ASSERT_TRUE(Open());
      EXPECT_FALSE(main.IsWindowEnabled()) << "the dialog holds the main window";
      EXPECT_FALSE(ui().IsVisible(Dialog(), IDC_RECORDING_BEEP));
      EXPECT_FALSE(ui().IsEnabled(Dialog(), IDC_RECORDING_BEEP));
      if (c.refusal) ui().script().ExpectBox("Call Recording", c.refusal, IDOK);
      ASSERT_TRUE(Continue(c.typed));
      if (c.refusal) {
        EXPECT_TRUE(DialogShown());
        EXPECT_EQ(::GetDlgItem(Dialog(), IDC_RECORDING_NAME), ui().Focus());
        EXPECT_TRUE(session().calls.empty());
        // Closed without a name: nothing is sent.
        ui().script().ExpectBox("Call Recording", "Recording has been cancelled", IDOK);
        ui().PressKey(VK_ESCAPE);
        EXPECT_FALSE(DialogShown());
        EXPECT_TRUE(session().calls.empty());
        continue;
      }
      ASSERT_EQ(1u, session().calls.size());
      const kt::client::testing::SessionCall& call = session().calls.front();
      EXPECT_EQ("StartRecord", call.op);
      EXPECT_EQ(c.sent, call.texts.at(0).value_or("(null)"));
      EXPECT_EQ(std::vector<int>{0}, call.numbers) << "never with the beep tone";
      EXPECT_EQ("", RecordingName(main)) << "named only once the service acknowledges";
      EXPECT_EQ(c.sent, ui().Text(Dialog(), IDC_RECORDING_NAME));
      // Sent, not yet acknowledged: the dialog is gone, nothing records yet.
      EXPECT_FALSE(DialogShown());
      EXPECT_TRUE(main.IsWindowEnabled());
      EXPECT_TRUE(main.RecordAckTimerRunning());
      EXPECT_FALSE(panel.IsRecording());
      EXPECT_TRUE(Visible(IDC_RECORD));
      EXPECT_EQ(0, Rec(kAnn));
      Requests();
      panel.ForgetRecordRequest();
      main.StopRecordAckTimer();
    }
  });
}

TEST_F(RecordingTest, StartAndStopTakeEffectWhenTheServiceAcknowledges) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Continue("Weekly"));
    EXPECT_EQ(std::vector<std::string>{"StartRecord"}, Requests());
    EXPECT_FALSE(panel.IsRecording());

    RecordAnswer(1);
    EXPECT_TRUE(Wrote("SessionId=4711: Record start request successful"));
    EXPECT_TRUE(panel.IsRecording());
    EXPECT_FALSE(main.RecordAckTimerRunning());
    EXPECT_EQ(1, Rec(kAnn));
    EXPECT_EQ(1, Rec(kBob));
    EXPECT_EQ(0, Rec(kCy)) << "only the rows on the line";
    EXPECT_TRUE(Visible(IDC_STOP_RECORD));
    EXPECT_FALSE(Visible(IDC_RECORD));
    EXPECT_FALSE(DialogShown());

    // The indicator says "Recording" at once and all along; its mark blinks
    // with the call clock, from its first (lit) phase. "Not Recording" never
    // shows meanwhile.
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, IDC_RECORDING_ON));
    EXPECT_FALSE(ui().IsVisible(main.m_hWnd, IDC_RECORDING_OFF));
    main.StartCallTimer();
    std::vector<std::string> shown;
    for (int second = 1; second <= 6; ++second) {
      ui().Advance(1000);
      const bool on = ui().IsVisible(main.m_hWnd, IDC_RECORDING_ON);
      const bool off = ui().IsVisible(main.m_hWnd, IDC_RECORDING_OFF);
      shown.push_back(on && !off ? ui().Text(main.m_hWnd, IDC_RECORDING_ON) : "not recording");
    }
    const std::string lit = "\xE2\x97\x8F Recording", dimmed = "\xE2\x97\x8B Recording";
    EXPECT_EQ((std::vector<std::string>{lit, lit, dimmed, dimmed, lit, lit}), shown);

    // Stop recording: asked, running until the service acknowledges.
    ASSERT_TRUE(ui().Click(panel_window(), IDC_STOP_RECORD));
    EXPECT_EQ(std::vector<std::string>{"StopRecord"}, Requests());
    EXPECT_TRUE(panel.IsRecording());
    EXPECT_TRUE(main.RecordAckTimerRunning());
    RecordAnswer(0);
    EXPECT_TRUE(Wrote("SessionId=4711: Record stop request successful"));
    EXPECT_FALSE(panel.IsRecording());
    EXPECT_FALSE(main.RecordAckTimerRunning());
    EXPECT_TRUE(Visible(IDC_RECORD));
    EXPECT_FALSE(Visible(IDC_STOP_RECORD));
    EXPECT_FALSE(ui().IsVisible(main.m_hWnd, IDC_RECORDING_ON));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, IDC_RECORDING_OFF));
    ui().Advance(3000);
    EXPECT_FALSE(ui().IsVisible(main.m_hWnd, IDC_RECORDING_ON)) << "no blinking after the stop";
    main.StopCallTimer();
  });
}

// No answer within five seconds: the box, and the answer that comes later
// changes nothing.
TEST_F(RecordingTest, AMissingAcknowledgementIsReportedAndALateOneIgnored) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Continue("Weekly"));
    const std::size_t boxes = ui().script().Boxes().size();
    ui().Advance(kRecordAckMs - 1);
    EXPECT_EQ(boxes, ui().script().Boxes().size());
    ui().script().ExpectBox("Call Recording", kUnavailable, IDOK);
    ui().script().ExpectBox("Call Recording", "Recording has been cancelled", IDOK);
    ui().Advance(1);
    ui().RunUntilIdle();
    EXPECT_FALSE(main.RecordAckTimerRunning());
    RecordAnswer(1);
    EXPECT_TRUE(Wrote("Record start answer for session 4711 ignored"));
    EXPECT_FALSE(panel.IsRecording());
    EXPECT_EQ(0, Rec(kAnn));
    EXPECT_TRUE(Visible(IDC_RECORD));

    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(ui().Click(panel_window(), IDC_STOP_RECORD));
    ui().script().ExpectBox("Call Recording", kNotStopped, IDOK);
    ui().Advance(kRecordAckMs);
    ui().RunUntilIdle();
    EXPECT_FALSE(main.RecordAckTimerRunning());
    RecordAnswer(0);
    EXPECT_TRUE(panel.IsRecording()) << "a late stop answer stops nothing";
    EXPECT_TRUE(Visible(IDC_STOP_RECORD));
  });
}

// Answers that match no request outstanding: none, another direction, another
// conference, one already answered.
TEST_F(RecordingTest, AnAnswerThatMatchesNoRequestChangesNothing) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    RecordAnswer(1);  // nothing asked
    EXPECT_FALSE(panel.IsRecording());

    ASSERT_TRUE(Open());
    ASSERT_TRUE(Continue("Weekly"));
    Requests();
    RecordAnswer(1, kSession - 1);  // an earlier conference's
    RecordAnswer(0);                // a stop's
    EXPECT_FALSE(panel.IsRecording());
    EXPECT_TRUE(main.RecordAckTimerRunning()) << "still waiting for its own answer";
    RecordAnswer(1);
    EXPECT_TRUE(panel.IsRecording());

    RecordAnswer(1);  // repeated
    RecordAnswer(0);  // no stop asked
    EXPECT_TRUE(panel.IsRecording());
    EXPECT_FALSE(main.RecordAckTimerRunning());

    // The conference is left empty: the panel asks for the stop and ends the
    // recording at once; the stop's answer then must not count as a start.
    ui().script().ExpectBox("Stop Recording?", "", IDNO);
    SetPartyStatus(kBob, kPartyOff);
    SetPartyStatus(kAnn, kPartyOff);
    SetModeratorStatus(kPartyOff);
    panel.SetIdleButtons();
    EXPECT_EQ(std::vector<std::string>{"StopRecord"}, Requests());
    EXPECT_FALSE(panel.IsRecording());
    RecordAnswer(1);
    RecordAnswer(0);
    EXPECT_FALSE(panel.IsRecording()) << "no phantom recording";
    EXPECT_FALSE(main.RecordAckTimerRunning());
    RecordAnswer(0);  // repeated
    EXPECT_FALSE(panel.IsRecording());
    EXPECT_TRUE(Wrote("@E Record stop answer for session 4711 ignored"));
  });
}

TEST_F(RecordingTest, AStopRequestTheLibraryRefuses) {
  const struct {
    int result;
    bool recording;  // after the request
    bool timer;
  } cases[] = {
      {KTMSGERR_CONNECTIONERR, false, false},  // no connection: the recording is over
      {KTMSGERR_NOSESSION, true, false},       // anything else: nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      Begin(main, panel);
      ASSERT_TRUE(StartRecording());
      Answer({c.result});
      ASSERT_TRUE(ui().Click(panel_window(), IDC_STOP_RECORD));
      EXPECT_EQ(c.recording, panel.IsRecording());
      EXPECT_EQ(c.timer, main.RecordAckTimerRunning());
      EXPECT_EQ(c.recording, Visible(IDC_STOP_RECORD));
      EXPECT_EQ(!c.recording, Visible(IDC_RECORD));
      RecordAnswer(0);
      EXPECT_EQ(c.recording, panel.IsRecording()) << "nothing was asked: no answer counts";
    });
  }
}

TEST_F(RecordingTest, NothingIsSentWhenCancelledRefusedOrWithoutACall) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    // Cancelled.
    ASSERT_TRUE(Open());
    ui().SetText(Dialog(), IDC_RECORDING_NAME, "Weekly");
    ui().script().ExpectBox("Call Recording", "Recording has been cancelled", IDOK);
    ui().PressKey(VK_ESCAPE);
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(main.RecordAckTimerRunning());

    // The library refuses the start.
    ASSERT_TRUE(Open());
    Answer({KTMSGERR_NOSESSION});
    ui().script().ExpectBox("Call Recording", kUnavailable, IDOK);
    ASSERT_TRUE(Continue("Weekly"));
    EXPECT_EQ(std::vector<std::string>{"StartRecord"}, Requests());
    EXPECT_FALSE(DialogShown());
    EXPECT_FALSE(main.RecordAckTimerRunning());
    EXPECT_EQ("", RecordingName(main));
    RecordAnswer(1);
    EXPECT_FALSE(panel.IsRecording());

    // The call ended while the dialog was open.
    ASSERT_TRUE(Open());
    SetPartyStatus(kAnn, kPartyOff);
    SetPartyStatus(kBob, kPartyOff);
    SetModeratorStatus(kPartyOff);
    ui().script().ExpectBox("Call Recording",
                            "Recording has been cancelled because there is no longer a call in progress.",
                            IDOK);
    ASSERT_TRUE(Continue("Weekly"));
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_TRUE(Requests().empty());

    // No call at all: Record opens nothing.
    panel.StartRecording();
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(main.IsWindowEnabled());
  });
}

// The stop's acknowledgement while the list asks "Stop Recording?" answers the
// question as Yes; that stop finds nothing left to stop.
TEST_F(RecordingTest, AStopAcknowledgementAnswersTheOpenStopQuestion) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    ASSERT_TRUE(StartRecording());
    ASSERT_TRUE(ui().Click(panel_window(), IDC_STOP_RECORD));
    EXPECT_EQ(std::vector<std::string>{"StopRecord"}, Requests());
    ui().script().ExpectBox("Stop Recording?", "Do you wish to stop call recording now?",
                            kt::ui::HeadlessInteraction::kLeaveOpen, [&](HWND) { RecordAnswer(0); });
    SetPartyStatus(kAnn, kPartyOff);
    SetPartyStatus(kBob, kPartyOff);  // the last party leaves the moderator alone: the list asks
    ASSERT_FALSE(ui().script().Boxes().empty());
    EXPECT_EQ(IDYES, ui().script().Boxes().back().answer);
    EXPECT_FALSE(panel.IsRecording());
    EXPECT_FALSE(main.RecordAckTimerRunning());
    EXPECT_TRUE(Requests().empty()) << "no second stop";
  });
}

// The after-call entries name a recorded call with the name of the last
// start the service acknowledged: a start cancelled, refused or never
// acknowledged leaves that name.
TEST_F(RecordingTest, TheRecordingNameIsTheLastAcknowledgedOne) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    ASSERT_TRUE(StartRecording("Weekly"));
    EXPECT_EQ("Weekly", RecordingName(main));
    ASSERT_TRUE(ui().Click(panel_window(), IDC_STOP_RECORD));
    RecordAnswer(0);
    ASSERT_FALSE(panel.IsRecording());
    EXPECT_EQ(1, Rec(kAnn)) << "Ann's call was recorded";

    ASSERT_TRUE(Open());
    ui().script().ExpectBox("Call Recording", "Recording has been cancelled", IDOK);
    ui().PressKey(VK_ESCAPE);
    EXPECT_EQ("Weekly", RecordingName(main)) << "cancelled";

    ASSERT_TRUE(Open());
    Answer({KTMSGERR_NOSESSION});
    ui().script().ExpectBox("Call Recording", kUnavailable, IDOK);
    ASSERT_TRUE(Continue("Refused"));
    EXPECT_EQ("Weekly", RecordingName(main)) << "refused";

    ASSERT_TRUE(Open());
    ASSERT_TRUE(Continue("Unanswered"));
    ui().script().ExpectBox("Call Recording", kUnavailable, IDOK);
    ui().script().ExpectBox("Call Recording", "Recording has been cancelled", IDOK);
    ui().Advance(kRecordAckMs);
    ui().RunUntilIdle();
    EXPECT_EQ("Weekly", RecordingName(main)) << "never acknowledged";

    ASSERT_TRUE(StartRecording("Monthly"));
    EXPECT_EQ("Monthly", RecordingName(main));
  });
}

// A start answered after the conference has ended records nothing: no flag
// to carry into the next conference, no REC mark, no indicator.
TEST_F(RecordingTest, AStartAnsweredAfterTheConferenceEndedRecordsNothing) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Continue("Weekly"));
    Requests();
    // The answer is on its way while the conference ends.
    PostRecordAnswer(panel.Session(), 1, kSession);
    SetPartyStatus(kAnn, kPartyOff);
    SetPartyStatus(kBob, kPartyOff);
    SetModeratorStatus(kPartyOff);
    panel.SetIdleButtons();
    ui().RunUntilIdle();
    EXPECT_FALSE(panel.IsRecording()) << Log();
    EXPECT_TRUE(Wrote("@E Record start acknowledgement ignored: the conference has ended"));
    EXPECT_FALSE(main.RecordAckTimerRunning());
    EXPECT_EQ(0, Rec(kAnn));
    EXPECT_EQ("", RecordingName(main));
    EXPECT_TRUE(Requests().empty());

    // The next conference starts without a recording.
    main.m_nSessionId = kSession + 1;
    SetModeratorStatus(kPartyOn);
    SetPartyStatus(kAnn, kPartyOn);
    panel.SetIdleButtons();
    main.StartCallTimer();
    ui().Advance(3000);
    EXPECT_FALSE(ui().IsVisible(main.m_hWnd, IDC_RECORDING_ON));
    EXPECT_TRUE(Visible(IDC_RECORD));
    main.StopCallTimer();
  });
}

// A start asked for in a conference that has since given way to the next one:
// its answer, even for its own conference, starts nothing in the new one.
TEST_F(RecordingTest, AStartAnsweredOnceTheNextConferenceRunsRecordsNothing) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Begin(main, panel);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Continue("Weekly"));
    Requests();
    SetPartyStatus(kAnn, kPartyOff);
    SetPartyStatus(kBob, kPartyOff);
    SetModeratorStatus(kPartyOff);
    panel.SetIdleButtons();
    main.m_nSessionId = kSession + 1;
    SetModeratorStatus(kPartyOn);
    SetPartyStatus(kAnn, kPartyOn);
    panel.SetIdleButtons();
    RecordAnswer(1, kSession);
    EXPECT_FALSE(panel.IsRecording()) << Log();
    EXPECT_TRUE(Wrote("@E Record start answer for session 4711 ignored"));
    EXPECT_EQ(0, Rec(kAnn));
    main.StopRecordAckTimer();
  });
}
