// Requests of other programs as the main window meets them: the reply and
// the posted handler for each kind of record (sizes and texts included), the
// handlers' paths on the call list, the requests held while the client is
// not ready, and bringing the window to the front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/SecondCopy.h"
#include "main_window_fixture.h"
#include "qvshared/QvContracts.h"
#include "ui/harness.h"
#include "win32/system_parameters.h"

namespace {

using namespace kt::client;
using Calls = std::vector<std::string>;

// The record is zeroed first, so every field not set here, and every terminator, is zero. Callers
// keep each text within its field.
QV_COPYDATA_COMMAND Record(int cmdtype, const char* phone, const char* eid, const char* sid, int type,
                           int source, const char* srcname = "") {
  QV_COPYDATA_COMMAND record;
  std::memset(&record, 0, sizeof record);
  record.cmdtype = cmdtype;
  std::strcpy(record.phone, phone);
  std::strcpy(record.eid, eid);
  std::strcpy(record.sid, sid);
  record.autodialtype = type;
  record.source = source;
  std::strcpy(record.srcname, srcname);
  return record;
}

class CompanionRequestsTest : public MainWindowTest {
 protected:
  // The data is wrapped in a COPYDATASTRUCT with dwData 0 and delivered synchronously, so the
  // window's reply is the return value.
  static LRESULT Send(CTessarovalDlg& main, const void* data, DWORD size) {
    COPYDATASTRUCT cds{0, size, const_cast<void*>(data)};
    return main.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  static LRESULT Send(CTessarovalDlg& main, const QV_COPYDATA_COMMAND& record) {
    return Send(main, &record, sizeof record);
  }
  // The log written since `from` (a size of Log()).
  std::string LogSince(std::size_t from) const { return Log().substr(from); }
  // The search resumes one character after each match, so overlapping occurrences count: "aa"
  // occurs twice in "aaa".
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(CompanionRequestsTest, EachRecordGetsItsReplyAndItsHandler) {
  const QV_COPYDATA_COMMAND addin_dial = Record(20, "", "EID1", "SID1", 3, 1);
  const QV_COPYDATA_COMMAND band = Record(20, "5551234567", "", "", 0, 4, "http://example.com/team");
  QV_COPYDATA_COMMAND unterminated = Record(20, "", "", "S", 1, 1);
  // The entry id fills its whole field without a terminator; the expected call shows that 255
  // characters of it are taken.
  std::memset(unterminated.eid, 'A', sizeof unterminated.eid);
  // A 4,000-byte block that starts with an add record and is padded with 'x' shows that a longer
  // block is still read as the record.
  std::vector<char> long_record(4000, 'x');
  const QV_COPYDATA_COMMAND add = Record(30, "", "EID2", "SID2", 0, 1);
  std::memcpy(long_record.data(), &add, sizeof add);
  const QV_COPYDATA_COMMAND link = Record(20, "5551234567", "", "", 1, 5);
  const QV_COPYDATA_COMMAND other_source = Record(20, "5551234567", "", "", 1, 2);
  const QV_COPYDATA_COMMAND add_from_band = Record(30, "", "E", "S", 0, 4);
  const QV_COPYDATA_COMMAND launch = Record(40, "", "", "", 0, 1);
  const QV_COPYDATA_COMMAND unknown = Record(77, "5551234567", "", "", 1, 1);

  // The call made for a number that is not listed. The cases append the expected source text, or
  // nothing when the record was cut before srcname.
  const std::string added = "AddNewParty 555-123-4567|5551234567||DialPad|1|";
  struct Case {
    const char* name;
    const void* data;
    DWORD size;
    bool logged_in;
    LRESULT reply;
    Calls calls;
    std::vector<std::string> logged;
  } const cases[] = {
      {"add-in dial in 804 bytes",
       &addin_dial,
       804,
       false,
       1,
       {"LoadOutlookContact EID1|SID1|3"},
       {"-> WM_COPYDATA: CMD_START_SESSION", "Dial now source: OUTLOOK_INSPECTOR",
        "Sending WM_LOADCONTACTFROMEID for CMD_START_SESSION | src=OUTLOOK",
        "-> WM_LOADCONTACTFROMEID: 20 (OnLoadContactFromEID())",
        "Loading contact from id: EID1 / storeId=SID1 (RunLoadContactFromEID())",
        "phoneType: 3 (RunLoadContactFromEID())"}},
      {"band while logged out",
       &band,
       sizeof band,
       false,
       2,
       {},
       {"Zentrimax source: WEB_BROWSER_INSPECTOR | phone= 5551234567"}},
      {"band while logged in",
       &band,
       sizeof band,
       true,
       1,
       {"FindParty 555-123-4567|", added + "http://example.com/team", "SelectParty 0"},
       {"Sending WM_INITZENTRIMAX for CMD_START_SESSION | src=WEB BROWSER"}},
      {"band cut to 804 bytes", &band, 804, true, 1, {"FindParty 555-123-4567|", added, "SelectParty 0"}, {}},
      {"dial link while logged out",
       &link,
       sizeof link,
       false,
       1,
       {"FindParty 555-123-4567|", added + "Outlook", "SelectParty 0", "DialSelectedParty"},
       {"Zentrimax source: OUTLOOK_BROWSER_INSPECTOR | phone= 5551234567",
        "Sending WM_INITZENTRIMAX for CMD_START_SESSION | src=OUTLOOK",
        "LoginDlg is not available in this build (ShowLoginDlg())"}},
      {"dial from an unknown source",
       &other_source,
       sizeof other_source,
       true,
       0,
       {},
       {"-> WM_COPYDATA: CMD_START_SESSION"}},
      {"add from the band",
       &add_from_band,
       sizeof add_from_band,
       true,
       0,
       {},
       {"-> WM_COPYDATA: CMD_ADD_CONTACT", "Warning: Unknown msg source!!!"}},
      {"add-in add, record longer than 2,888 bytes",
       long_record.data(),
       4000,
       false,
       1,
       {"LoadOutlookContact EID2|SID2|0"},
       {"Add contact source: OUTLOOK_INSPECTOR",
        "Sending WM_LOADCONTACTFROMEID for CMD_ADD_CONTACT | src=OUTLOOK",
        "-> WM_LOADCONTACTFROMEID: 30 (OnLoadContactFromEID())"}},
      {"unterminated entry id",
       &unterminated,
       sizeof unterminated,
       false,
       1,
       {"LoadOutlookContact " + std::string(255, 'A') + "|S|1"},
       {}},
      {"launch",
       &launch,
       sizeof launch,
       false,
       1,
       {},
       {"-> WM_COPYDATA: CMD_LAUNCH_TESSAROVAL", "Existing instance brought to foreground"}},
      {"unknown command", &unknown, sizeof unknown, true, 1, {}, {}},
      {"no bytes", &band, 0, true, 1, {}, {}},
      {"no data with a size", nullptr, 2888, true, 1, {}, {}},
  };

  Run([&](CTessarovalDlg& main) {
    // Advancing 1,000 ms runs the deferred start, after which requests are no longer held.
    ui().Advance(1000);  // the deferred start: the client is ready
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      panel_->SetState(c.logged_in ? kStateLoggedIn : kStateLoggedOut);
      // Take drains the calls of the previous case, so each case sees only its own calls.
      panel_->Take();
      const bool launch_case = c.data == &launch;
      // The window is minimised before the launch request, so the test can see it restored.
      if (launch_case) main.ShowWindow(SW_MINIMIZE);
      // The log's current size, so only this case's lines are searched.
      const std::size_t from = Log().size();
      EXPECT_EQ(c.reply, Send(main, c.data, c.size));
      ui().RunUntilIdle();
      EXPECT_EQ(c.calls, panel_->Take());
      const std::string log = LogSince(from);
      for (const std::string& line : c.logged) EXPECT_NE(std::string::npos, log.find(line)) << line;
      // A reply other than 1 means no handler was posted, so no "Sending WM_" line may appear.
      if (c.reply != 1) {
        EXPECT_EQ(std::string::npos, log.find("Sending WM_")) << log;
      }
      if (launch_case) {
        EXPECT_FALSE(main.IsIconic());
      }
      EXPECT_EQ(0u, main.HeldRequestCount());
    }
    // A descriptor that is not there reads as an empty record.
    EXPECT_EQ(1, main.SendMessage(WM_COPYDATA, 0, 0));
  });
}

TEST_F(CompanionRequestsTest, ANumberIsLookedUpSelectedOrAddedAndDialled) {
  // dlzl is the EnableDLZL user setting, lookup the Outlook look-up's result, listed_row the row
  // FindParty reports (-1 when not listed), and dialing whether a party is already dialling.
  struct Case {
    const char* name;
    QV_COPYDATA_COMMAND record;
    DWORD dlzl;
    int lookup;
    int listed_row;
    bool dialing;
    Calls calls;
  } cases[] = {
      {"listed: selected, its source renewed, dialled",
       Record(20, "555-123-4567", "", "", 1, 4, "http://b.example"),
       0,
       -1,
       3,
       false,
       {"FindParty 555-123-4567|", "SelectParty 3", "SetPartySource 3 http://b.example",
        "DialSelectedParty"}},
      {"listed while a party is dialling: held, the selection kept",
       Record(20, "5551234567", "", "", 1, 4, "p"),
       0,
       -1,
       3,
       true,
       {"FindParty 555-123-4567|", "HoldDial 3"}},
      {"added while a party is dialling: held, the selection kept",
       Record(20, "5551234567", "", "", 1, 4, "p"),
       0,
       -1,
       -1,
       true,
       {"FindParty 555-123-4567|", "AddNewParty 555-123-4567|5551234567||DialPad|1|p", "HoldDial 0"}},
      {"added while a party is dialling, no dial asked",
       Record(20, "5551234567", "", "", 0, 4, "p"),
       0,
       -1,
       -1,
       true,
       {"FindParty 555-123-4567|", "AddNewParty 555-123-4567|5551234567||DialPad|1|p"}},
      {"dial link, name look-up finds the contact",
       Record(20, "15551234567", "", "", 1, 5),
       1,
       4,
       -1,
       false,
       {"FindOutlookContactByNumber (555) 123-4567", "LoadOutlookContact E9|S9|4"}},
      {"dial link, no contact has the number",
       Record(20, "5551234567", "", "", 1, 5),
       1,
       0,
       -1,
       false,
       {"FindOutlookContactByNumber (555) 123-4567", "FindParty 555-123-4567|",
        "AddNewParty 555-123-4567|5551234567||DialPad|1|Outlook", "SelectParty 0", "DialSelectedParty"}},
      {"dial link, Outlook cannot be started",
       Record(20, "5551234567", "", "", 1, 5),
       1,
       -1,
       -1,
       false,
       {"FindOutlookContactByNumber (555) 123-4567", "FindParty 555-123-4567|",
        "AddNewParty 555-123-4567|5551234567||DialPad|1|Outlook", "SelectParty 0", "DialSelectedParty"}},
      {"invalid number dropped", Record(20, "555-12x", "", "", 1, 5), 1, 3, -1, false, {}},
  };
  Run([&](CTessarovalDlg& main) {
    ui().Advance(1000);
    panel_->SetState(kStateLoggedIn);
    panel_->lookup_eid = "E9";
    panel_->lookup_sid = "S9";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The setting is rewritten for each case, so the name look-up is used only in cases where
      // dlzl is 1.
      PutUserDword("EnableDLZL", c.dlzl);
      panel_->lookup_result = c.lookup;
      panel_->find_result = c.listed_row;
      panel_->dialing = c.dialing;
      panel_->Take();
      const std::size_t from = Log().size();
      EXPECT_EQ(1, Send(main, c.record));
      ui().RunUntilIdle();
      EXPECT_EQ(c.calls, panel_->Take());
      // "Outlook could not be started" must be logged exactly when the look-up is enabled and
      // gives a negative result.
      EXPECT_EQ(c.lookup < 0 && c.dlzl != 0,
                LogSince(from).find("Outlook could not be started") != std::string::npos);
    }
  });
}

TEST_F(CompanionRequestsTest, RequestsDuringStartUpWaitForTheGroupListAndLogInOnce) {
  Run([&](CTessarovalDlg& main) {
    // No time has been advanced yet, so the deferred start has not run.
    ASSERT_EQ(1, main.m_bStartupInProgress);
    panel_->group_file = true;
    panel_->Take();
    EXPECT_EQ(1, Send(main, Record(20, "5551234567", "", "", 1, 5)));
    EXPECT_EQ(1, Send(main, Record(30, "", "E", "S", 0, 1)));
    ui().RunUntilIdle();
    // Both requests are held: neither reached the panel before the start-up ran.
    EXPECT_EQ(2u, main.HeldRequestCount());
    EXPECT_EQ(Calls{}, panel_->Take());
    EXPECT_TRUE(Logged("WM_INITZENTRIMAX held until the client is ready"));
    EXPECT_TRUE(Logged("WM_LOADCONTACTFROMEID held until the client is ready"));

    ui().Advance(1000);
    EXPECT_EQ(0u, main.HeldRequestCount());
    const Calls calls = panel_->Take();
    // After the start-up's own steps, the held requests run in the order they arrived.
    const Calls expected = {"LoadGroupItems",
                            "ShowLoadingPanel 0",
                            "RunExternalRequest",
                            "FindParty 555-123-4567|",
                            "AddNewParty 555-123-4567|5551234567||DialPad|1|Outlook",
                            "SelectParty 0",
                            "DialSelectedParty",
                            "LoadOutlookContact E|S|0"};
    EXPECT_EQ(expected, calls);
    // Two requests are held, but the log-in is attempted only once.
    EXPECT_EQ(1u, Count(Log(), "LoginDlg is not available in this build (ShowLoginDlg())"));
  });
}

TEST_F(CompanionRequestsTest, ARequestThatArrivesWhileTheStartUpLogsInIsCarriedOut) {
  // A box shown while the deferred start opens the log-in runs a message
  // loop: a request comes in then, before the start-up has ended.
  parts_.login = [this](CTessarovalDlg& main) -> std::unique_ptr<LoginDialogPart> {
    // The hook sends an add from inside the deferred start. It returns null, so creating the
    // log-in fails and the box below is shown and answered IDOK.
    EXPECT_EQ(1, Send(main, Record(30, "", "E", "S", 0, 1)));
    ui().RunUntilIdle();
    return nullptr;
  };
  ui().script().ExpectBox("Initialization Error", "Error Creating LoginDlg Object", IDOK);
  Run([&](CTessarovalDlg& main) {
    panel_->Take();
    ui().Advance(1000);
    ui().RunUntilIdle();
    EXPECT_EQ(0, main.m_bStartupInProgress);
    EXPECT_EQ(0u, main.HeldRequestCount());
    const Calls calls = panel_->Take();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "LoadOutlookContact E|S|0"));
  });
}

