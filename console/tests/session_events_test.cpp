// The network's event records on their way to the conference panel: posted
// to the real main window as the session client posts them, applied to the
// party rows, the moderator row, the buttons, the main window, the
// connection state and the log-in events; dropped when they mean nothing,
// name a leg no row carries, belong to an ended session or are still queued
// when the window closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "call_control_fixture.h"
#include "client/CoalescedReport.h"
#include "client/LoginEvents.h"
#include "client/MainWindowMessages.h"
#include "client/ServerLines.h"
#include "client/SessionClient.h"
#include "client/SessionEvent.h"
#include "ui/message_wait.h"
#include "win32/fake_clock.h"
#include "win32/sync.h"
#include "window_proc_hook.h"

using namespace kt::console;
using namespace kt::client;

class SessionEventsTest : public CallControlTest {
 protected:
  // Hands the record to the panel directly: what it posts stays queued.
  void Handle(int state, int status, int leg, const std::function<void(KTMESSAGE_STATUS&)>& fill = {}) {
    auto event = MakeEvent(state, status, leg, panel().Session().SessionGeneration());
    if (fill) fill(*event->record);
    panel().HandleSessionEvent(*event);
  }
  bool Posted(UINT message) {
    MSG msg;
    return ::PeekMessage(&msg, main_->m_hWnd, message, message, PM_REMOVE) != FALSE;
  }
  bool IsSet(LoginEvent which) {
    return ::WaitForSingleObject(main_->m_hLoginEvents[which], 0) == WAIT_OBJECT_0;
  }
  void ResetLoginEvents() {
    for (HANDLE event : main_->m_hLoginEvents) ::ResetEvent(event);
  }
  void Mark() { log_mark_ = Log().size(); }
  bool OffHook() const { return ::IsWindowVisible(::GetDlgItem(main_->m_hWnd, IDC_OFFHOOK)) != FALSE; }
  std::string CallTime() { return ui().Text(main_->m_hWnd, IDC_CALLTIME); }
  void DisableAdd() { ::EnableWindow(::GetDlgItem(panel_window(), IDC_ADD), FALSE); }
  void PlaceParty(int data_id, int leg, int status) {
    SetPartyStatus(data_id, status);
    parties().SetCallId(parties().FindByDataId(data_id), leg);
  }
  // Reports `count` records through a session client into the panel's
  // route, on a thread of its own as the library's dispatcher does, without
  // running the window's queue; `fill` makes the i-th record.
  void Flood(int count, const std::function<void(int, KTMESSAGE_STATUS&)>& fill) {
    SessionClient client(panel().Session().EventRoute());
    std::thread dispatcher([&] {
      for (int i = 0; i < count; ++i) {
        auto* record = new KTMESSAGE_STATUS;
        record->CallStatus = KTSTATUS_OK;
        fill(i, *record);
        client.USER_CALLBACK(record);
      }
    });
    dispatcher.join();
  }
  static std::function<void(int, KTMESSAGE_STATUS&)> Each(int state, int leg) {
    return [state, leg](int, KTMESSAGE_STATUS& r) {
      r.CallState = state;
      r.LegID = leg;
    };
  }
  std::size_t Pending() { return panel().Session().EventRoute().Pending(); }
  // The report of a rejected callback, modal as the program's dialog is: a
  // box in its place, which the script sees.
  void UseProblemsReport() {
    parts_.problems = [](CTessarovalDlg& main, const char* text) {
      main.MessageBox(text, "Problems?", MB_OK);
    };
  }
};

// Each record for a party's leg, from the row's status before: the row's
// status and CALL ID after, whether the buttons went to the idle set, and the
// line logged. Another party's row never changes.
TEST_F(SessionEventsTest, PartyLegRecords) {
  enum Buttons { kUnchanged, kIdle, kPending };
  struct Case {
    int state;
    int status;
    int before;
    int after;
    int leg_after;
    Buttons buttons;
    const char* line;
  } cases[] = {
      {KTSTATUS_DIALING, KTSTATUS_OK, kPartyOff, kPartyDialing, 3, kPending, "LegID=3 | CallId=99: DIALING"},
      {KTSTATUS_DIALING, KTSTATUS_OK, kPartyOn, kPartyOn, 3, kUnchanged,
       "DIALING invalid: Party is already online"},
      {KTSTATUS_DIALING, KTSTATUS_OK, kPartyHold, kPartyHold, 3, kUnchanged, "DIALING invalid"},
      {KTSTATUS_CONNECTED, KTSTATUS_OK, kPartyDialing, kPartyOn, 3, kIdle, "LegID=3 | CallId=99: CONNECTED"},
      {KTSTATUS_CONNECTED, KTSTATUS_OK, kPartyHold, kPartyHold, 3, kUnchanged,
       "LegID=3 | CallId=99: CONNECTED"},
      {KTSTATUS_BADNUMBER, KTSTATUS_OK, kPartyDialing, kPartyUnavailable, 3, kUnchanged,
       "LegID=3: BADNUMBER"},
      {KTSTATUS_HOLD, KTSTATUS_OK, kPartyOn, kPartyHold, 3, kUnchanged, "LegID=3 | CallId=99: HOLD"},
      {KTSTATUS_BUSY, KTSTATUS_OK, kPartyDialing, kPartyBusy, 3, kUnchanged, "LegID=3 | CallId=99: BUSY"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, kPartyOn, kPartyOff, 0, kIdle, "LEGDROPPED | CALLENDED"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, kPartyHold, kPartyOff, 0, kIdle, "LEGDROPPED | CALLENDED"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, kPartyMute, kPartyOff, 0, kIdle, "LEGDROPPED | CALLENDED"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, kPartyBusy, kPartyOff, 0, kIdle, "LEGDROPPED | CALLENDED"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, kPartyUnavailable, kPartyOff, 0, kIdle,
       "LEGDROPPED | CALLENDED"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, kPartyUnknown, kPartyUnknown, 3, kIdle,
       "LEGDROPPED | CALLENDED"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, kPartyTimedOut, kPartyTimedOut, 3, kIdle,
       "LEGDROPPED | CALLENDED"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_LEGDROPPED, kPartyOn, kPartyOff, 0, kIdle,
       "LegID=3 | CallId=99: LEGDROPPED | LEGDROPPED"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_BADNUMBER, kPartyUnavailable, kPartyUnavailable, 3, kIdle,
       "LegID=3 | CallId=99: LEGDROPPED | BADNUMBER"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_MSGACK, kPartyOn, kPartyOn, 3, kUnchanged,
       "LegID=3 | CallId=99: LEGDROPPED | MSGACK"},
      {KTSTATUS_LEGDROPPED, KTSTATUS_FAILED, kPartyOn, kPartyUnknown, 3, kIdle,
       "LegID=3 | CallId=99: LEGDROPPED | UNKNOWN / Call Status=26"},
      {KTSTATUS_IDLE, KTSTATUS_OK, kPartyOn, kPartyOn, 3, kUnchanged, "LegID=3: IDLE"},
      {KTSTATUS_WAITINGTODIAL, KTSTATUS_OK, kPartyOn, kPartyOn, 3, kUnchanged, "LegID=3: WAITINGTODIAL"},
      {KTSTATUS_LISTENONLY, KTSTATUS_OK, kPartyMute, kPartyMute, 3, kUnchanged, "LegID=3: LISTENONLY"},
      {KTSTATUS_RINGING, KTSTATUS_OK, kPartyDialing, kPartyDialing, 3, kUnchanged,
       "LegID=3 | CallId=99: RINGING"},
      {KTSTATUS_CALLERROR, KTSTATUS_OK, kPartyDialing, kPartyDialing, 3, kUnchanged,
       "LegID=3 | CallId=99: CALLERROR"},
      // States without a meaning here: logged as errors, the buttons idle.
      {KTSTATUS_MSGACK, KTSTATUS_OK, kPartyOn, kPartyOn, 3, kIdle,
       "@E Unknown Call State=9 | Call Status=25 | LegID=3"},
      {19, KTSTATUS_OK, kPartyOn, kPartyOn, 3, kIdle, "@E Unknown Call State=19 | Call Status=25 | LegID=3"},
      {31, -4, kPartyOn, kPartyOn, 3, kIdle, "@E Unknown Call State=31 | Call Status=27 | LegID=3"},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    AddParty(20, "Bob");
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "state " << c.state << ", status " << c.status << ", row "
                                        << PartyStatusText(c.before));
      PlaceParty(10, 3, c.before);
      PlaceParty(20, 4, kPartyOn);
      ui().RunUntilIdle();
      DisableAdd();
      main.SetCallStatus("On Hook");
      Mark();
      Deliver(c.state, c.status, 3);
      EXPECT_EQ(c.after, Status(10));
      EXPECT_EQ(c.leg_after, CallId(10));
      EXPECT_EQ(kPartyOn, Status(20));
      EXPECT_EQ(4, CallId(20));
      EXPECT_EQ(c.buttons == kIdle, Enabled(IDC_ADD));
      EXPECT_EQ(c.buttons == kPending, OffHook());
      if (c.buttons == kPending) {
        EXPECT_TRUE(Visible(IDC_CANCEL_DIAL));
        EXPECT_TRUE(Enabled(IDC_DROP_ALL));
      }
      EXPECT_TRUE(Wrote("-> [LegID=3 | CallState=" + std::to_string(c.state)));
      EXPECT_TRUE(Wrote(c.line)) << Log().substr(log_mark_);
    }
  });
}

