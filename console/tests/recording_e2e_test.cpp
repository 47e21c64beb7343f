// Recording end to end: the moderator names and starts a recording from the
// real panel and dialog, the simulator accepts it over the rig's Jabber
// server, and the recording runs only from the service's acknowledgement on;
// an acknowledgement that comes after the client gave up waiting for it
// starts nothing.
#include <gtest/gtest.h>

#include <string>

#include "client_e2e_fixture.h"
#include "console/RecDlg.h"

namespace {

constexpr char kUnavailable[] = "Recording is currently unavailable. \nPlease try again at a later time.";

// The recording dialog, once Record has opened it.
HWND RecordingDialog() { return ::FindWindowA(nullptr, "Start Recording"); }

// Record pressed, `name` typed and Continue pressed.
::testing::AssertionResult AskToRecord(kt::ui::Harness& ui, HWND panel, const std::string& name) {
  if (!ui.Click(panel, kt::console::IDC_RECORD)) return ::testing::AssertionFailure() << "Record not pressed";
  HWND dialog = RecordingDialog();
  if (!dialog || !::IsWindowVisible(dialog)) return ::testing::AssertionFailure() << "no recording dialog";
  if (!ui.SetText(dialog, kt::console::IDC_RECORDING_NAME, name) || !ui.Click(dialog, IDOK))
    return ::testing::AssertionFailure() << "the name was not entered";
  return ::testing::AssertionSuccess();
}

TEST_F(ClientE2e, ARecordingRunsFromTheServicesAcknowledgementUntilItsStop) {
  UseAccount("recording1");
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; })) << Log();
    ASSERT_TRUE(StartOn(kAnn));
    ASSERT_TRUE(AskToRecord(ui(), Panel(), "Board review"));
    ASSERT_TRUE(ui().RunUntil([&] { return panel().IsRecording(); })) << Log();
    EXPECT_TRUE(LoggedInOrder({"StartRecord() = KTMSGERR_OK", "Record start request successful"}));
    EXPECT_FALSE(main.RecordAckTimerRunning());
    EXPECT_FALSE(::IsWindowVisible(RecordingDialog()));
    EXPECT_EQ(1, parties().GetRecFlag(parties().FindByDataId(kAnn.data_id)));
    EXPECT_EQ(0, parties().GetRecFlag(parties().FindByDataId(kBob.data_id)));
    EXPECT_TRUE(ui().IsVisible(Panel(), kt::console::IDC_STOP_RECORD));
    char name[256] = {};
    main.GetRecordingName(name, sizeof name);
    EXPECT_STREQ("Board review", name);

    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_STOP_RECORD));
    ASSERT_TRUE(ui().RunUntil([&] { return !panel().IsRecording(); })) << Log();
    EXPECT_TRUE(LoggedInOrder({"StopRecord() = KTMSGERR_OK", "Record stop request successful"}));
    EXPECT_FALSE(main.RecordAckTimerRunning());
    EXPECT_TRUE(ui().IsVisible(Panel(), kt::console::IDC_RECORD));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_RECORDING_OFF));

    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
    ASSERT_TRUE(ui().Click(main.m_hWnd, kt::client::IDC_LOGOUT));
  });
}

// End Call while recording: the conference and its recording end together;
// no recording state, indicator or acknowledgement warning outlives them.
TEST_F(ClientE2e, EndingTheConferenceEndsItsRecording) {
  UseAccount("recording2");
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; })) << Log();
    ASSERT_TRUE(StartOn(kAnn));
    ASSERT_TRUE(AskToRecord(ui(), Panel(), "Ends with the call"));
    ASSERT_TRUE(ui().RunUntil([&] { return panel().IsRecording(); })) << Log();

    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
    ASSERT_TRUE(ui().RunUntil([&] { return !panel().IsRecording(); })) << Log();
    const std::size_t boxes = ui().script().Boxes().size();
    ui().Advance(kt::client::kRecordAckMs);
    ui().RunUntilIdle();
    EXPECT_EQ(boxes, ui().script().Boxes().size()) << "no warning about a recording that ended with its call";
    EXPECT_FALSE(main.RecordAckTimerRunning());
    EXPECT_FALSE(panel().IsRecording());
    EXPECT_FALSE(ui().IsVisible(main.m_hWnd, kt::client::IDC_RECORDING_ON));
    EXPECT_TRUE(ui().IsVisible(Panel(), kt::console::IDC_RECORD));
    ASSERT_TRUE(ui().Click(main.m_hWnd, kt::client::IDC_LOGOUT));
  });
}

// The service is held still while the client waits: the timer reports the
// missing acknowledgement, and the answer the service sends once it goes on
// again is ignored; the next request is acknowledged as usual.
TEST_F(ClientOutageE2e, ALateRecordAcknowledgementStartsNothing) {
  const ktrig::Account account = rig_.account("recording1");
  ASSERT_FALSE(account.user.empty());
  Run([&](CTessarovalDlg&) {
    LogIn(account.user, account.password);
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; })) << Log();
    ASSERT_TRUE(StartOn(kAnn));
    {
      FrozenSimulator frozen(SimulatorPid());
      ASSERT_TRUE(frozen.Frozen());
      ASSERT_TRUE(AskToRecord(ui(), Panel(), "Late"));
      ui().script().ExpectBox("Call Recording", kUnavailable, IDOK);
      ui().script().ExpectBox("Call Recording", "Recording has been cancelled", IDOK);
      ui().Advance(kt::client::kRecordAckMs);
      ASSERT_TRUE(WaitBox("Call Recording")) << Log();
    }
    ASSERT_TRUE(WaitLogged("Record start answer for session")) << Log();
    ui().RunUntilIdle();
    EXPECT_FALSE(panel().IsRecording());
    EXPECT_FALSE(Logged("Record start request successful"));
    EXPECT_TRUE(ui().IsVisible(Panel(), kt::console::IDC_RECORD));

    // The service records already (it accepted the late request); the
    // client asks again, and the service's refusal changes nothing either.
    ASSERT_TRUE(AskToRecord(ui(), Panel(), "Again"));
    ASSERT_TRUE(WaitLogged("Record start/stop request failed")) << Log();
    EXPECT_FALSE(panel().IsRecording());
  });
}

}  // namespace
