// The client end to end through the sequences a moderator or a bad network
// brings that the main road does not: a second conference after the first,
// Drop All before the network has reported a dialled party, a party dialled
// again while its first leg's end is still on its way, the moderator
// left alone, a log-out and a quick log-in again, Cancel at each step of a
// log-in, an exit during a log-in and during a conference, and a server that
// stops and does not come back. Each scenario logs in with an account of its
// own, so that they can run side by side on the shared simulator.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/MainWindowMessages.h"
#include "client/Validation.h"
#include "client_e2e_fixture.h"
#include "kelmo/ProtocolTypes.h"
#include "qvshared/QvContracts.h"
#include "ui/menus.h"
#include "win32/shellapi.h"

namespace {

using kt::client::ID_EXIT_LOGOFF;
using kt::client::IDC_CALLTIME;
using kt::client::IDC_LOGIN;
using kt::client::IDC_LOGOUT;
using kt::client::IDC_OFFHOOK;
using kt::client::IDC_ONHOOK;
using kt::client::kPartyOff;
using kt::client::kPartyOn;
using kt::client::kStateLoggedIn;
using kt::client::kStateLoggedOut;

constexpr char kExitQuestion[] =
    "Your conference is still in progress. If you exit, the conference will end. \n\nDo you wish to exit "
    "now?";
constexpr char kNetworkLostText[] =
    "There was a problem detected with your network connection.\n"
    "Please verify your Internet connection is stable and try logging in again.\n\n"
    "The application must now be restarted...\n";

class ClientSequenceE2e : public ClientE2e {
 protected:
  bool WaitLoggedIn() {
    return ui().RunUntil([&] { return State() == kStateLoggedIn && !login_->InProgress(); });
  }
  // How often `text` is in the log.
  int Count(const std::string& text) const {
    const std::string log = Log();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  void ExpectIdle(CTessarovalDlg& main) {
    for (const Party& p : kParties) {
      EXPECT_EQ(kPartyOff, Status(p)) << p.name;
      EXPECT_EQ(0, CallId(p)) << p.name;
    }
    EXPECT_EQ(kPartyOff, ModeratorStatus());
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, IDC_ONHOOK));
    EXPECT_EQ("Call Time: 00:00:00", ui().Text(main.m_hWnd, IDC_CALLTIME));
  }