// Rows are found by CALL ID, the first from the top; a leg that no row
// carries drops the record after its first line, without a hint.
TEST_F(SessionEventsTest, RowByCallIdAndAbsentLeg) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    Mark();
    main.SetMiscInfo("-");
    Deliver(KTSTATUS_HOLD, KTSTATUS_OK, 5);
    EXPECT_TRUE(Wrote("-> [LegID=5 | CallState=6 | CallStatus=25]"));
    EXPECT_TRUE(Wrote("LegID=5: no party on the call list; event dropped"));
    EXPECT_FALSE(Wrote("HOLD"));
    EXPECT_EQ("-", Hint());

    AddParty(10, "Ann");
    AddParty(20, "Bob");
    PlaceParty(10, 7, kPartyOn);
    PlaceParty(20, 8, kPartyOn);
    Deliver(KTSTATUS_HOLD, KTSTATUS_OK, 8);
    EXPECT_EQ(kPartyOn, Status(10));
    EXPECT_EQ(kPartyHold, Status(20));
    // The party left the list: its leg's record reaches no other row.
    parties().RemoveParty(20);
    Mark();
    Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 8);
    EXPECT_TRUE(Wrote("LegID=8: no party on the call list; event dropped"));
    EXPECT_EQ(kPartyOn, Status(10));
    EXPECT_EQ(7, CallId(10));
  });
}

// The moderator's leg (0, and the negative legs of connection events): the
// moderator row, the session id, the end of the conference.
TEST_F(SessionEventsTest, ModeratorLegAndTheEndOfTheConference) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    AddParty(20, "Bob");
    // Dialling the moderator: no "already online" check for leg 0.
    SetModeratorStatus(kPartyOn);
    Mark();
    Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 0);
    EXPECT_EQ(kPartyDialing, panel.ModeratorRow().GetStatus(0));
    EXPECT_TRUE(Wrote("LegID=0 | CallId=99: DIALING"));
    EXPECT_TRUE(Wrote("Session Id = 4711"));
    EXPECT_EQ(kSessionId, main.m_nSessionId);
    EXPECT_TRUE(OffHook());
    EXPECT_FALSE(Enabled(IDC_ADD));
    EXPECT_TRUE(Visible(IDC_CANCEL_DIAL));

    Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, -1);
    EXPECT_EQ(kPartyOn, panel.ModeratorRow().GetStatus(0));
    // Connected again while not dialling: no change.
    SetModeratorStatus(kPartyHold);
    Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
    EXPECT_EQ(kPartyHold, panel.ModeratorRow().GetStatus(0));
    Deliver(KTSTATUS_BUSY, KTSTATUS_OK, 0);
    EXPECT_EQ(kPartyBusy, panel.ModeratorRow().GetStatus(0));
    Mark();
    Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_FAILED, 0);
    EXPECT_TRUE(Wrote("@E LegID=0: LEGDROPPED | Unexpected Call Status=26"));
    EXPECT_EQ(kPartyBusy, panel.ModeratorRow().GetStatus(0));

    // The conference ended with parties on it: every row off, without a leg.
    SetModeratorStatus(kPartyOn);
    panel.ModeratorRow().SetCallId(0, 1);
    PlaceParty(10, 3, kPartyOn);
    PlaceParty(20, 4, kPartyDialing);
    main.SetCallStatus("Off Hook");
    ::SetDlgItemTextA(main.m_hWnd, IDC_CALLTIME, "Call Time: 00:01:02");
    DisableAdd();
    Mark();
    Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0);
    EXPECT_TRUE(Wrote("LegID=0: LEGDROPPED | CALLENDED"));
    EXPECT_TRUE(Wrote("Disconnecting all parties..."));
    for (int data_id : {10, 20}) {
      EXPECT_EQ(kPartyOff, Status(data_id));
      EXPECT_EQ(0, CallId(data_id));
    }
    EXPECT_EQ(kPartyOff, panel.ModeratorRow().GetStatus(0));
    EXPECT_EQ("", panel.ModeratorRow().GetItemText(0, 4));
    EXPECT_FALSE(OffHook());
    EXPECT_EQ("Call Time: 00:00:00", CallTime());
    EXPECT_TRUE(Enabled(IDC_ADD));

    // Again with nobody on it (the moderator counts too): the call still ends.
    SetModeratorStatus(kPartyOff);
    panel.ModeratorRow().SetCallId(0, 1);
    main.SetCallStatus("Off Hook");
    ::SetDlgItemTextA(main.m_hWnd, IDC_CALLTIME, "Call Time: 00:01:02");
    Mark();
    Deliver(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0);
    EXPECT_TRUE(Wrote("All parties already disconnected"));
    EXPECT_FALSE(Wrote("Disconnecting all parties..."));
    EXPECT_EQ("1", panel.ModeratorRow().GetItemText(0, 4));
    EXPECT_FALSE(OffHook());
    EXPECT_EQ("Call Time: 00:00:00", CallTime());

    // KTSTATUS_CALLENDED as a state resets the rows but not the moderator.
    SetModeratorStatus(kPartyOn);
    PlaceParty(10, 3, kPartyHold);
    main.SetCallStatus("Off Hook");
    Mark();
    Deliver(KTSTATUS_CALLENDED, KTSTATUS_OK, 0);
    EXPECT_TRUE(Wrote("LegID=0: CALLENDED"));
    EXPECT_TRUE(Wrote("Disconnecting all parties..."));
    EXPECT_EQ(kPartyOff, Status(10));
    EXPECT_EQ(0, CallId(10));
    EXPECT_EQ(kPartyOn, panel.ModeratorRow().GetStatus(0));
    EXPECT_FALSE(OffHook());
  });
}

