// The hint line, and what the network's events report to the conference
// panel: a log-in elsewhere, reconnections, a lost network, a service that
// is not available, with the restart that follows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "call_control_fixture.h"
#include "client/MainWindowMessages.h"
#include "client/SavedLogin.h"
#include "client/TessarovalApp.h"
#include "console/RestartPause.h"
#include "kelmo/ProtocolTypes.h"
#include "win32/clock.h"
#include "win32/sync.h"

using namespace kt::console;
using namespace kt::client;

class PanelEventsTest : public CallControlTest {
 protected:
  // The restart: the program started with "-r" in the current folder, and the main
  // window told to close (which it does once the test's step has returned).
  void ExpectRestart(CTessarovalDlg& main) {
    ExpectNewCopy();
    EXPECT_TRUE(CloseAsked(main));
  }
  // The program started with "-r" and the restarts in a row, in the current
  // folder (where the network library keeps its log), once since the mark;
  // its command line.
  std::string ExpectNewCopy() {
    std::vector<kt::process::ShellCall> calls = shell_.Calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(shell_mark_));
    EXPECT_EQ(1u, calls.size());
    if (calls.size() != 1) return "";
    const std::string folder = (root_ / "install").string();
    EXPECT_EQ("open", calls[0].verb);
    EXPECT_EQ("\"" + folder + "/tessaroval\"", calls[0].file);
    EXPECT_TRUE(calls[0].parameters.starts_with("-r,")) << calls[0].parameters;
    EXPECT_EQ(std::filesystem::current_path().string(), calls[0].directory);
    return calls[0].parameters;
  }
  // Marks the restarts so far as seen.
  void MarkShell() { shell_mark_ = shell_.Calls().size(); }
  bool NoRestart(CTessarovalDlg& main) { return shell_.Calls().size() == shell_mark_ && !CloseAsked(main); }
  static bool CloseAsked(CTessarovalDlg& main) {
    MSG msg;
    return ::PeekMessageA(&msg, main.m_hWnd, WM_FORCE_CLOSE, WM_FORCE_CLOSE, PM_NOREMOVE) != FALSE;
  }

  // The count of restarts in a row as stored; "-" when there is no file.
  static std::string StoredRestarts() {
    std::ifstream in(RestartsFilePath());
    if (!in) return "-";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void StoreRestarts(const std::string& text) { std::ofstream(RestartsFilePath()) << text; }
  // The button a hint names ("Click Unhold to ...", "... click Start to ...")
  // is shown: no hint names a button that another stands in for.
  void ExpectNamedButtonShown(const std::string& hint) {
    const std::size_t click = hint.find("lick ");
    const std::size_t to = hint.find(" to ", click);
    if (click == std::string::npos || to == std::string::npos) return;
    std::string name = hint.substr(click + 5, to - click - 5);
    if (name == "End Call") return;  // the context menu's command
    if (name == "'Add'") name = "Add";
    bool shown = false;
    for (const UINT id : {IDC_START, IDC_DIAL, IDC_CANCEL_DIAL, IDC_DROP, IDC_MUTE, IDC_UNMUTE, IDC_HOLD,
                          IDC_UNHOLD, IDC_ADD}) {
      if (Visible(id) && ui().Text(panel_window(), static_cast<int>(id)) == name) shown = true;
    }
    EXPECT_TRUE(shown) << "\"" << name << "\" is not the button shown: " << hint;
  }
  void LoseNetwork(CDialout& panel) {
    ui().script().ExpectBox("Network Connection Problem", kNetworkLostText, IDOK);
    panel.OnNetworkLost();
  }

  static constexpr char kNetworkLostText[] =
      "There was a problem detected with your network connection.\nPlease verify your Internet "
      "connection is stable and try logging in again.\n\nThe application must now be restarted...\n";
  std::size_t shell_mark_ = 0;
};