  // After a log-in that was quicker than the test's Cancel: log out and
  // open the log-in dialog again.
  void ReopenLogIn(CTessarovalDlg& main) {
    if (State() != kStateLoggedIn) return;
    ASSERT_TRUE(ui().Click(main.m_hWnd, IDC_LOGOUT));
    ASSERT_TRUE(ui().Click(main.m_hWnd, IDC_LOGIN));
  }
  // "Exit and Log Off" from the tray icon's menu, which a person can reach
  // while the log-in dialog keeps the main window disabled. The queue runs
  // as the main window's own loop runs it: once the window has ended, the
  // records still queued behind the exit are never handled.
  void ExitFromTheTray(CTessarovalDlg& main) {
    const auto icons = kt::ui::TrayIcons();
    ASSERT_FALSE(icons.empty());
    kt::ui::QueuePopupPick(ID_EXIT_LOGOFF);
    ASSERT_TRUE(kt::ui::ClickTrayIcon(icons.front().owner, icons.front().id, WM_RBUTTONUP));
    MSG msg;
    while (::IsWindowVisible(main.m_hWnd) && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
};

// Drop All while a dialled party has not been reported yet, a second
// conference on the same call list, a busy party cancelled and dialled again,
// then the moderator left alone: the conference ends by itself after its
// minute on the clock.
TEST_F(ClientSequenceE2e, SecondConferenceAfterDropAllAndTheModeratorAloneEnds) {
  UseAccount("console2");
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitLoggedIn()) << Log();
    ASSERT_TRUE(StartOn(kAnn));
    ui().Advance(5000);

    // Bob is dialled and the conference ended before his leg is reported.
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
    ExpectIdle(main);

    // The second conference starts afresh: Bob's leg is the first party leg,
    // the call clock counts from nought, Ann stays off.
    ASSERT_TRUE(StartOn(kBob));
    EXPECT_EQ(kPartyOn, ModeratorStatus());
    EXPECT_EQ(1, CallId(kBob));
    EXPECT_EQ(kPartyOff, Status(kAnn));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, IDC_OFFHOOK));
    ui().Advance(2000);
    EXPECT_EQ("Call Time: 00:00:02", ui().Text(main.m_hWnd, IDC_CALLTIME));

    // Cy is busy, cancelled and dialled again at once: the first leg's end,
    // reported before or after the second dial, never ends the second leg's
    // row, and the row follows the second leg. The library frees a leg as
    // soon as the network reports its end, so the second dial may get the
    // same leg again while that report is still on its way to the window.
    Pick(kCy);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kCy, kt::client::kPartyBusy)) << Log();
    const int first_leg = CallId(kCy);
    const std::size_t before_cancel = Log().size();
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_CANCEL_DIAL));
    Pick(kCy);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    const std::string first_end = "-> [LegID=" + std::to_string(first_leg) +
                                  " | CallState=" + std::to_string(KTSTATUS_LEGDROPPED) + " |";
    ASSERT_TRUE(ui().RunUntil([&] {
      return Log().find(first_end, before_cancel) != std::string::npos &&
             Status(kCy) == kt::client::kPartyBusy;
    })) << Log();
    EXPECT_NE(0, CallId(kCy));
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_CANCEL_DIAL));
    EXPECT_EQ(kPartyOff, Status(kCy));

    // Bob drops: the moderator is alone, and a minute later the conference ends.
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP));
    ASSERT_TRUE(WaitStatus(kBob, kPartyOff)) << Log();
    EXPECT_EQ(kPartyOn, ModeratorStatus());
    ui().Advance(kt::client::kModeratorOnlyMs - 1000);
    EXPECT_FALSE(Logged("(EndIdleSession())"));
    ui().Advance(1000);
    EXPECT_TRUE(Logged("Calling EndConference()... (EndIdleSession())"));
    ASSERT_TRUE(ui().RunUntil([&] { return Count("LegID=0: LEGDROPPED | CALLENDED") == 2; })) << Log();
    ExpectIdle(main);

    ASSERT_TRUE(ui().Click(main.m_hWnd, IDC_LOGOUT));
    EXPECT_EQ(kStateLoggedOut, State());
  });
}

// Log out right after Drop All and in again at once: what the network still
// reports for the first session never reaches the second one's rows.
TEST_F(ClientSequenceE2e, LogOutAndInAgainQuickly) {
  UseAccount("console3");
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitLoggedIn()) << Log();
    ASSERT_TRUE(StartOn(kAnn));
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));

    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(ui().Click(main.m_hWnd, IDC_LOGOUT));
    ASSERT_EQ(kStateLoggedOut, State());
    ASSERT_TRUE(ui().Click(main.m_hWnd, IDC_LOGIN));
    Submit();
    ASSERT_TRUE(WaitLoggedIn()) << Log();
    ui().RunUntilIdle();
    ExpectIdle(main);
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, IDC_LOGOUT));

    // The second session's conference is its own.
    ASSERT_TRUE(StartOn(kBob));
    EXPECT_EQ(1, CallId(kBob));
    EXPECT_EQ(kPartyOff, Status(kAnn));
    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(ui().RunUntil([&] { return Count("LegID=0: LEGDROPPED | CALLENDED") >= 1; })) << Log();
    ExpectIdle(main);
  });
}