// The log-in steps move the connection state and set the log-in events; the
// handling never reaches state 1.
TEST_F(SessionEventsTest, LogInSteps) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    ResetLoginEvents();
    SetConnectionState(kStateLoginRequested);
    main.SetMiscInfo("Initializing network connection...");
    Mark();
    Deliver(KTSTATUS_IPCONNECTION, KTSTATUS_OK, -1);
    EXPECT_TRUE(Wrote("IPConnection successful"));
    EXPECT_EQ(kStateNetworkUp, panel.Session().GetConnectionState());
    EXPECT_FALSE(OffHook());
    EXPECT_EQ("Please Log In", Hint());
    Deliver(KTSTATUS_JCONNECTION, KTSTATUS_OK, -1);
    EXPECT_TRUE(Wrote("JConnection successful"));
    EXPECT_EQ(kStateStreamOpen, panel.Session().GetConnectionState());
    EXPECT_EQ("Logging in... Please wait...", Hint());
    Deliver(KTSTATUS_JAUTH, KTSTATUS_OK, -1);
    EXPECT_TRUE(Wrote("JAuth successful"));
    EXPECT_EQ(kStateAuthenticated, panel.Session().GetConnectionState());
    for (int which = 0; which < kLoginEventCount; ++which) EXPECT_FALSE(IsSet(LoginEvent(which))) << which;
    Deliver(KTSTATUS_BAUTH, KTSTATUS_OK, -1, [](KTMESSAGE_STATUS& r) {
      r.UserID = 321;
      r.ResellerID = 7;
      r.max_ports = 12;
    });
    EXPECT_TRUE(Wrote("BAuth successful"));
    EXPECT_TRUE(Wrote("USER ID=321 | RESELLER ID=7"));
    EXPECT_EQ(321, main.m_nUserIdNum);
    EXPECT_EQ(12, main.m_nMaxPorts);
    EXPECT_EQ(1, main.m_bLoginCompleting);
    EXPECT_TRUE(IsSet(kLoggedIn));
    EXPECT_EQ(kStateAuthenticated, panel.Session().GetConnectionState());
  });
}

// A failed step sets its log-in event (and only that one), showing nothing.
TEST_F(SessionEventsTest, FailedLogInSteps) {
  struct Case {
    int state;
    LoginEvent event;
    const char* line;
  } cases[] = {
      {KTSTATUS_IPCONNECTION, kNetworkError, "IPConnection failed"},
      {KTSTATUS_JCONNECTION, kServiceUnavailable, "JConnection failed"},
      {KTSTATUS_JAUTH, kLoginRefused, "JAuth failed"},
      {KTSTATUS_BAUTH, kLoginRefused, "BAuth failed"},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      ResetLoginEvents();
      SetConnectionState(kStateLoginRequested);
      Mark();
      Deliver(c.state, KTSTATUS_FAILED, -1);
      EXPECT_TRUE(Wrote(c.line));
      for (int which = 0; which < kLoginEventCount; ++which) {
        EXPECT_EQ(which == c.event, IsSet(LoginEvent(which))) << which;
      }
      EXPECT_EQ(kStateLoginRequested, panel.Session().GetConnectionState());
      EXPECT_EQ(0, main.m_bLoginCompleting);
    }
    EXPECT_TRUE(ui().script().Boxes().empty());
  });
}

// The account answer's values as the main window keeps them.
TEST_F(SessionEventsTest, AccountCheck) {
  struct Case {
    const char* email;
    const char* phone;
    int pin_flag;
    int international;
    const char* email_kept;  // null: the built-in support address
    const char* dial_in_kept;
    int meet_me_security;
    int intl_kept;
  } cases[] = {
      {"ann@example.com", "2125550123", 1, 1, "ann@example.com", "2125550123", 1, 1},
      {"", "", 0, 2, nullptr, nullptr, 0, 0},
      {"not an address", "12", 5, 0, nullptr, nullptr, 1, 0},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.email);
      main.m_nMaxPorts = 9;
      Deliver(KTSTATUS_BAUTH, KTSTATUS_OK, -1, [&](KTMESSAGE_STATUS& r) {
        r.UserID = 5;
        r.Email = c.email;
        r.Phone = c.phone;
        r.PinFlag3 = c.pin_flag;
        r.EnableINT = c.international;
      });
      const ClientSettings& s = main.m_settings;
      EXPECT_STREQ(c.email_kept ? c.email_kept : s.m_szDefaultAccountEmail, s.m_szAccountEmail);
      EXPECT_STREQ(c.dial_in_kept ? c.dial_in_kept : s.m_szDefaultMeetMeDnis, s.m_szMeetMeDnis);
      EXPECT_EQ(c.meet_me_security, main.m_bMeetMeSecurity);
      EXPECT_EQ(c.intl_kept, s.m_bAllowIntl);
      // An answer without max_ports leaves the record's 0.
      EXPECT_EQ(0, main.m_nMaxPorts);
    }
    EXPECT_NE('\0', main.m_settings.m_szDefaultAccountEmail[0]);
  });
}

// The three private messages the records post to the main window, and the
// versions the version answer leaves.
TEST_F(SessionEventsTest, PostedMessages) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    Mark();
    main.m_nSessionId = kSessionId;
    const auto answer = [](int on) {
      return [on](KTMESSAGE_STATUS& r) {
        r.RecordOn = on;
        r.RecordSession = kSessionId;
      };
    };
    panel.RecordRequested(RecordRequestKind::kStart);
    Handle(KTSTATUS_RECORDRESULT, KTSTATUS_OK, 0, answer(1));
    EXPECT_TRUE(Wrote("SessionId=4711: Record start request successful"));
    EXPECT_TRUE(Posted(WM_RECORD_ACK));
    panel.RecordRequested(RecordRequestKind::kStop);
    Handle(KTSTATUS_RECORDRESULT, KTSTATUS_OK, 0, answer(0));
    EXPECT_TRUE(Wrote("SessionId=4711: Record stop request successful"));
    EXPECT_TRUE(Posted(WM_RECORD_ACK));
    Handle(KTSTATUS_RECORDRESULT, KTSTATUS_FAILED, 0, answer(0));
    EXPECT_TRUE(Wrote("SessionId=4711: Record start/stop request failed"));
    EXPECT_FALSE(Posted(WM_RECORD_ACK));
    panel.ForgetRecordRequest();

    Handle(KTSTATUS_CALLBACKREJECTED, KTSTATUS_OK, -1);
    EXPECT_TRUE(Wrote("Got callback rejection"));
    EXPECT_TRUE(Posted(WM_CALLBACK_REJECTED));

    auto event = MakeEvent(KTSTATUS_VERSIONINFO, KTSTATUS_OK, -1, panel.Session().SessionGeneration());
    const std::string long_text(80, '9');
    event->record->VersionStrings = {{"3.1", "2.5", "1.0", long_text}};
    event->record->MandatoryUpdate = 1;
    panel.HandleSessionEvent(*event);
    EXPECT_TRUE(Wrote("Got current version info"));
    EXPECT_TRUE(Posted(WM_VERSION_INFO));
    EXPECT_STREQ("3.1", main.LatestVersion(1));
    EXPECT_STREQ("1.0", main.LatestVersion(2));
    EXPECT_STREQ("2.5", main.LatestVersion(3));
    EXPECT_EQ(long_text.substr(0, 63), main.LatestVersion(4));
    EXPECT_EQ(1, main.m_bUpdateMandatory);
  });
}