TEST_F(CompanionRequestsTest, ADialDuringALogInRunsAfterTheVersionAnswerAndAnAddAtOnce) {
  const Calls dialled = {"FindParty 555-123-4567|", "AddNewParty 555-123-4567|5551234567||DialPad|1|page",
                         "SelectParty 0", "DialSelectedParty"};
  Run([&](CTessarovalDlg& main) {
    ui().Advance(1000);
    panel_->SetState(kStateLoggedIn);
    // While a log-in is completing, a dial is held but an add runs at once.
    main.BeginLoginCompletion();
    panel_->Take();
    EXPECT_EQ(1, Send(main, Record(20, "5551234567", "", "", 1, 4, "page")));
    EXPECT_EQ(1, Send(main, Record(30, "", "E", "S", 0, 1)));
    ui().RunUntilIdle();
    EXPECT_EQ(1u, main.HeldRequestCount());
    EXPECT_EQ(Calls{"LoadOutlookContact E|S|0"}, panel_->Take());

    main.SendMessage(WM_VERSION_INFO, 0, 0);
    ui().RunUntilIdle();
    EXPECT_EQ(0u, main.HeldRequestCount());
    // The parties held in the panel for the log-in first, then the requests.
    Calls after_answer = {"DialHeldParties"};
    after_answer.insert(after_answer.end(), dialled.begin(), dialled.end());
    EXPECT_EQ(after_answer, panel_->Take());

    // A log-out ends a log-in that completes as well.
    main.BeginLoginCompletion();
    EXPECT_EQ(1, Send(main, Record(20, "", "E", "S", 3, 1)));
    ui().RunUntilIdle();
    EXPECT_EQ(1u, main.HeldRequestCount());
    // The log-out releases the held request: the buttons go idle, then the held load runs.
    main.ForceLogout();
    ui().RunUntilIdle();
    EXPECT_EQ(0u, main.HeldRequestCount());
    EXPECT_EQ((Calls{"SetIdleButtons", "LoadOutlookContact E|S|3"}), panel_->Take());
  });
}