// Cancel at each step of a log-in: the client is logged out, no box comes,
// nothing of the cancelled log-in arrives later, and the next log-in works.
// Then an exit while a log-in is under way.
TEST_F(ClientSequenceE2e, CancelAtEachStepOfALogIn) {
  UseAccount("console4");
  Run([&](CTessarovalDlg& main) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, login_);
    for (const char* step : {"", "IPConnection successful", "JConnection successful", "JAuth successful"}) {
      SCOPED_TRACE(*step ? step : "at once");
      ReopenLogIn(main);
      const int steps_before = Count(step);
      const int logouts = Count("Logout() = KTMSGERR_OK");
      Submit();
      if (*step) {
        ASSERT_TRUE(ui().RunUntil([&] { return Count(step) > steps_before; })) << Log();
      }
      if (State() == kStateLoggedIn) continue;  // the log-in was quicker than the test
      ASSERT_TRUE(ui().Click(Dialog(), kt::client::IDC_LOGIN_ABORT));
      ASSERT_TRUE(ui().RunUntil([&] {
        return Count("Logout() = KTMSGERR_OK") > logouts || State() == kStateLoggedIn;
      })) << Log();
      ui().RunUntilIdle();
      if (State() == kStateLoggedIn) continue;  // the log-in ended as Cancel was pressed
      EXPECT_EQ(kStateLoggedOut, State());
      EXPECT_FALSE(login_->InProgress());
      EXPECT_TRUE(::IsWindowVisible(Dialog()));
      EXPECT_TRUE(ui().IsVisible(main.m_hWnd, IDC_LOGIN));
      EXPECT_TRUE(ui().script().Boxes().empty());
    }
    // A log-in that completes after all the cancelled ones.
    ReopenLogIn(main);
    Submit();
    ASSERT_TRUE(WaitLoggedIn()) << Log();
    EXPECT_FALSE(::IsWindowVisible(Dialog()));
    EXPECT_TRUE(ui().script().Boxes().empty());
    ASSERT_TRUE(ui().Click(main.m_hWnd, IDC_LOGOUT));
  });

  // Exit while the log-in is under way: the program ends, the session with
  // it. The log-in's steps that came before the exit are handled before it
  // (a slow test, a quick network); none is handled after it.
  const int logouts = Count("Logout() = KTMSGERR_OK");
  int accepted = 0;
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    ui().Advance(kt::client::kDeferredStartMs);
    Submit();
    EXPECT_TRUE(login_->InProgress());
    ExitFromTheTray(main);
    accepted = Count("BAuth successful");
    EXPECT_FALSE(::IsWindow(main.m_hWnd) && ::IsWindowVisible(main.m_hWnd));
  }));
  EXPECT_EQ(logouts, Count("Logout() = KTMSGERR_OK"));
  EXPECT_EQ(accepted, Count("BAuth successful")) << "the log-in went on after the exit";
}

// Exit during a conference: asked first, the conference is ended and the
// session logged out as the program ends.
TEST_F(ClientSequenceE2e, ExitDuringAConferenceEndsIt) {
  UseAccount("console5");
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitLoggedIn()) << Log();
    ASSERT_TRUE(StartOn(kAnn));
    ui().script().ExpectBox("Exit Now?", kExitQuestion, IDYES);
    ExitFromTheTray(main);
    EXPECT_FALSE(::IsWindow(main.m_hWnd) && ::IsWindowVisible(main.m_hWnd));
  }));
  EXPECT_TRUE(LoggedInOrder(
      {"EndSession() called due to idle status... (EndSession())", "EndSession() = KTMSGERR_OK"}));
}

// A dial link that comes while the client is logged out opens the log-in;
// once the moderator has logged in, its number is dialled.
TEST_F(ClientSequenceE2e, DialLinkWhileLoggedOutIsDialledOnceLoggedIn) {
  UseAccount("console6");
  Run([&](CTessarovalDlg& main) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_TRUE(::IsWindowVisible(Dialog()));
    // As a second copy forwards it: the record by WM_COPYDATA.
    ASSERT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main.m_hWnd, kAnn.number));
    ui().RunUntilIdle();
    const int row = parties().FindParty("555-010-0001", "");
    ASSERT_GE(row, 0);
    const Party linked{parties().GetDataId(row), "555-010-0001", kAnn.number};
    EXPECT_EQ(kPartyOff, Status(linked));

    Submit();
    ASSERT_TRUE(WaitLoggedIn()) << Log();
    ASSERT_TRUE(WaitStatus(linked, kPartyOn)) << Log();
    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(ui().RunUntil([&] { return Count("LegID=0: LEGDROPPED | CALLENDED") >= 1; })) << Log();
  });
}