// The version answer ends the log-in's completion; one that offers no update
// carries out a waiting start-up dial, unless the check was asked for by hand
// (then the user is told the version is the latest).
TEST_F(SessionEventsTest, VersionAnswerWithoutUpdate) {
  struct Case {
    int manual;
    int pending;
    bool dials;
  } cases[] = {{0, 0, false}, {0, 2, true}, {1, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "manual " << c.manual << ", pending " << c.pending);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      AddParty(10, "Ann");
      Pick(10);
      main.m_bLoginCompleting = 1;
      main.m_bManualUpdateCheck = c.manual;
      main.m_nPendingAutoDial = c.pending;
      Requests();
      Mark();
      if (c.manual) {
        ui().script().ExpectBox(
            "Update Information",
            "You have the latest version of Tessaroval Desktop. No upgrade is available at this time.", IDOK);
      }
      Deliver(KTSTATUS_VERSIONINFO, KTSTATUS_OK, -1);
      EXPECT_EQ(0, main.m_bLoginCompleting);
      EXPECT_EQ(0, main.m_bManualUpdateCheck);
      EXPECT_EQ(0, main.m_nPendingAutoDial);
      const std::vector<std::string> requests = Requests();
      EXPECT_EQ(c.dials, !requests.empty()) << (requests.empty() ? "" : requests.front());
    });
  }
}

// Reports of the connection reach the panel's handlers; a lost network
// skips the hint update.
TEST_F(SessionEventsTest, ConnectionReports) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    Mark();
    Deliver(KTSTATUS_IPCONNECTIONLOST, KTSTATUS_OK, -1);
    EXPECT_TRUE(Wrote("IP Connection Lost"));
    Deliver(KTSTATUS_IPRECONNECTED, KTSTATUS_OK, -1);
    EXPECT_TRUE(Wrote("IP Connection Reconnected"));
    EXPECT_EQ(1, panel.ReconnectCount());
    EXPECT_EQ(kStateLoggedIn, panel.Session().GetConnectionState());

    ResetLoginEvents();
    ui().script().ExpectBox("Service Unavailable", "", IDOK);
    ui().clock().SetAutoAdvance(true);
    Deliver(KTSTATUS_SERVER_UNAVAILABLE, KTSTATUS_OK, -1);
    ui().clock().SetAutoAdvance(false);
    EXPECT_TRUE(Wrote("LegID=0: SERVER_UNAVAILABLE"));
    EXPECT_TRUE(IsSet(kLoginRefused));

    // During a log-in only the log-in dialog reports the refusal: no box here.
    ResetLoginEvents();
    SetConnectionState(kStateAuthenticated);
    Deliver(KTSTATUS_SERVER_UNAVAILABLE, KTSTATUS_OK, -1);
    EXPECT_TRUE(IsSet(kLoginRefused));
    EXPECT_FALSE(IsSet(kLoginCancelled));
    SetConnectionState(kStateLoggedIn);

    ui().script().ExpectBox("Network Connection Problem", "", IDOK);
    Deliver(KTSTATUS_IPCONNECTIONPROBLEM, KTSTATUS_OK, -1);
    EXPECT_TRUE(Wrote("IP Connection Problem"));
    // The logged-out text stays: no hint is written over it.
    EXPECT_EQ("Please Log In", Hint());
  });
}

// A reconnection whose account check was refused ended the session (the
// library logged out): the client tells the user and restarts, as after a
// lost network, instead of counting a reconnection on a dead session.
TEST_F(SessionEventsTest, ARefusedReconnectionEndsTheSession) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    Mark();
    ui().script().ExpectBox("Network Connection Problem", "", IDOK);
    Deliver(KTSTATUS_IPRECONNECTED, KTSTATUS_FAILED, -1);
    EXPECT_TRUE(Wrote("IP Connection Reconnected"));
    EXPECT_TRUE(Wrote("@E Reconnection refused: the session has ended"));
    EXPECT_EQ(0, panel.ReconnectCount());
  });
}

TEST_F(SessionEventsTest, StreamClosedIsALogInElsewhere) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    Mark();
    ui().script().ExpectBox("Logged Out", "", IDOK);
    Deliver(KTSTATUS_STREAMCLOSED, KTSTATUS_OK, -1);
    EXPECT_TRUE(Wrote("Connection stream closed"));
    EXPECT_TRUE(Wrote("Login detected from another workstation. Restarting app..."));
  });
}

// A server that refuses a log-in ends the stream after its refusal: nothing
// was taken over, so the client neither says so nor restarts.
TEST_F(SessionEventsTest, StreamClosedDuringALogInRestartsNothing) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    for (int state : {kStateLoginRequested, kStateStreamOpen, kStateAuthenticated}) {
      SetConnectionState(state);
      Mark();
      Deliver(KTSTATUS_STREAMCLOSED, KTSTATUS_STREAMCLOSED, -1);
      EXPECT_TRUE(Wrote("Connection stream closed")) << state;
      EXPECT_FALSE(Wrote("Login detected from another workstation")) << state;
    }
    EXPECT_EQ(0u, shell_.Calls().size());
  });
}

// Records that mean nothing leave no trace; records of a session logged out
// since are dropped with one line.
TEST_F(SessionEventsTest, DroppedRecords) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    PlaceParty(10, 3, kPartyOn);
    const std::string before = Log();
    for (int state : {int{KTSTATUS_NOSTATUS}, int{KTSTATUS_IGNORE}, -1}) Deliver(state, KTSTATUS_OK, 3);
    EXPECT_EQ(before, Log());
    EXPECT_EQ(kPartyOn, Status(10));

    auto old = MakeEvent(KTSTATUS_HOLD, KTSTATUS_OK, 3, panel.Session().SessionGeneration());
    ASSERT_EQ(0, panel.Session().Logout());
    panel.Session().PostEvent(std::move(old));
    Mark();
    ui().RunUntilIdle();
    EXPECT_TRUE(Wrote("Event of an ended session dropped (OnSessionEvent())"));
    EXPECT_FALSE(Wrote("-> [LegID=3"));
    EXPECT_EQ(kPartyOn, Status(10));
    // A record of the session now current is applied.
    Deliver(KTSTATUS_HOLD, KTSTATUS_OK, 3);
    EXPECT_EQ(kPartyHold, Status(10));
  });
}

// The window closes with records still queued: they are freed (the leak
// checker would report them), and later records are freed as they come.
TEST_F(SessionEventsTest, WindowClosingWithRecordsQueued) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    for (int leg = 3; leg < 6; ++leg) {
      auto event = MakeEvent(KTSTATUS_HOLD, KTSTATUS_OK, leg, panel.Session().SessionGeneration());
      event->record->Email = std::string(100, 'x');
      panel.Session().PostEvent(std::move(event));
    }
    // The window is ended by the fixture without running its queue again.
  });
  EXPECT_TRUE(Logged("3 event(s) dropped: the main window is closing (OnDestroy())"));
  EXPECT_FALSE(Logged("-> [LegID=3"));
}