TEST_F(PanelEventsTest, HintForTheSelectedRow) {
  struct Case {
    int status;
    int other;  // another party's status
    const char* hint;
  } cases[] = {
      {kPartyOn, kPartyOff, "Click Drop to disconnect this party"},
      {kPartyDialing, kPartyOff, "Click Cancel Dial to cancel this call"},
      {kPartyUnavailable, kPartyOff, "Click Cancel Dial to cancel this call"},
      {kPartyBusy, kPartyOff, "Click Cancel Dial to cancel this call"},
      {kPartyDropped, kPartyOff, "Click Start to call this party again"},
      {kPartyHungUp, kPartyOff, "Click Start to call this party again"},
      {kPartyDropped, kPartyOn, "Click Dial to call this party again"},
      {kPartyHungUp, kPartyOn, "Click Dial to call this party again"},
      {kPartyHold, kPartyOff, "Click Unhold to restore this party"},
      {kPartyMute, kPartyOff, "Click UnMute to restore this party"},
      {kPartyUnknown, kPartyOff, ""},
      {kPartyTimedOut, kPartyOff, "Please try your call again"},
      // Start stands for Dial while no party is active.
      {kPartyOff, kPartyOff, "Click Start to call the party"},
      {kPartyOff, kPartyOn, "Click Dial to call the party"},
      {kPartyOff, kPartyBusy, "Click Cancel Dial to cancel this call"},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    AddParty(20, "Bob");
    for (const Case& c : cases) {
      SCOPED_TRACE(PartyStatusText(c.status));
      SetPartyStatus(10, c.status);
      SetPartyStatus(20, c.other);
      Pick(10);
      // A click on a row while another party dials leaves Cancel Dial shown.
      if (IsDialingStatus(c.other)) panel.ShowCancelDial(true);
      main.SetMiscInfo("-");
      panel.UpdateHint();
      EXPECT_EQ(c.hint, Hint());
      ExpectNamedButtonShown(Hint());
    }
    // Not logged in: the pane keeps its text.
    SetConnectionState(kStateStreamOpen);
    main.SetMiscInfo("-");
    panel.UpdateHint();
    EXPECT_EQ("-", Hint());
  });
}

TEST_F(PanelEventsTest, HintWithNoRowSelected) {
  constexpr char kAdd[] = "Click 'Add' to add a new party";
  constexpr char kSelect[] = "Select a party and click Dial to call them";
  constexpr char kSelectStart[] = "Select a party and click Start to call them";
  struct Case {
    int rows;
    int on;  // rows ON
    bool moderator_on;
    const char* hint;
  } cases[] = {
      {0, 0, false, kAdd},         {1, 1, false, "Click End Call to end your conference"},
      {1, 0, false, kAdd},         {1, 1, true, kAdd},
      {2, 0, false, kSelectStart}, {2, 1, true, kAdd},  // two active, two rows
      {3, 1, true, kSelect},                            // two active, three rows
      {3, 2, true, kAdd},                               // all three active
      {4, 2, true, kSelect},       {3, 1, false, kSelect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows, " << c.on << " on, moderator " << c.moderator_on);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      SetModeratorStatus(c.moderator_on ? kPartyOn : kPartyOff);
      for (int i = 0; i < c.rows; ++i)
        AddParty(10 + i, "P" + std::to_string(i), i < c.on ? kPartyOn : kPartyOff);
      panel.ClearSelection();
      panel.UpdateHint();
      EXPECT_EQ(c.hint, Hint());
      ExpectNamedButtonShown(Hint());
    });
  }
}