// The service is held still while requests come. Three dial links arrive
// while the start the first one made waits for its first report: the service
// sees one start, and the other two numbers are dialled into that conference
// once it is up. Later a dial that the silent service leaves unreported is
// given up after the start-dial time, with the network box, and its row can
// be dialled again. The service then comes back and carries that dial out
// after all: the party's row takes the leg back and shows the party on the
// call, and at the end of the call every leg the service drops is one the
// list showed.
TEST_F(ClientOutageE2e, DialsWhileTheServiceIsSilent) {
  const ktrig::Account account = rig_.account("console1");
  ASSERT_FALSE(account.user.empty());
  // The payloads of the service's log lines for this account after `marker`
  // ("request from ", " to ").
  const auto payloads = [&](const std::string& marker) { return SimulatorPayloads(marker, account.user); };
  // The service's requests from this account whose payload starts with `prefix`.
  const auto requests = [&](const std::string& prefix) {
    int n = 0;
    for (const std::string& text : payloads("request from ")) n += text.rfind(prefix, 0) == 0;
    return n;
  };
  // The party legs the service has dropped for this account ("17,<session>,
  // <call>,11", as a status or as the answer to an end; the moderator's leg
  // has call id 0).
  const auto party_legs_dropped = [&] {
    int n = 0;
    for (const std::string& text : payloads(" to ")) {
      n += text.rfind("17,", 0) == 0 && text.ends_with(",11") && !text.ends_with(",0,11");
    }
    return n;
  };
  const char* const numbers[] = {"5550100003", "5550100004", "5550100005"};
  const auto status_of = [&](const char* number) {
    std::string name = number;
    kt::client::FormatPhoneNumber(name);
    const int row = parties().FindParty(name, "");
    return row < 0 ? kt::client::kPartyUnknown : parties().GetStatus(row);
  };
  Run([&](CTessarovalDlg& main) {
    LogIn(account.user, account.password);
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; })) << Log();
    {
      FrozenSimulator frozen(SimulatorPid());
      ASSERT_TRUE(frozen.Frozen());
      for (const char* number : numbers) {
        ASSERT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main.m_hWnd, number));
      }
      ui().RunUntilIdle();
      const std::string log = Log();
      EXPECT_NE(std::string::npos, log.find("Calling StartSession("));
      EXPECT_EQ(log.rfind("Calling StartSession("), log.find("Calling StartSession(")) << log;
    }
    for (const char* number : numbers) {
      EXPECT_TRUE(ui().RunUntil([&] { return status_of(number) == kt::client::kPartyOn; })) << number << "\n"
                                                                                            << Log();
    }
    EXPECT_EQ(kt::client::kPartyOn, ModeratorStatus());
    // One start; the dials of its first party and of the two held ones.
    EXPECT_EQ(1, requests("20,"));
    EXPECT_EQ(3, requests("3,"));

    {
      FrozenSimulator frozen(SimulatorPid());
      ASSERT_TRUE(frozen.Frozen());
      Pick(kBob);
      ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
      ASSERT_NE(0, CallId(kBob));
      ui().script().ExpectBox("Network Connection Problem", "", IDOK);
      ui().Advance(kt::console::kStartDialMs);
      ASSERT_TRUE(WaitBox("Network Connection Problem")) << Log();
      EXPECT_EQ(0, CallId(kBob));
      EXPECT_EQ(kPartyOff, Status(kBob));
      EXPECT_TRUE(ui().IsVisible(Panel(), kt::console::IDC_DIAL));
      EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Panel(), kt::console::IDC_DIAL)));
    }
    ASSERT_TRUE(WaitStatus(kBob, kPartyOn)) << Log();
    EXPECT_NE(0, CallId(kBob));
    EXPECT_EQ(4, requests("3,")) << "Bob was dialled once";
    const int shown = parties().CountActive() - 1;  // the moderator aside
    EXPECT_EQ(4, shown);
    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
    // The end of the conference drops every party leg the service held.
    EXPECT_EQ(shown, party_legs_dropped());
  });
}

// The server stops mid-conference and never comes back: the library tries
// four times and gives up; the client tells the moderator, logs out and
// restarts, without asking about a conference it can no longer end.
TEST_F(ClientOutageE2e, ServerStoppedMidConferenceForGood) {
  const ktrig::Account account = rig_.account("console1");
  ASSERT_FALSE(account.user.empty());
  Run([&](CTessarovalDlg& main) {
    LogIn(account.user, account.password);
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kStateLoggedIn; })) << Log();
    ASSERT_TRUE(StartOn(kAnn));

    ASSERT_TRUE(KillServer());
    // While the box is up: logged out, and the list reset as the session is gone.
    ui().script().ExpectBox("Network Connection Problem", kNetworkLostText, IDOK, [&](HWND) {
      EXPECT_EQ(kStateLoggedOut, State());
      EXPECT_EQ(kPartyOff, Status(kAnn));
      EXPECT_EQ(kPartyOff, ModeratorStatus());
    });
    ASSERT_TRUE(RunOutTheReconnects());
    ASSERT_TRUE(WaitBox("Network Connection Problem")) << Log();
    EXPECT_TRUE(LoggedInOrder({"IP Connection Lost", "IP Connection Problem"}));
    EXPECT_TRUE(ui().RunUntil([&] { return !::IsWindow(main.m_hWnd) || !::IsWindowVisible(main.m_hWnd); }))
        << "the client did not close for its restart";
  });
  ASSERT_EQ(1u, shell_.Calls().size()) << "the client did not restart";
}