// The session client's callback, on a thread of its own as the library's
// dispatcher: records that mean nothing are freed there, the rest are posted
// with the ids and the generation; without a window each is freed.
TEST_F(SessionEventsTest, CallbackPostsFromAnotherThread) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    SessionEventRoute route;
    route.SetWindow(main.m_hWnd);
    route.EndGeneration();
    {
      SessionClient client(route);
      const auto report = [&client](int state, int status, int leg) {
        auto* record = new KTMESSAGE_STATUS;
        record->CallState = state;
        record->CallStatus = status;
        record->LegID = leg;
        record->Email = std::string(100, 'x');
        std::thread dispatcher([&] { client.USER_CALLBACK(record); });
        dispatcher.join();
      };
      for (int state : {int{KTSTATUS_NOSTATUS}, int{KTSTATUS_IGNORE}, -3}) report(state, KTSTATUS_OK, 1);
      report(KTSTATUS_BUSY, -1, 2);
      route.SetWindow(nullptr);
      report(KTSTATUS_HOLD, KTSTATUS_OK, 2);
    }
    std::vector<std::unique_ptr<SessionEvent>> taken;
    MSG msg;
    while (::PeekMessage(&msg, main.m_hWnd, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE)) {
      taken.push_back(route.Take(msg.lParam));
    }
    ASSERT_EQ(1u, taken.size());
    ASSERT_NE(nullptr, taken[0]);
    const std::unique_ptr<SessionEvent>& event = taken[0];
    EXPECT_EQ(KTSTATUS_BUSY, event->record->CallState);
    EXPECT_EQ(KTSTATUS_NOSTATUS, event->record->CallStatus);
    EXPECT_EQ(2, event->record->LegID);
    EXPECT_EQ(route.Generation(), event->generation);
    // Outside a log-in there is no request record to copy the ids from.
    EXPECT_EQ(0, event->session_id);
    EXPECT_EQ(0, event->call_id);
  });
}

// A server repeats events at will, far faster than the window handles them:
// a notice waits once (the newest in its place), a record equal to the one
// waiting last is merged into it, and whatever else comes waits up to the
// queue's bound, past which a record replaces the newest one waiting about
// the same subject; the repeats and replacements are counted in one log line
// once the flood is over.
TEST_F(SessionEventsTest, RepeatedEventsWaitOnce) {
  constexpr int kFlood = 20'000;
  struct Case {
    const char* name;
    std::function<void(int, KTMESSAGE_STATUS&)> fill;
    std::size_t pending;
    const char* counted;
  } cases[] = {
      {"service unavailable", Each(KTSTATUS_SERVER_UNAVAILABLE, 0), 1,
       "19999 repeated report(s) merged, 0 replaced"},
      {"callback rejected",
       [](int i, KTMESSAGE_STATUS& r) {
         r.CallState = KTSTATUS_CALLBACKREJECTED;
         r.LegID = i % 7;  // answers for any leg: one report
       },
       1, "19999 repeated report(s) merged, 0 replaced"},
      {"one leg's state", Each(KTSTATUS_RINGING, 3), 1, "19999 repeated report(s) merged, 0 replaced"},
      {"two states in turn",
       [](int i, KTMESSAGE_STATUS& r) {
         r.CallState = i % 2 == 0 ? KTSTATUS_HOLD : KTSTATUS_LISTENONLY;
         r.LegID = 3;
       },
       kSessionEventsPendingMax, "0 repeated report(s) merged, 18976 replaced by a newer one"},
  };
  UseProblemsReport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      LogIn(main, panel);
      AddParty(10, "Ann");
      PlaceParty(10, 3, kPartyOn);
      Mark();
      Flood(kFlood, c.fill);
      EXPECT_EQ(c.pending, Pending());
      EXPECT_EQ(static_cast<std::uint64_t>(kFlood), panel.Session().EventRoute().Offered());
      const std::string name = c.name;
      if (name == "service unavailable") ui().script().ExpectBox("Service Unavailable", "", IDOK);
      if (name == "callback rejected") ui().script().ExpectBox("Problems?", "", IDOK);
      ui().clock().SetAutoAdvance(true);
      ui().RunUntilIdle();
      ui().clock().SetAutoAdvance(false);
      EXPECT_EQ(0u, Pending());
      ui().Advance(CoalescedReport::kTickMs);
      EXPECT_TRUE(Wrote(c.counted));
      // The window answers, and the next record is handled as ever.
      EXPECT_EQ(static_cast<LRESULT>(main.GetWindowTextLength()),
                ::SendMessageA(main.m_hWnd, WM_GETTEXTLENGTH, 0, 0));
      Deliver(KTSTATUS_HOLD, KTSTATUS_OK, 3);
      EXPECT_EQ(kPartyHold, Status(10));
    });
  }
  // One box for the twenty thousand reports of an unavailable service, one
  // report for as many rejected callbacks.
  EXPECT_EQ(2u, ui().script().Boxes().size());
}

// A notice repeated while it is handled (its box is up, its loop running the
// queue) is counted, not queued: one box, whatever the server sends. The
// same for the report of a rejected callback, shown once while it is up.
TEST_F(SessionEventsTest, ANoticeRepeatedWhileItShowsIsNotQueued) {
  UseProblemsReport();
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    Mark();
    const auto flood_while_open = [&](int state) {
      return [this, state](HWND) {
        Flood(20'000, Each(state, 0));
        EXPECT_EQ(0u, Pending());
        ui().RunUntilIdle();
      };
    };
    ui().script().ExpectBox("Service Unavailable", "", IDOK, flood_while_open(KTSTATUS_SERVER_UNAVAILABLE));
    ui().clock().SetAutoAdvance(true);
    Deliver(KTSTATUS_SERVER_UNAVAILABLE, KTSTATUS_OK, -1);
    ui().clock().SetAutoAdvance(false);
    EXPECT_EQ(1u, ui().script().Boxes().size());
    ui().Advance(CoalescedReport::kTickMs);
    EXPECT_TRUE(Wrote("20000 repeated report(s) merged"));

    ui().script().ExpectBox("Problems?", "", IDOK, [&](HWND) {
      Flood(2'000, Each(KTSTATUS_CALLBACKREJECTED, 0));
      ui().RunUntilIdle();
    });
    Deliver(KTSTATUS_CALLBACKREJECTED, KTSTATUS_OK, 0);
    ui().Advance(CoalescedReport::kTickMs);
    // The first waits; each repeat takes its place.
    EXPECT_TRUE(Wrote("1999 repeated report(s) merged"));
    EXPECT_EQ(2u, ui().script().Boxes().size());
    EXPECT_TRUE(Wrote("Callback rejected again while its report is shown (OnCallbackRejected())"));
    EXPECT_EQ(0u, Pending());
  });
}

// The window's handler takes a notice and marks it as being handled in one
// step: a repeat that comes in between, before its box is up, is counted,
// not queued for a second box. Once the handling ends, a repeat waits again.
TEST_F(SessionEventsTest, ANoticeRepeatedRightAfterItsTakeIsNotQueued) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    SessionEventRoute& route = panel.Session().EventRoute();
    Flood(1, Each(KTSTATUS_SERVER_UNAVAILABLE, -1));
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, main.m_hWnd, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE));
    {
      const SessionEventRoute::Taken taken = route.TakeToHandle(msg.lParam);
      ASSERT_NE(nullptr, taken.event);
      Flood(500, Each(KTSTATUS_SERVER_UNAVAILABLE, -1));
      EXPECT_EQ(0u, Pending());
      // Another notice is not this one's repeat.
      Flood(3, Each(KTSTATUS_STREAMCLOSED, -1));
      EXPECT_EQ(1u, Pending());
    }
    Flood(2, Each(KTSTATUS_SERVER_UNAVAILABLE, -1));
    EXPECT_EQ(2u, Pending());
    // A record another program posts is not taken, and marks nothing.
    EXPECT_EQ(nullptr, route.TakeToHandle(12345).event);
  });
}

