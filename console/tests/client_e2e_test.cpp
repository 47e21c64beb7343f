// The client as a moderator runs it, end to end: the real main window, the
// real conference panel and log-in dialog, and the network library's real
// session, under the headless harness, against the rig's Jabber server and
// the service simulator. The test types into the edits, clicks buttons by id
// and answers the message boxes.
//
// Time: the harness's fake clock is the program's only clock. It stands still
// unless the test moves it, so the network itself runs on real time (each
// wait below pumps the window queue with a real-time limit: a broken test,
// not a timing), while everything timed on the clock (the call clock, the
// log-in wait, the library's heartbeat and reconnection pauses) moves only
// when the test says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_e2e_fixture.h"

namespace {

// The main road: log in, a conference with parties that answer, are busy or
// fail, mute, hold and drop, the end of the conference and the log-out.
TEST_F(ClientE2e, ModeratorLogsInRunsAConferenceAndLogsOut) {
  ktrig::RigEnv rig;
  std::string error;
  ASSERT_TRUE(ktrig::load(rig, &error)) << error;
  const ktrig::Account account = rig.account("console1");
  ASSERT_FALSE(account.user.empty()) << "the simulator's account console1 is missing";
  PointAt(rig);

  Run([&](CTessarovalDlg& main) {
    LogIn(account.user, account.password);
    // The group dial list was loaded by the deferred start: its parties are
    // on the call list, off.
    ASSERT_EQ(4, parties().GetCount());
    for (const Party& p : kParties) EXPECT_EQ(kt::client::kPartyOff, Status(p)) << p.name;
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; }))
        << "state " << State() << "\n"
        << Log();
    EXPECT_FALSE(::IsWindowVisible(Dialog()));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_LOGOUT));
    EXPECT_FALSE(ui().IsVisible(main.m_hWnd, kt::client::IDC_LOGIN));
    EXPECT_EQ(AppTip("Logged In"), Tip());
    EXPECT_EQ(7021, main.m_nUserIdNum);

    // Start on Ann's row: the moderator's leg is called first, then Ann.
    ASSERT_TRUE(StartOn(kAnn));
    EXPECT_EQ(kt::client::kPartyOn, ModeratorStatus());
    EXPECT_EQ(1, CallId(kAnn));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_OFFHOOK));
    EXPECT_TRUE(LoggedInOrder({"LegID=0 | CallId=0: DIALING", "LegID=0 | CallId=0: CONNECTED",
                               "LegID=1 | CallId=*: DIALING", "LegID=1 | CallId=*: CONNECTED"}));

    // Bob answers.
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kBob, kt::client::kPartyOn)) << Log();
    EXPECT_TRUE(LoggedInOrder({"LegID=2 | CallId=*: DIALING", "LegID=2 | CallId=*: CONNECTED"}));

    // Mute Ann, hold Bob: each row follows its button, and the simulator's
    // answer reaches the client.
    Pick(kAnn);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_MUTE));
    EXPECT_EQ(kt::client::kPartyMute, Status(kAnn));
    ASSERT_TRUE(WaitLogged("LegID=1: LISTENONLY"));
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_HOLD));
    ASSERT_TRUE(ui().RunUntil([&] { return LoggedInOrder({"LegID=2 | CallId=*: HOLD"}); }));
    EXPECT_EQ(kt::client::kPartyHold, Status(kBob));

    // The call clock runs on the clock.
    ui().Advance(3000);
    EXPECT_EQ("Call Time: 00:00:03", ui().Text(main.m_hWnd, kt::client::IDC_CALLTIME));

    // Drop Bob: his leg ends and his row goes off.
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP));
    ASSERT_TRUE(WaitStatus(kBob, kt::client::kPartyOff)) << Log();
    EXPECT_EQ(0, CallId(kBob));

    // Cy is busy; the moderator cancels the dial.
    Pick(kCy);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kCy, kt::client::kPartyBusy)) << Log();
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_CANCEL_DIAL));
    EXPECT_EQ(kt::client::kPartyOff, Status(kCy));

    // Di's call fails: the service reports the error and ends the call, and
    // her row goes off by itself.
    Pick(kDi);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitLogged(": CALLERROR")) << Log();
    ASSERT_TRUE(WaitStatus(kDi, kt::client::kPartyOff)) << Log();
    EXPECT_EQ(0, CallId(kDi));
    EXPECT_EQ(kt::client::kPartyMute, Status(kAnn));

    // Drop All, confirmed: the conference ends, every row goes off, the call
    // clock stops and is reset.
    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_ONHOOK));
    for (const Party& p : kParties) EXPECT_EQ(kt::client::kPartyOff, Status(p)) << p.name;
    EXPECT_EQ(kt::client::kPartyOff, ModeratorStatus());
    EXPECT_EQ("Call Time: 00:00:00", ui().Text(main.m_hWnd, kt::client::IDC_CALLTIME));
    ui().Advance(2000);
    EXPECT_EQ("Call Time: 00:00:00", ui().Text(main.m_hWnd, kt::client::IDC_CALLTIME));

    // Log out.
    ASSERT_TRUE(ui().Click(main.m_hWnd, kt::client::IDC_LOGOUT));
    EXPECT_EQ(kt::client::kStateLoggedOut, State());
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_LOGIN));
    EXPECT_EQ("Please Log In", ui().Text(main.m_hWnd, kt::client::IDC_STATUS_PANE));
  });
  EXPECT_EQ(std::string::npos, Log().find(account.password)) << "the passcode reached the log";
}