// After the fifth reconnection, an idle client restarts once it has been an
// hour without activity; never while a party is on the line.
TEST_F(PanelEventsTest, ReconnectRestartsOnlyAnIdleClientAfterTheFifth) {
  struct Case {
    std::time_t idle;
    bool party_on;
    bool restarts;
  } cases[] = {{3599, false, false}, {3600, false, true}, {7200, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "idle " << c.idle << (c.party_on ? ", party on" : ""));
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      MarkShell();
      AddParty(10, "Ann", c.party_on ? kPartyOn : kPartyOff);
      panel.SetLastActivity(kt::clock::Time() - c.idle);
      for (int i = 0; i < 5; ++i) panel.OnReconnect();
      EXPECT_EQ(5, panel.ReconnectCount());
      EXPECT_TRUE(NoRestart(main));
      // The reconnection clears the session client's connection problem.
      panel.Session().SetReconnectProblem(true);
      panel.OnReconnect();
      EXPECT_EQ(6, panel.ReconnectCount());
      EXPECT_EQ(c.restarts, Wrote("Detected too many reconnects. Restarting app..."));
      if (c.restarts) {
        ExpectRestart(main);
        EXPECT_EQ(kStateLoggedOut, panel.Session().GetConnectionState());
      } else {
        EXPECT_TRUE(NoRestart(main));
        EXPECT_EQ(0, panel.Session().HoldParty(1, true));
      }
    });
  }
}

TEST_F(PanelEventsTest, LogInElsewhereClearsAutoLogInAndRestarts) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    main.SetLoginInfo("moderator", "123456", 1);
    SetModeratorStatus(kPartyOn);
    AddParty(10, "Ann", kPartyOn);
    ui().script().ExpectBox(
        "Logged Out",
        "You have been logged out because the server detected a log in request from another "
        "workstation.\n\nTessaroval Desktop will now be restarted.",
        IDOK);
    panel.OnRemoteLogin();
    EXPECT_EQ(0, main.m_savedLogin.AutoLoginFlag());
    SavedLogin stored;
    std::string user_id;
    std::string passcode;
    stored.Load(InstallFolder(), user_id, passcode);
    EXPECT_EQ(0, stored.AutoLoginFlag());
    EXPECT_EQ("moderator", user_id);
    EXPECT_TRUE(Wrote("Login detected from another workstation. Restarting app..."));
    // Logged out, the list is reset without a question.
    EXPECT_EQ(kStateLoggedOut, panel.Session().GetConnectionState());
    EXPECT_EQ(kPartyOff, Status(10));
    EXPECT_EQ(kPartyOff, panel.ModeratorRow().GetStatus(0));
    ExpectRestart(main);
  });
}

TEST_F(PanelEventsTest, NetworkLostShowsLoggedOutAndRestarts) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    ui().script().ExpectBox(
        "Network Connection Problem",
        "There was a problem detected with your network connection.\nPlease verify your "
        "Internet connection is stable and try logging in again.\n\nThe application must now "
        "be restarted...\n",
        IDOK);
    panel.OnNetworkLost();
    EXPECT_EQ("Please Log In", Hint());
    ExpectRestart(main);
  });
}

// The network is lost for good during a conference: the session is gone, so
// the client logs out and resets the list as for a log-in elsewhere, and the
// restart closes it without asking about a conference it can no longer end.
TEST_F(PanelEventsTest, NetworkLostDuringAConferenceRestartsWithoutTheExitQuestion) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    SetModeratorStatus(kPartyOn);
    AddParty(10, "Ann", kPartyOn);
    ui().script().ExpectBox(
        "Network Connection Problem",
        "There was a problem detected with your network connection.\nPlease verify your "
        "Internet connection is stable and try logging in again.\n\nThe application must now "
        "be restarted...\n",
        IDOK);
    panel.OnNetworkLost();
    EXPECT_EQ(kStateLoggedOut, panel.Session().GetConnectionState());
    EXPECT_EQ(kPartyOff, Status(10));
    EXPECT_EQ(kPartyOff, panel.ModeratorRow().GetStatus(0));
    ExpectRestart(main);
    ui().RunUntilIdle();
    EXPECT_FALSE(main.IsWindowVisible());
    EXPECT_EQ(1u, ui().script().Boxes().size());
  });
}