// A conference's states, reported faster than the window handles them, are
// all applied in their order: none is merged or dropped.
TEST_F(SessionEventsTest, AConferencesStatesAreKeptInOrder) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    AddParty(20, "Bob");
    PlaceParty(10, 1, kPartyOff);
    PlaceParty(20, 2, kPartyOff);
    const struct {
      int state;
      int leg;
    } states[] = {{KTSTATUS_DIALING, 0},   {KTSTATUS_CONNECTED, 0}, {KTSTATUS_DIALING, 1},
                  {KTSTATUS_RINGING, 1},   {KTSTATUS_RINGING, 2},   {KTSTATUS_CONNECTED, 1},
                  {KTSTATUS_DIALING, 2},   {KTSTATUS_BUSY, 2},      {KTSTATUS_HOLD, 1},
                  {KTSTATUS_CONNECTED, 1}, {KTSTATUS_HOLD, 1}};
    Mark();
    Flood(static_cast<int>(std::size(states)), [&](int i, KTMESSAGE_STATUS& r) {
      r.CallState = states[i].state;
      r.LegID = states[i].leg;
    });
    EXPECT_EQ(std::size(states), Pending());
    ui().RunUntilIdle();
    EXPECT_EQ(kPartyOn, panel.ModeratorRow().GetStatus(0));
    EXPECT_EQ(kPartyHold, Status(10));
    EXPECT_EQ(kPartyBusy, Status(20));
    const std::string log = Log().substr(log_mark_);
    std::size_t at = 0;
    for (const auto& s : states) {
      at = log.find("-> [LegID=" + std::to_string(s.leg) + " | CallState=" + std::to_string(s.state) + " ",
                    at);
      ASSERT_NE(std::string::npos, at) << s.leg << " " << s.state;
      ++at;
    }
    ui().Advance(CoalescedReport::kTickMs);
    EXPECT_FALSE(Wrote("repeated report(s) merged"));
  });
}

// Past the queue's bound a record takes the place of the newest one waiting
// about the same subject (a leg's kind of change, the conference's end, a
// notice), and waits last; a record about a subject none waits for is
// queued. A notice repeated after other records waits behind them. The
// records come out in this order (one message in the window's queue at a
// time, each take posting the next).
TEST_F(SessionEventsTest, TheBoundKeepsTheNewestOfEachSubjectInOrder) {
  using Seen = std::pair<int, int>;  // state, leg
  const auto fill_queue = [](int count) {
    std::vector<Seen> out;
    for (int i = 0; i < count; ++i) out.push_back({i % 2 == 0 ? KTSTATUS_HOLD : KTSTATUS_BUSY, 3});
    return out;
  };
  struct Case {
    const char* name;
    std::vector<Seen> posted;
    std::vector<Seen> tail;  // the last records taken
    std::size_t taken;
  };
  const int full = static_cast<int>(kSessionEventsPendingMax);
  std::vector<Seen> past_bound = fill_queue(full);
  for (const Seen& s : std::vector<Seen>{{KTSTATUS_CONNECTED, 3},  // leg 3's first connected: kept
                                         {KTSTATUS_HOLD, 3},       // in place of leg 3's newest hold
                                         {KTSTATUS_DIALING, 4},    // leg 4's first: kept
                                         {KTSTATUS_STREAMCLOSED, -1},
                                         {KTSTATUS_BUSY, 3},  // in place of leg 3's newest busy
                                         {KTSTATUS_CALLENDED, 0},
                                         {KTSTATUS_HOLD, 3}}) {  // in place of the hold above
    past_bound.push_back(s);
  }
  const Case cases[] = {
      {"a notice repeated after a state",
       {{KTSTATUS_SERVER_UNAVAILABLE, -1}, {KTSTATUS_HOLD, 3}, {KTSTATUS_SERVER_UNAVAILABLE, -1}},
       {{KTSTATUS_HOLD, 3}, {KTSTATUS_SERVER_UNAVAILABLE, -1}},
       2},
      {"a notice repeated last",
       {{KTSTATUS_HOLD, 3}, {KTSTATUS_SERVER_UNAVAILABLE, -1}, {KTSTATUS_SERVER_UNAVAILABLE, -1}},
       {{KTSTATUS_HOLD, 3}, {KTSTATUS_SERVER_UNAVAILABLE, -1}},
       2},
      {"past the bound",
       past_bound,
       {{KTSTATUS_CONNECTED, 3},
        {KTSTATUS_DIALING, 4},
        {KTSTATUS_STREAMCLOSED, -1},
        {KTSTATUS_BUSY, 3},
        {KTSTATUS_CALLENDED, 0},
        {KTSTATUS_HOLD, 3}},
       kSessionEventsPendingMax + 4},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SessionEventRoute route;
      route.SetWindow(main.m_hWnd);
      for (const Seen& s : c.posted) {
        auto event = MakeEvent(s.first, KTSTATUS_OK, s.second, route.Generation());
        route.Post(std::move(event));
      }
      EXPECT_EQ(c.taken, route.Pending());
      std::vector<Seen> taken;
      MSG msg;
      while (::PeekMessage(&msg, main.m_hWnd, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE)) {
        const std::unique_ptr<SessionEvent> event = route.Take(msg.lParam);
        ASSERT_NE(nullptr, event);
        taken.push_back({event->record->CallState, event->record->LegID});
      }
      ASSERT_EQ(c.taken, taken.size());
      EXPECT_EQ(c.tail,
                std::vector<Seen>(taken.end() - static_cast<std::ptrdiff_t>(c.tail.size()), taken.end()));
      route.SetWindow(nullptr);
    }
  });
}

// Whatever a server reports (any leg, state, status or recording answer, in
// any mix), what waits for the window stays within the bound and the few
// subjects past it.
TEST_F(SessionEventsTest, WhatWaitsStaysBoundedWhateverComes) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    SessionEventRoute route;
    route.SetWindow(main.m_hWnd);
    // Every leg from -10 to 289 with every state from 0 to 39, three times
    // over. Nothing is taken: what waits only grows.
    for (int i = 0; i < 36'000; ++i) {
      auto event =
          MakeEvent((i / 300) % 40, i % 7 == 0 ? KTSTATUS_OK : i % 31, i % 300 - 10, route.Generation());
      event->record->RecordOn = i % 3 - 1;
      route.Post(std::move(event));
    }
    const std::size_t most = route.Pending();
    EXPECT_GT(most, kSessionEventsPendingMax);
    EXPECT_LE(most, kSessionEventsPendingMax + kSessionEventSubjectsMax);
    route.SetWindow(nullptr);
    EXPECT_EQ(most, route.DropWaiting());
  });
}

// A flood of two states in turn for each of two legs, ending in another
// state for each: the rows show the last state the server sent, where the
// newest were dropped once the queue was full.
TEST_F(SessionEventsTest, TheRowsShowTheLastStateAfterAFlood) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    LogIn(main, panel());
    AddParty(10, "Ann");
    AddParty(20, "Bob");
    PlaceParty(10, 3, kPartyOn);
    PlaceParty(20, 4, kPartyOn);
    constexpr int kFlood = 6'000;
    Flood(kFlood, [](int i, KTMESSAGE_STATUS& r) {
      r.LegID = 3 + i % 2;
      const bool last = i >= kFlood - 2;
      r.CallState = last ? (r.LegID == 3 ? KTSTATUS_HOLD : KTSTATUS_BUSY)
                         : (i / 2 % 2 == 0 ? KTSTATUS_HOLD : KTSTATUS_BUSY);
    });
    ui().RunUntilIdle();
    EXPECT_EQ(0u, Pending());
    EXPECT_EQ(kPartyHold, Status(10));
    EXPECT_EQ(kPartyBusy, Status(20));
  });
}