// The version answer never comes: the dial that started the log-in and the
// requests held behind it go ahead once the bound has passed, in their order
// (an add waits behind a waiting dial, which it would otherwise redirect).
TEST_F(CompanionRequestsTest, WithoutAVersionAnswerWaitingDialsGoAheadAfterTheBound) {
  Run([&](CTessarovalDlg& main) {
    ui().Advance(1000);
    panel_->SetState(kStateLoggedIn);
    // Marks a dial as waiting on this log-in, so it too must go ahead when the bound runs out.
    main.m_nPendingAutoDial = 1;  // the dial the log-in was started for
    main.BeginLoginCompletion();
    panel_->Take();
    EXPECT_EQ(1, Send(main, Record(20, "5551234567", "", "", 1, 4, "page")));
    EXPECT_EQ(1, Send(main, Record(30, "", "E", "S", 0, 1)));
    ui().RunUntilIdle();
    EXPECT_EQ(2u, main.HeldRequestCount());

    // One millisecond short of the bound nothing has run yet; the last millisecond releases
    // everything.
    ui().Advance(kLoginCompletionMs - 1);
    EXPECT_EQ(1, main.m_bLoginCompleting);
    EXPECT_EQ(Calls{}, panel_->Take());
    ui().Advance(1);
    ui().RunUntilIdle();
    EXPECT_EQ(0, main.m_bLoginCompleting);
    EXPECT_EQ(0u, main.HeldRequestCount());
    const Calls expected = {
        "DialSelectedParty", "FindParty 555-123-4567|", "AddNewParty 555-123-4567|5551234567||DialPad|1|page",
        "SelectParty 0",     "DialSelectedParty",       "LoadOutlookContact E|S|0"};
    EXPECT_EQ(expected, panel_->Take());
    EXPECT_TRUE(Logged("No version answer within 15 s of the log-in: waiting dials go ahead"));

    // An answer that comes later dials nothing more (the panel's held
    // parties, if any, in their turn); a new log-in has a bound of its own.
    main.SendMessage(WM_VERSION_INFO, 0, 0);
    ui().RunUntilIdle();
    EXPECT_EQ(Calls{"DialHeldParties"}, panel_->Take());
  });
}