// Drop All while a party's dial was just reported, then a log-out before the
// network reports the end: the ended session's records are dropped, so the
// log-out itself leaves the idle buttons, and the next session can Start.
TEST_F(PanelEventsTest, LogOutLeavesTheIdleButtonsForTheNextSession) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    SetModeratorStatus(kPartyOn);
    AddParty(10, "Ann", kPartyOn);
    AddParty(20, "Bob");
    main.ShowLogInButton(0);
    Pick(20);
    // What the network's report of Bob's dial does to the buttons.
    panel.SetStartPendingButtons();
    panel.ShowCancelDial(true);
    ui().script().ExpectBox("End Call", "Are you sure you want to drop all parties and end this call?",
                            IDYES);
    ASSERT_TRUE(ui().Click(panel_window(), IDC_DROP_ALL));
    ASSERT_TRUE(ui().Click(main.m_hWnd, IDC_LOGOUT));
    EXPECT_EQ(kStateLoggedOut, panel.Session().GetConnectionState());
    EXPECT_TRUE(Visible(IDC_START));
    EXPECT_FALSE(Visible(IDC_CANCEL_DIAL));
    EXPECT_TRUE(parties().IsWindowEnabled());
  });
}

// Start, then Log Out before the network has reported the call-back: the
// service is starting the conference, so the log-out is refused as during a
// conference (it left an unanswerable conference behind, and the start's
// timer later showed a network failure to a logged-out client).
TEST_F(PanelEventsTest, LogOutIsRefusedWhileAStartIsPending) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    main.ShowLogInButton(0);
    Pick(10);
    ASSERT_TRUE(ui().Click(panel_window(), IDC_START));
    ui().script().ExpectBox("Log Out", "You cannot log out while a conference is in progress.", IDOK);
    ASSERT_TRUE(ui().Click(main.m_hWnd, IDC_LOGOUT));
    EXPECT_EQ(kStateLoggedIn, panel.Session().GetConnectionState());
    EXPECT_NE(0u, panel.StartDialTimerId());
    EXPECT_EQ(1, CallId(10));
  });
}

// The desktop session ends (SIGTERM) while the box of a lost network or of a
// log-in elsewhere is up, or while a restart's pause runs: the signal's end
// of the window also ends the box, and the restart that was to follow it
// starts no new copy; the program just ends.
TEST_F(PanelEventsTest, TheDesktopSessionsEndCallsARestartOff) {
  struct Case {
    const char* what;
    const char* box;  // open when the signal comes; none: the box was answered
    bool elsewhere;   // a log-in elsewhere, else a lost network
    std::string stored_before, stored_after;
  } const cases[] = {
      {"the lost network's box", "Network Connection Problem", false, "-", "-"},
      {"the log-in elsewhere's box", "Logged Out", true, "-", "-"},
      {"a restart's pause", nullptr, false, "1\n", "2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      if (c.stored_before != "-") StoreRestarts(c.stored_before);
      MarkShell();
      const auto session_ends = [&] { main.PostMessage(WM_DESKTOP_SESSION_END, SIGTERM); };
      if (c.box) {
        ui().script().ExpectBox(c.box, "", kt::ui::HeadlessInteraction::kLeaveOpen,
                                [&](HWND) { session_ends(); });
        if (c.elsewhere) {
          panel.OnRemoteLogin();
        } else {
          panel.OnNetworkLost();
        }
      } else {
        LoseNetwork(panel);
        ASSERT_TRUE(panel.RestartWaiting());
        session_ends();
        ui().RunUntilIdle();
        ui().Advance(kt::console::RestartPauseMs(1));
      }
      EXPECT_EQ(shell_mark_, shell_.Calls().size()) << "a new copy was started";
      if (c.box) {
        EXPECT_TRUE(Wrote("The program ends with the desktop session: no new copy is started"));
      }
      EXPECT_FALSE(main.IsWindowVisible());
      EXPECT_EQ(c.stored_after, StoredRestarts());
    });
    MSG quit;
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program ends";
  }
}