namespace {

// What the window shows of a conference: two parties' rows, the moderator's,
// the hook, the call clock and the buttons.
struct Shown {
  int ann_status, ann_leg, bob_status, bob_leg, moderator_status;
  bool off_hook, clock_running;
  std::vector<bool> buttons;  // enabled, and Cancel Dial shown
  bool operator==(const Shown&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
    out << "Ann " << s.ann_status << "/" << s.ann_leg << ", Bob " << s.bob_status << "/" << s.bob_leg
        << ", moderator " << s.moderator_status << (s.off_hook ? ", off hook" : ", on hook")
        << (s.clock_running ? ", clock running" : "") << ", buttons";
    for (const bool b : s.buttons) out << " " << b;
    return out;
  }
};

}  // namespace

// What the window shows after a flood is what it would show had it taken
// every record: 6,000 states of one party (far past the bound), then another
// party dialled and connected, the first party's drop and then the
// conference's end. The records are handed to the panel one by one, and
// then, from the start again, reported through the route faster than the
// window takes them, up to the drop and up to the end: the rows, the
// moderator's, the hook, the call clock and the buttons end the same. Before, past the bound only states
// were kept: the drop and the end were lost (the party stayed on hold, the
// clock ran), and so was the dialling of the other party (its connected then
// changed nothing).
TEST_F(SessionEventsTest, TheLastStateOfEveryLegAndTheConferenceSurvivesAFlood) {
  constexpr int kFlood = 6'000;
  const struct {
    int state, status, leg;
  } tail[] = {{KTSTATUS_DIALING, KTSTATUS_MSGACK, 4},
              {KTSTATUS_RINGING, KTSTATUS_OK, 4},
              {KTSTATUS_CONNECTED, KTSTATUS_OK, 4},
              {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 3},
              {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0}};
  const int to_the_end = kFlood + static_cast<int>(std::size(tail));
  const int to_the_drop = to_the_end - 1;
  const auto fill = [&](int i, KTMESSAGE_STATUS& r) {
    r.CallStatus = KTSTATUS_OK;
    if (i < kFlood) {
      r.CallState = i % 2 == 0 ? KTSTATUS_HOLD : KTSTATUS_BUSY;
      r.LegID = 3;
      return;
    }
    r.CallState = tail[i - kFlood].state;
    r.CallStatus = tail[i - kFlood].status;
    r.LegID = tail[i - kFlood].leg;
  };
  const auto start = [&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    AddParty(20, "Bob");
    PlaceParty(10, 3, kPartyOn);
    PlaceParty(20, 4, kPartyOff);  // being dialled
    SetModeratorStatus(kPartyOn);
    panel.ModeratorRow().SetCallId(0, 1);
    main.SetCallStatus("Off Hook");
    main.StartCallTimer();
  };
  const auto shown = [&](CTessarovalDlg& main, CDialout& panel) {
    std::vector<bool> buttons;
    for (const UINT id : {IDC_ADD, IDC_DIAL, IDC_DROP, IDC_DROP_ALL, IDC_HOLD, IDC_MUTE, IDC_RECORD})
      buttons.push_back(Enabled(id));
    buttons.push_back(Visible(IDC_CANCEL_DIAL));
    return Shown{Status(10),
                 CallId(10),
                 Status(20),
                 CallId(20),
                 panel.ModeratorRow().GetStatus(0),
                 OffHook(),
                 main.CallTimerRunning(),
                 buttons};
  };

  // Every record taken.
  Shown after_drop, after_end;
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    start(main, panel);
    for (int i = 0; i < to_the_end; ++i) {
      Handle(0, 0, 0, [&](KTMESSAGE_STATUS& r) { fill(i, r); });
      if (i == to_the_drop - 1) after_drop = shown(main, panel);
    }
    after_end = shown(main, panel);
  });
  EXPECT_EQ((Shown{kPartyOff, 0, kPartyOn, 4, kPartyOn, true, true, after_drop.buttons}), after_drop);
  EXPECT_EQ((Shown{kPartyOff, 0, kPartyOff, 0, kPartyOff, false, false, after_end.buttons}), after_end);

  for (const auto& [records, expected] :
       {std::pair{to_the_drop, after_drop}, std::pair{to_the_end, after_end}}) {
    SCOPED_TRACE(records == to_the_end ? "up to the end" : "up to the drop");
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      start(main, panel);
      Flood(records, fill);
      ui().RunUntilIdle();
      EXPECT_EQ(0u, Pending());
      const Shown flooded = shown(main, panel);
      EXPECT_EQ(expected, flooded);
    });
  }
}

// The count of what a flood merged and replaced is written once the flood is
// over, by the report's timer (no further record is needed), although the
// flood spent the budget of the server's lines; a flood that goes on is
// counted once a minute meanwhile. Before, the count was written as the next
// record was taken, as one of the server's lines: past the budget, never.
TEST_F(SessionEventsTest, AFloodIsCountedOnceItIsOverOutsideTheServersBudget) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(10, "Ann");
    PlaceParty(10, 3, kPartyOn);
    {
      // The server's lines have spent the minute's budget.
      const ServerCausedLines server;
      const std::string line(7'000, 'x');
      for (std::size_t spent = 0; spent <= ServerLineBudget::kBudget; spent += line.size())
        LogMessage("%s", line.c_str());
    }
    // The log since the mark, read from there (it holds the spent budget).
    const auto counts = [&] {
      std::ifstream in(DataFolder() / "KQV.LOG", std::ios::binary);
      in.seekg(static_cast<std::streamoff>(log_mark_));
      const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      std::size_t n = 0;
      for (std::size_t at = log.find("The window was behind"); at != std::string::npos;
           at = log.find("The window was behind", at + 1)) {
        ++n;
      }
      return n;
    };
    Mark();
    Flood(static_cast<int>(kSessionEventsPendingMax) + 100, [](int i, KTMESSAGE_STATUS& r) {
      r.CallState = i % 2 == 0 ? KTSTATUS_HOLD : KTSTATUS_BUSY;
      r.LegID = 3;
    });
    ui().RunUntilIdle();
    EXPECT_EQ(0u, counts());
    ui().Advance(CoalescedReport::kTickMs);
    EXPECT_TRUE(
        Wrote("The window was behind the network's reports: 0 repeated report(s) merged, 100 replaced"));
    EXPECT_EQ(1u, counts());

    // A repeat every half second: the flood goes on, counted once a minute.
    const auto repeat = [&] {
      Flood(2, Each(KTSTATUS_RINGING, 3));
      ui().RunUntilIdle();
    };
    repeat();
    const std::uint64_t minute_ticks = CoalescedReport::kEveryMs / CoalescedReport::kTickMs;
    for (std::uint64_t tick = 1; tick <= minute_ticks; ++tick) {
      ui().Advance(CoalescedReport::kTickMs / 2);
      repeat();
      ui().Advance(CoalescedReport::kTickMs / 2);
      EXPECT_EQ(tick < minute_ticks ? 1u : 2u, counts()) << tick;
    }
    EXPECT_TRUE(
        Wrote("The window was behind the network's reports: 61 repeated report(s) merged, 0 replaced"));
    // The last repeat is counted once a tick has passed without another.
    ui().Advance(CoalescedReport::kTickMs / 2);
    repeat();
    ui().Advance(CoalescedReport::kTickMs / 2);
    EXPECT_EQ(2u, counts());
    ui().Advance(CoalescedReport::kTickMs);
    EXPECT_EQ(3u, counts());
    EXPECT_TRUE(
        Wrote("The window was behind the network's reports: 1 repeated report(s) merged, 0 replaced"));
    ui().Advance(10 * CoalescedReport::kTickMs);
    EXPECT_EQ(3u, counts());
  });
}