// The desktop session ends (the signal watcher's message on SIGTERM) while
// the box of a network lost for good is up: the signal's end of the window
// also ends the box, and the restart that was to follow it is called off.
// The program ends; no new copy starts.
TEST_F(ClientOutageE2e, TheDesktopSessionsEndOverTheLostNetworksBoxStartsNoNewCopy) {
  const ktrig::Account account = rig_.account("console1");
  ASSERT_FALSE(account.user.empty());
  Run([&](CTessarovalDlg& main) {
    LogIn(account.user, account.password);
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kStateLoggedIn; })) << Log();
    ASSERT_TRUE(KillServer());
    ui().script().ExpectBox("Network Connection Problem", kNetworkLostText,
                            kt::ui::HeadlessInteraction::kLeaveOpen,
                            [&](HWND) { main.PostMessage(WM_DESKTOP_SESSION_END, SIGTERM); });
    ASSERT_TRUE(RunOutTheReconnects());
    ASSERT_TRUE(WaitBox("Network Connection Problem")) << Log();
    EXPECT_TRUE(ui().RunUntil([&] { return !::IsWindow(main.m_hWnd) || !::IsWindowVisible(main.m_hWnd); }))
        << "the client did not close";
  });
  MSG quit;
  EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program ends";
  EXPECT_EQ(0u, shell_.Calls().size()) << "a new copy was started";
  EXPECT_TRUE(Logged("The program ends with the desktop session: no new copy is started")) << Log();
}

// The server stops in the middle of a log-in and does not come back: the
// log-in fails with a box, the client is logged out with the dialog up for
// another try, and nothing of the dead log-in arrives afterwards.
TEST_F(ClientOutageE2e, ServerStoppedDuringALogIn) {
  const ktrig::Account account = rig_.account("console1");
  ASSERT_FALSE(account.user.empty());
  Run([&](CTessarovalDlg& main) {
    {
      // The service is held still, so the log-in cannot pass the account
      // check however late this thread sees the connection come up.
      FrozenSimulator frozen(SimulatorPid());
      ASSERT_TRUE(frozen.Frozen());
      LogIn(account.user, account.password);
      // Killed once the connection is up, before the account check.
      ASSERT_TRUE(WaitLogged("IPConnection successful")) << Log();
      ASSERT_TRUE(KillServer());
    }
    // The library sees the loss, pauses, and its attempt to connect again fails.
    ui().script().ExpectBox("Log In Failure", kNetworkErrorText, IDOK);
    ASSERT_TRUE(ui().clock().WaitForDeadline(ui().clock().Ticks() + kReconnectPauseMs)) << Log();
    ui().Advance(kReconnectPauseMs);
    ASSERT_TRUE(WaitBox("Log In Failure")) << Log();
    ui().RunUntilIdle();
    EXPECT_TRUE(LoggedInOrder({"IP Connection Lost", "IPConnection failed", "Logout() = KTMSGERR_OK"}));
    EXPECT_EQ(kStateLoggedOut, State());
    EXPECT_FALSE(login_->InProgress());
    EXPECT_TRUE(::IsWindowVisible(Dialog()));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, IDC_LOGIN));

    // Well past the log-in's wait and the library's pauses: nothing more.
    const std::string log = Log();
    for (int i = 0; i < 7; ++i) ui().Advance(10000);
    ui().RunUntilIdle();
    EXPECT_EQ(1u, ui().script().Boxes().size());
    EXPECT_EQ(std::string::npos, Log().find("-> [", log.size())) << Log().substr(log.size());
  });
}

}  // namespace