// A report that restarts the client while the box of an earlier one is up
// (its loop runs the network's later records) starts no second copy.
TEST_F(PanelEventsTest, OnlyTheFirstReportRestarts) {
  constexpr char kLostText[] =
      "There was a problem detected with your network connection.\nPlease verify your Internet "
      "connection is stable and try logging in again.\n\nThe application must now be restarted...\n";
  constexpr char kElsewhereText[] =
      "You have been logged out because the server detected a log in request from another "
      "workstation.\n\nTessaroval Desktop will now be restarted.";
  enum Report { kLost, kElsewhere, kReconnect };
  struct Case {
    Report first;
    Report then;
  } cases[] = {{kLost, kLost}, {kLost, kElsewhere}, {kLost, kReconnect}, {kElsewhere, kLost}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " then " << c.then);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      MarkShell();
      main.SetLoginInfo("moderator", "123456", 1);
      // Five reconnections and an hour idle: the next reconnection restarts.
      panel.SetLastActivity(kt::clock::Time() - 3600);
      for (int i = 0; i < 5; ++i) panel.OnReconnect();
      const auto report = [&panel](Report r) {
        if (r == kLost) panel.OnNetworkLost();
        if (r == kElsewhere) panel.OnRemoteLogin();
        if (r == kReconnect) panel.OnReconnect();
      };
      const bool lost_first = c.first == kLost;
      ui().script().ExpectBox(lost_first ? "Network Connection Problem" : "Logged Out",
                              lost_first ? kLostText : kElsewhereText, IDOK, [&](HWND) { report(c.then); });
      const std::size_t boxes = ui().script().Boxes().size();
      report(c.first);
      ExpectRestart(main);
      EXPECT_EQ(boxes + 1, ui().script().Boxes().size());
      // A log-in elsewhere keeps the restarted client from logging in by itself.
      const bool elsewhere = c.first == kElsewhere || c.then == kElsewhere;
      EXPECT_EQ(elsewhere ? 0 : 1, main.m_savedLogin.AutoLoginFlag());
    });
  }
}

// The service is not available: after half a second the log-in's wait ends
// as cancelled and the box shows, unless the log-in's own failure box is up.
TEST_F(PanelEventsTest, ServiceUnavailable) {
  for (const bool failure_shown : {false, true}) {
    SCOPED_TRACE(failure_shown ? "\"Log In Failure\" shown" : "no failure box");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      HANDLE cancelled = main.m_hLoginEvents[5];
      ::ResetEvent(cancelled);
      HWND failure = nullptr;
      if (failure_shown) {
        failure = ::CreateWindowExA(0, "Static", "Log In Failure", WS_POPUP | WS_VISIBLE, 0, 0, 100, 40,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, failure);
      } else {
        ui().script().ExpectBox(
            "Service Unavailable",
            "Service is temporarily unavailable due to adverse network conditions. \nPlease "
            "try again later.",
            IDOK);
      }
      ui().clock().SetAutoAdvance(true);
      const std::size_t pauses = ui().clock().Pauses().size();
      panel.ShowServiceUnavailable();
      ui().clock().SetAutoAdvance(false);
      const std::vector<std::uint64_t> taken = ui().clock().Pauses();
      ASSERT_EQ(pauses + 1, taken.size());
      EXPECT_EQ(500u, taken.back());
      EXPECT_EQ(failure_shown ? WAIT_TIMEOUT : WAIT_OBJECT_0, ::WaitForSingleObject(cancelled, 0));
      if (failure) ::DestroyWindow(failure);
    });
  }
}