namespace {

// The conference panel, each record's handling taking `ms` of the test's
// clock.
class SlowPanel : public CDialout {
 public:
  SlowPanel(CTessarovalDlg& main, std::unique_ptr<SessionApi> session, kt::clock::FakeClock& clock,
            std::uint64_t ms)
      : CDialout(&main, std::move(session)), clock_(clock), ms_(ms) {}
  void HandleSessionEvent(SessionEvent& event) override {
    CDialout::HandleSessionEvent(event);
    clock_.Advance(ms_);
  }

 private:
  kt::clock::FakeClock& clock_;
  std::uint64_t ms_;
};

// Notes, at each turn the display would give its toolkit (a message loop
// about to take its next message), how many records the window had taken.
class TurnsWait : public kt::ui::MessageWait {
 public:
  explicit TurnsWait(const SessionEventRoute& route)
      : route_(route), previous_(kt::ui::SetMessageWait(this)) {}
  ~TurnsWait() override { kt::ui::SetMessageWait(previous_); }
  TurnsWait(const TurnsWait&) = delete;
  TurnsWait& operator=(const TurnsWait&) = delete;

  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed, std::uint64_t deadline,
            const std::function<bool()>& ready, std::chrono::milliseconds poll) override {
    kt::ui::HeadlessMessageWait().Wait(lock, changed, deadline, ready, poll);
  }
  void Breathe() override { taken_at_turns.push_back(route_.TakenSoFar()); }

  std::vector<std::uint64_t> taken_at_turns;

 private:
  const SessionEventRoute& route_;
  kt::ui::MessageWait* previous_;
};

}  // namespace

// While records wait, the window takes them for a slice of time, then draws
// the rows and returns to its loop, whose wait gives the display's toolkit
// its turn: 200 changes of a row, a millisecond each, are drawn about 40
// times, not 200 (before, the rows one record changed were drawn before the
// next was taken, half of the window's time under a flood), and the
// toolkit's turn comes at least once a slice.
TEST_F(SessionEventsTest, TheRowsAreDrawnOnceASliceWhileAFloodRuns) {
  make_panel_ = [this](CTessarovalDlg& main,
                       std::unique_ptr<SessionApi> session) -> std::unique_ptr<CDialout> {
    return std::make_unique<SlowPanel>(main, std::move(session), ui().clock(), 1);
  };
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    LogIn(main, panel());
    AddParty(10, "Ann");
    PlaceParty(10, 3, kPartyOn);
    ui().RunUntilIdle();
    const HWND list = parties().m_hWnd;
    const int paints_before = ui().State(list).paints;
    constexpr int kRecords = 200;
    Flood(kRecords, [](int i, KTMESSAGE_STATUS& r) {
      r.CallState = i % 2 == 0 ? KTSTATUS_HOLD : KTSTATUS_BUSY;
      r.LegID = 3;
    });
    {
      // The program's own loop.
      TurnsWait turns(panel().Session().EventRoute());
      MSG msg;
      while (Pending() > 0 && ::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
      ASSERT_GE(turns.taken_at_turns.size(), 2u);
      std::uint64_t most = 0;
      for (std::size_t i = 1; i < turns.taken_at_turns.size(); ++i)
        most = std::max(most, turns.taken_at_turns[i] - turns.taken_at_turns[i - 1]);
      EXPECT_LE(most, kSessionEventSliceMs);
    }
    ui().RunUntilIdle();
    EXPECT_EQ(0u, Pending());
    EXPECT_EQ(kPartyBusy, Status(10));
    const int paints = ui().State(list).paints - paints_before;
    constexpr int kSlices = kRecords / static_cast<int>(kSessionEventSliceMs);
    EXPECT_GE(paints, kSlices - 2);
    EXPECT_LE(paints, kSlices + 2);
    RecordProperty("paints", paints);
  });
}

namespace {

// Counts the session event records the main window takes until a message
// posted to it, and until a timer of its own, reach its procedure.
class EventsBefore {
 public:
  static constexpr UINT kInput = WM_APP + 77;
  static constexpr UINT_PTR kTimer = 0x7e57;

  EventsBefore(HWND window, const SessionEventRoute& route)
      : route_(route),
        start_(route.TakenSoFar()),
        hook_(window, [this](HWND hwnd, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
          if (message == kInput) {
            before_input = Taken();
            return 0;
          }
          if (message == WM_TIMER && wparam == kTimer) {
            ::KillTimer(hwnd, kTimer);
            before_timer = Taken();
            return 0;
          }
          return std::nullopt;
        }) {}

  std::int64_t before_input = -1;  // -1: not seen yet
  std::int64_t before_timer = -1;

 private:
  std::int64_t Taken() const { return static_cast<std::int64_t>(route_.TakenSoFar() - start_); }

  const SessionEventRoute& route_;
  const std::uint64_t start_;
  kt::client::testing::WindowProcHook hook_;
};

}  // namespace

// While a server floods the window with a leg's states, input posted to the
// window is handled after at most two of them (it ends the window's slice of
// records), and a timer that falls due gets its turn as soon: the window
// answers however long the flood runs, also on a clock that stands still.
// Before, the input waited behind every record queued (a thousand and more)
// and the timer behind all of them and whatever the flood added meanwhile.
TEST_F(SessionEventsTest, TheWindowAnswersWhileAFloodRuns) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    LogIn(main, panel());
    AddParty(10, "Ann");
    PlaceParty(10, 3, kPartyOn);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    // The flood ends by itself after this many records, should the test not
    // stop it.
    constexpr int kMost = 2'000'000;
    std::thread flood([&] {
      SessionClient client(panel().Session().EventRoute());
      for (int i = 0; i < kMost && !stop; ++i) {
        auto* record = new KTMESSAGE_STATUS;
        record->CallStatus = KTSTATUS_OK;
        record->CallState = i % 2 == 0 ? KTSTATUS_HOLD : KTSTATUS_BUSY;
        record->LegID = 3;
        client.USER_CALLBACK(record);
        sent = i + 1;
      }
    });
    // The queue is full before the window runs (a real-time guard only ends
    // a broken test).
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Pending() < kSessionEventsPendingMax && std::chrono::steady_clock::now() < guard) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(kSessionEventsPendingMax, Pending());
    // Input alone, then a timer alone: each ends the window's slice of
    // records. One message at a time: the flood goes on meanwhile.
    for (const bool input : {true, false}) {
      SCOPED_TRACE(input ? "input" : "timer");
      EventsBefore watch(main.m_hWnd, panel().Session().EventRoute());
      const std::int64_t& before = input ? watch.before_input : watch.before_timer;
      if (input) {
        ::PostMessageA(main.m_hWnd, EventsBefore::kInput, 0, 0);
      } else {
        ::SetTimer(main.m_hWnd, EventsBefore::kTimer, 10, nullptr);
        ui().clock().Advance(10);
      }
      MSG msg;
      while (before < 0 && std::chrono::steady_clock::now() < guard) {
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
      }
      EXPECT_GE(before, 0);
      EXPECT_LE(before, 2);
      RecordProperty(input ? "events_before_input" : "events_before_timer", static_cast<int>(before));
    }
    stop = true;
    flood.join();
    ui().RunUntilIdle();
    EXPECT_GT(sent.load(), static_cast<int>(kSessionEventsPendingMax));
    EXPECT_EQ(0u, Pending());
  });
}