TEST_F(CompanionRequestsTest, HeldAndQueuedRequestsAreFreedWhenTheWindowCloses) {
  Run([&](CTessarovalDlg& main) {
    // No time was advanced, so the client is not ready and this request is held.
    EXPECT_EQ(1, Send(main, Record(20, "5551234567", "", "", 1, 5)));
    ui().RunUntilIdle();
    EXPECT_EQ(1u, main.HeldRequestCount());
    EXPECT_EQ(1, Send(main, Record(30, "", "E", "S", 0, 1)));  // still queued
  });
  // The held request and the queued one are both counted when the window is destroyed at the end
  // of Run.
  EXPECT_TRUE(Logged("2 request(s) dropped: the main window is closing (OnDestroy())"));
}

TEST_F(CompanionRequestsTest, OnOlderSystemsTheForegroundLockIsLiftedAndSetBack) {
  Run([&](CTessarovalDlg& main) {
    DWORD before = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &before, 0));
    // A version text naming Windows ME takes the older-system path, which lifts the foreground
    // lock timeout and afterwards must restore it to its earlier value.
    std::strcpy(main.m_szWindowsVersion, "Microsoft Windows ME");
    main.ShowWindow(SW_MINIMIZE);
    main.BringToForeground();
    EXPECT_FALSE(main.IsIconic());
    EXPECT_EQ(main.m_hWnd, ::GetForegroundWindow());
    DWORD after = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &after, 0));
    EXPECT_EQ(before, after);
  });
}