// Restarts in a row wait before the new copy starts: at once with no count
// stored, then 5 s doubling up to 5 minutes. A count that cannot be read
// counts none (this copy was started by hand: it carries none either). Meanwhile only this copy runs, its
// window usable; the new count is stored whole, private to the user.
TEST_F(PanelEventsTest, RestartsInARowWaitLongerEachTime) {
  const std::string kFolder = "<folder>";
  struct Case {
    std::string stored;  // "-": no file
    std::uint64_t pause;
    std::string after;
  } cases[] = {
      {"-", 0, "1\n"},
      {"0\n", 0, "1\n"},
      {"1\n", 5'000, "2\n"},
      {"2\n", 10'000, "3\n"},
      {"6\n", 160'000, "7\n"},
      {"7\n", 300'000, "8\n"},
      {"1000\n", 300'000, "1000\n"},
      // Not a count the client wrote.
      {"3", 0, "1\n"},
      {"x\n", 0, "1\n"},
      {"-3\n", 0, "1\n"},
      {"1001\n", 0, "1\n"},
      {std::string(40, '1') + "\n", 0, "1\n"},
      {kFolder, 0, kFolder},  // cannot be read nor written: no pause, said in the error log
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      if (c.stored == kFolder) {
        std::filesystem::create_directory(RestartsFilePath());
      } else if (c.stored != "-") {
        StoreRestarts(c.stored);
      }
      MarkShell();
      LoseNetwork(panel);
      EXPECT_EQ(c.pause != 0, panel.RestartWaiting());
      std::string line;
      if (c.pause != 0) {
        ui().Advance(c.pause - 1);
        EXPECT_TRUE(NoRestart(main));
        EXPECT_TRUE(main.IsWindowVisible());
        EXPECT_TRUE(main.IsWindowEnabled());
        EXPECT_TRUE(Wrote("the client restarts in " + std::to_string(c.pause / 1000) + " seconds"));
        ui().Advance(1);
        line = ExpectNewCopy();
        EXPECT_FALSE(panel.RestartWaiting());
      } else {
        line = ExpectNewCopy();
        EXPECT_TRUE(CloseAsked(main));
      }
      // The new copy gets the count on its command line too.
      EXPECT_EQ("-r," + (c.stored == kFolder ? "1" : c.after.substr(0, c.after.size() - 1)), line);
      if (c.stored == kFolder) {
        EXPECT_TRUE(std::filesystem::is_directory(RestartsFilePath()));
        EXPECT_TRUE(Wrote("@E Cannot write"));
        return;
      }
      EXPECT_EQ(c.after, StoredRestarts());
      EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::status(RestartsFilePath()).permissions());
    });
  }
}

// A log-in that stays up, without a loss, for the watch's time forgets the
// restarts in a row: the next restart goes at once. A loss or a reconnection
// starts the watch again; a log-in that has ended by then forgets nothing.
TEST_F(PanelEventsTest, ALogInThatLastsForgetsTheRestartsInARow) {
  for (const bool still_logged_in : {true, false}) {
    SCOPED_TRACE(still_logged_in ? "still logged in" : "logged out meanwhile");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      StoreRestarts("4\n");
      Deliver(KTSTATUS_BAUTH, KTSTATUS_OK, -1);
      SetConnectionState(kStateLoggedIn);  // as the log-in's completion leaves it
      ui().Advance(kLastingLogInMs - 1'000);
      Deliver(KTSTATUS_IPCONNECTIONLOST, KTSTATUS_OK, -1);
      ui().Advance(kLastingLogInMs - 1'000);
      Deliver(KTSTATUS_IPRECONNECTED, KTSTATUS_OK, -1);
      ui().Advance(kLastingLogInMs - 1);
      EXPECT_EQ("4\n", StoredRestarts());
      if (!still_logged_in) SetConnectionState(kStateLoggedOut);
      ui().Advance(1);
      EXPECT_EQ(still_logged_in ? "-" : "4\n", StoredRestarts());
      EXPECT_EQ(still_logged_in, Wrote("The log-in has lasted: the next restart does not wait"));
      if (!still_logged_in) return;
      SetConnectionState(kStateLoggedIn);
      MarkShell();
      LoseNetwork(panel);
      ExpectRestart(main);
      EXPECT_EQ("1\n", StoredRestarts());
    });
  }
}

// The user logs in while a restart waits out its pause: the restart is
// called off (the count stays until the log-in lasts), and a later loss
// restarts again after the next pause.
TEST_F(PanelEventsTest, ALogInDuringTheRestartsPauseCallsItOff) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    StoreRestarts("2\n");
    MarkShell();
    LoseNetwork(panel);
    ASSERT_TRUE(panel.RestartWaiting());
    ui().Advance(5'000);
    Deliver(KTSTATUS_BAUTH, KTSTATUS_OK, -1);
    SetConnectionState(kStateLoggedIn);
    EXPECT_FALSE(panel.RestartWaiting());
    EXPECT_TRUE(Wrote("Logged in while the restart waited: the restart is called off"));
    ui().Advance(10'000);
    EXPECT_TRUE(NoRestart(main));
    EXPECT_EQ("3\n", StoredRestarts());

    LoseNetwork(panel);
    ui().Advance(20'000 - 1);
    EXPECT_TRUE(NoRestart(main));
    ui().Advance(1);
    ExpectNewCopy();
    EXPECT_EQ("4\n", StoredRestarts());
  });
}

// The data folder cannot keep the count (a folder in the file's place; a
// read-only folder, which only a user other than root meets): each copy
// hands the count to the next on its command line, which the next copy
// reads, so restarts in a row still wait 0, 5, 10, 20, 40 s.
TEST_F(PanelEventsTest, RestartsInARowWaitWhenTheDataFolderFails) {
  enum Store { kFolderInPlace, kReadOnlyFolder };
  for (const Store store : {kFolderInPlace, kReadOnlyFolder}) {
    if (store == kReadOnlyFolder && ::geteuid() == 0) continue;  // root writes there all the same
    SCOPED_TRACE(store == kFolderInPlace ? "a folder in the file's place" : "a read-only data folder");
    std::string line;  // the first copy is started by hand
    for (const std::uint64_t pause : {0u, 5'000u, 10'000u, 20'000u, 40'000u}) {
      SCOPED_TRACE(pause);
      RunPanel(
          [&](CTessarovalDlg& main, CDialout& panel) {
            LogIn(main, panel);
            const std::filesystem::path data = kt::client::DataFolder();
            struct Writable {
              std::filesystem::path folder;
              ~Writable() { std::filesystem::permissions(folder, std::filesystem::perms::owner_all); }
            } writable{data};
            if (store == kFolderInPlace) {
              std::filesystem::create_directory(RestartsFilePath());
            } else {
              std::filesystem::permissions(
                  data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            }
            MarkShell();
            LoseNetwork(panel);
            if (pause != 0) {
              ui().Advance(pause - 1);
              EXPECT_TRUE(NoRestart(main));
              ui().Advance(1);
            }
            line = ExpectNewCopy();
            EXPECT_TRUE(Wrote("@E Cannot write"));
          },
          line.c_str());
    }
    EXPECT_EQ("-r,5", line);
  }
}

// The count on a restarted copy's command line: digits as they stand, up to
// the largest count; a damaged count makes the restart wait the longest.
TEST_F(PanelEventsTest, TheCountOnTheCommandLine) {
  const struct {
    const char* line;
    int count;
  } cases[] = {
      {"", 0},
      {"-r", 0},
      {"-r,0", 0},
      {"-r,7", 7},
      {"-r,1000", 1000},
      {"-r,1001", 1000},
      {"-r,99999999999999999999", 1000},
      {"-r,", 1000},
      {"-r,x", 1000},
      {"-r,-3", 1000},
      {"-r, 3", 1000},
      {"-r,3,4", 1000},
      {"qvc://5551234/", 0},
      {"-rr", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.count, RestartsCarried(c.line)) << c.line;
  EXPECT_EQ("-r,3", RestartCommandLine(3));
  EXPECT_EQ("-r,1000", RestartCommandLine(5000));
}