// A wrong passcode: the refusal box, and the dialog stays for another try.
TEST_F(ClientE2e, WrongPasscodeIsRefused) {
  ktrig::RigEnv rig;
  std::string error;
  ASSERT_TRUE(ktrig::load(rig, &error)) << error;
  const ktrig::Account account = rig.account("console1");
  ASSERT_FALSE(account.user.empty());
  PointAt(rig);

  Run([&](CTessarovalDlg& main) {
    // The server refuses the digest and reports the refusal's error element
    // as well: one box, the refusal's. The client ends the library's session
    // (whatever the server still sends for it is dropped, never taken for a
    // log-in elsewhere).
    ui().script().ExpectBox("Log In Failure", kRefusedText, IDOK);
    LogIn(account.user, "111111");
    ASSERT_TRUE(WaitBox("Log In Failure")) << Log();
    ASSERT_TRUE(WaitLogged("Logout() = KTMSGERR_OK")) << Log();
    ui().RunUntilIdle();
    EXPECT_EQ(1u, ui().script().Boxes().size());
    EXPECT_FALSE(Logged("Login detected from another workstation"));
    EXPECT_EQ(0u, shell_.Calls().size()) << "the client restarted";
    EXPECT_EQ(kt::client::kStateLoggedOut, State());
    EXPECT_TRUE(::IsWindowVisible(Dialog()));
    EXPECT_FALSE(login_->InProgress());
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_LOGIN));
    EXPECT_EQ(AppTip("Logged Out"), Tip());
    EXPECT_TRUE(Logged("JAuth failed"));
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
    EXPECT_FALSE(::IsWindowVisible(Dialog()));
  });
}

// reconnects by itself, and the call list and the group dial list are as
// they were; the conference can still be ended.
TEST_F(ClientOutageE2e, ServerRestartedMidConference) {
  // The server is killed below; the accounts the simulator has just
  // registered are on its disk already (the rig answers a registration once
  // it is), so the session is accepted again after the restart.
  const ktrig::Account account = rig_.account("console1");
  ASSERT_FALSE(account.user.empty());

  Run([&](CTessarovalDlg& main) {
    LogIn(account.user, account.password);
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; })) << Log();
    ASSERT_TRUE(StartOn(kAnn));
    Pick(kCy);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kCy, kt::client::kPartyBusy)) << Log();

    struct Row {
      int data_id, call_id;
      PartyStatus status;
      bool operator==(const Row&) const = default;
    };
    auto rows = [&] {
      std::vector<Row> out;
      for (int r = 0; r < parties().GetCount(); ++r)
        out.push_back({parties().GetDataId(r), parties().GetCallId(r), parties().GetStatus(r)});
      return out;
    };
    auto groups = [&] {
      std::vector<std::string> out;
      for (int r = 0; r < panel().Store().GetCount(); ++r) {
        const kt::console::GroupItem& item = panel().Store().Item(r);
        out.push_back(std::to_string(item.data_id) + " " + item.name + " " + item.groups + " " + item.def);
      }
      return out;
    };
    const std::vector<Row> rows_before = rows();
    const std::vector<std::string> groups_before = groups();
    const int simulator_mid = SimulatorLogIns();

    ASSERT_TRUE(KillServer());
    // The library sees the loss and pauses before it connects again (it
    // reports the loss once the new attempt has begun); the server is back
    // before the pause ends.
    ASSERT_TRUE(ui().clock().WaitForDeadline(ui().clock().Ticks() + kReconnectPauseMs));
    ASSERT_TRUE(service_.start_server());
    ASSERT_TRUE(ui().RunUntil([&] { return SimulatorLogIns() > simulator_mid; }, std::chrono::seconds(120)));
    ui().Advance(kReconnectPauseMs);
    ASSERT_TRUE(ui().RunUntil([&] { return panel().ReconnectCount() == 1; })) << Log();
    EXPECT_TRUE(LoggedInOrder({"IP Connection Lost", "IP Connection Reconnected"}));
    EXPECT_EQ(kt::client::kStateLoggedIn, State());
    EXPECT_EQ(rows_before, rows());
    EXPECT_EQ(groups_before, groups());

    // The session works again: the conference ends.
    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(ui().RunUntil([&] { return ui().IsVisible(main.m_hWnd, kt::client::IDC_ONHOOK); })) << Log();
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
    for (const Party& p : kParties) EXPECT_EQ(kt::client::kPartyOff, Status(p)) << p.name;
  });
}

// The server is down at log-in. The rig's server is the built-in default
// host, so no second attempt is made: the network-error box comes at once.
TEST_F(ClientOutageE2e, ServerDownAtLogIn) {
  ASSERT_TRUE(service_.stop_server());
  const ktrig::Account account = rig_.account("console1");
  ASSERT_FALSE(account.user.empty());

  Run([&](CTessarovalDlg& main) {
    ui().script().ExpectBox("Log In Failure", kNetworkErrorText, IDOK);
    LogIn(account.user, account.password);
    EXPECT_EQ(1, panel().Session().IsDefaultServer());
    ASSERT_TRUE(WaitBox("Log In Failure")) << Log();
    EXPECT_EQ(kt::client::kStateLoggedOut, State());
    EXPECT_EQ("Network Connection Error", ui().Text(main.m_hWnd, kt::client::IDC_STATUS_PANE));
    EXPECT_EQ(AppTip("Network Error"), Tip());
    EXPECT_EQ(1, login_->Failures());
    EXPECT_TRUE(Logged("IPConnection failed"));
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
  });
}

}  // namespace