// A second copy of the client asks the running one to come to the front: on
// the window's own thread the window is restored and made the foreground
// window above another window, then its last active pop-up.
TEST_F(CompanionRequestsTest, ASecondCopysRequestBringsTheWindowThenItsLastPopupToTheFront) {
  Run([&](CTessarovalDlg& main) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "KtFrontTestPopup";
    RegisterClassA(&wc);
    // The popup is owned by the main window, while `other` has no owner and covers it as the
    // foreground window.
    const HWND popup = CreateWindowExA(0, "KtFrontTestPopup", "Popup", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                       main.m_hWnd, nullptr, nullptr, nullptr);
    const HWND other = CreateWindowExA(0, "KtFrontTestPopup", "Other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                       nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(popup && other);
    ::SetActiveWindow(popup);
    main.ShowWindow(SW_MINIMIZE);
    ::SetForegroundWindow(other);

    // BringToFront returns while the window is still minimised; the restore happens only when the
    // window's own thread processes its messages.
    ASSERT_TRUE(BringToFront(main.m_hWnd));
    EXPECT_TRUE(main.IsIconic()) << "done by the asking copy, not by the window's own thread";
    ui().RunUntilIdle();
    EXPECT_FALSE(main.IsIconic());
    EXPECT_EQ(popup, ::GetForegroundWindow());
    kt::ui::WindowSnapshot window, last_popup, covering;
    ASSERT_TRUE(kt::ui::GetWindowSnapshot(main.m_hWnd, &window) &&
                kt::ui::GetWindowSnapshot(popup, &last_popup) && kt::ui::GetWindowSnapshot(other, &covering));
    // The snapshots' foreground order: the main window comes after `other`, and its popup comes
    // after the main window.
    EXPECT_GT(window.foregrounded, covering.foregrounded);
    EXPECT_GT(last_popup.foregrounded, window.foregrounded);
    EXPECT_TRUE(Logged("-> WM_BRING_TO_FOREGROUND: a second copy brings this one to the front"));
    ::DestroyWindow(other);
    ::DestroyWindow(popup);
  });
}

}  // namespace
