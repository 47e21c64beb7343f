// The main window's timers on the harness's clock (the call clock, the
// moderator-alone end, the recording acknowledgement, the deferred start)
// and its private messages (the ACT! selection refresh, the after-call
// entries, the refused call-back, the recording acknowledgement).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/MainWindowMessages.h"
#include "client/SettingsStore.h"
#include "main_window_fixture.h"
#include "ui/harness.h"

namespace {

using namespace kt::client;

// A child dialog that counts the WM_CLOSE it receives (and then hides).
template <class Part>
struct ClosingDialog : Part {
  // Counts the WM_CLOSE messages this dialog receives; tests compare it with the expected count to
  // tell whether the main window asked the dialog to close.
  int closes = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // WM_CLOSE is answered here with 0 and never reaches Part::WindowProc, so the window is only
    // hidden and the test's pointer to the dialog stays usable for the checks that follow.
    if (message == WM_CLOSE) {
      ++closes;
      this->ShowWindow(SW_HIDE);
      return 0;
    }
    return Part::WindowProc(message, wParam, lParam);
  }
};

// The overrides do nothing, so the dialog's behaviour under test comes only from the close
// counting it inherits.
struct RecordingDialog : ClosingDialog<RecordingDialogPart> {
  void ResetFields() override {}
  void OnRecordAcknowledged() override {}
  std::string RecordingName() override { return ""; }
};

// Same idea for the party editor: its loading and clearing overrides are empty, leaving only the
// counted close.
struct PartyEditor : ClosingDialog<PartyEditorPart> {
  void InitAddParty(const char*, const char*) override {}
  void ClearFields() override {}
  void LoadParty(int) override {}
};

// Adds the two test dialogs, a run helper that starts past the deferred start, and helpers to read
// the call-time pane and move the wall clock.
class MainWindowTimersTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The templates give the harness a dialog resource for each of the two dialog ids. They have
    // no items, so the dialogs open empty.
    static const kt::ui::DialogTemplate templates[] = {
        {.id = 286, .caption = "Call Recording", .cx = 200, .cy = 100, .items = {}},
        {.id = 174, .caption = "Add Party", .cx = 200, .cy = 100, .items = {}},
    };
    kt::ui::RegisterDialogTemplates(nullptr, templates);
    // The factories replace the window's parts so it builds the counting dialogs. The raw pointer
    // is taken before the unique_ptr is handed back, and each new dialog overwrites it, so it
    // always names the latest one built.
    parts_.recording = [this](CTessarovalDlg&) {
      auto dialog = std::make_unique<RecordingDialog>();
      recording_ = dialog.get();
      return dialog;
    };
    parts_.party_editor = [this](CTessarovalDlg&) {
      auto dialog = std::make_unique<PartyEditor>();
      editor_ = dialog.get();
      return dialog;
    };
  }

  // Runs `body` once the deferred start is over (logged in, so that it
  // opens nothing) and the panel's calls are taken.
  void RunStarted(const std::function<void(CTessarovalDlg&)>& body) {
    // Being logged in keeps the deferred start from asking for a log-in. Advancing 1000 ms lets
    // that one-shot start fire, since it runs at exactly 1000 ms (nothing happens at 999). Take()
    // then drains the start-up calls, so `body` sees only the calls it causes.
    Run([&](CTessarovalDlg& main) {
      panel_->SetState(kStateLoggedIn);
      ui().Advance(1000);
      panel_->Take();
      body(main);
    });
  }
  // Machine writes are allowed only around the delete and switched off again even when the key
  // cannot be opened. A missing value's delete result is ignored.
  static void DeleteMachineValue(const char* name) {
    kt::registry::AllowMachineWrites(true);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValue(key, name);
      RegCloseKey(key);
    }
    kt::registry::AllowMachineWrites(false);
  }
  // Reads the text the main window last put in the call-time pane.
  std::string CallTime(CTessarovalDlg& main) { return ui().Text(main, IDC_CALLTIME); }
  // Moves the wall clock alone (a timer's tick count does not jump).
  void Skip(std::chrono::seconds by) { ui().clock().SetNow(ui().clock().Now() + by); }

  // Null until the main window first asks its factory for that dialog.
  RecordingDialog* recording_ = nullptr;
  PartyEditor* editor_ = nullptr;
};

// Each case moves the wall clock so that, after one tick, the elapsed time equals `elapsed`. The
// pane shows it as hours:minutes:seconds, keeping the hours below a day; a negative span shows as
// zero.
TEST_F(MainWindowTimersTest, TheCallClockShowsHoursMinutesAndSecondsWithTheDayDropped) {
  using std::chrono::seconds;
  const struct {
    seconds elapsed;
    const char* text;
  } cases[] = {
      {seconds(1), "Call Time: 00:00:01"},
      {seconds(59 * 60 + 59), "Call Time: 00:59:59"},
      {seconds(25 * 3600), "Call Time: 01:00:00"},
      {seconds(-5), "Call Time: 00:00:00"},  // the wall clock was set back
  };
  // Each case gets a fresh window run, so no case's timer carries into the next.
  for (const auto& c : cases) {
    RunStarted([&](CTessarovalDlg& main) {
      main.StartCallTimer();
      EXPECT_TRUE(main.CallTimerRunning());
      // One second less is skipped because the tick itself adds a second. For example, 3599 s
      // skips 3598, and the tick reaches 3599, shown as 00:59:59. For -5 s the skip is -6 and the
      // tick brings it to -5, shown as 00:00:00.
      Skip(c.elapsed - seconds(1));
      ui().Advance(1000);  // one tick
      EXPECT_EQ(c.text, CallTime(main)) << c.text;
    });
  }
}

// A start while the timer runs keeps the first start time. After 5 s plus one more tick the pane
// therefore reads 6 s, not 1 s.
TEST_F(MainWindowTimersTest, ASecondStartKeepsTheFirstTimeAndAStopResetsThePane) {
  RunStarted([&](CTessarovalDlg& main) {
    main.StartCallTimer();
    const std::time_t first = main.CallStartTime();
    ui().Advance(5000);
    main.StartCallTimer();
    EXPECT_EQ(first, main.CallStartTime());
    ui().Advance(1000);
    EXPECT_EQ("Call Time: 00:00:06", CallTime(main));

    // Stopping both clears the pane and ends the ticks, so later advances leave it at zero.
    main.StopCallTimer();
    EXPECT_FALSE(main.CallTimerRunning());
    EXPECT_EQ("Call Time: 00:00:00", CallTime(main));
    ui().Advance(3000);  // no more ticks
    EXPECT_EQ("Call Time: 00:00:00", CallTime(main));

    // The next call counts from its own start.
    main.StartCallTimer();
    // The clock has moved 9 s since the first start (5 + 1 + 3), so the new start time is later.
    EXPECT_GT(main.CallStartTime(), first);
    ui().Advance(2000);
    EXPECT_EQ("Call Time: 00:00:02", CallTime(main));
    main.StopCallTimer();
  });
}

// Before recording, two ticks make no panel calls. Once recording is set, only ticks on odd
// elapsed seconds call the panel; "blink" here stands for any call at all.
TEST_F(MainWindowTimersTest, WhileRecordingTheIndicatorBlinksOnOddSeconds) {
  RunStarted([&](CTessarovalDlg& main) {
    main.StartCallTimer();
    ui().Advance(2000);
    EXPECT_TRUE(panel_->Take().empty());  // not recording
    panel_->recording = true;
    std::vector<std::string> ticks;
    for (int i = 0; i < 4; ++i) {
      ui().Advance(1000);
      ticks.push_back(panel_->Take().empty() ? "-" : "blink");
    }
    // Seconds 3, 4, 5, 6.
    EXPECT_EQ((std::vector<std::string>{"blink", "-", "blink", "-"}), ticks);
    main.StopCallTimer();
  });
}

// The minute fires at exactly 60000 ms. With one party on the line it ends the idle session and
// stops itself, so a later two minutes bring nothing.
TEST_F(MainWindowTimersTest, TheModeratorAloneForAMinuteEndsTheConference) {
  RunStarted([&](CTessarovalDlg& main) {
    panel_->active = 1;
    main.StartModeratorOnlyTimer();
    main.StartModeratorOnlyTimer();  // no second timer: the minute does not start again
    ui().Advance(59999);
    EXPECT_TRUE(panel_->Take().empty());
    ui().Advance(1);
    EXPECT_EQ((std::vector<std::string>{"EndIdleSession"}), panel_->Take());
    EXPECT_FALSE(main.ModeratorOnlyTimerRunning());
    ui().Advance(120000);
    EXPECT_TRUE(panel_->Take().empty());
  });
  // Another party on the line: the timer goes on and tests again a minute later.
  RunStarted([&](CTessarovalDlg& main) {
    // With two parties the tick ends nothing and the timer keeps running. The next minute's tick,
    // once `active` is back to 1, ends the session.
    panel_->active = 2;
    main.StartModeratorOnlyTimer();
    ui().Advance(60000);
    EXPECT_TRUE(panel_->Take().empty());
    EXPECT_TRUE(main.ModeratorOnlyTimerRunning());
    panel_->active = 1;
    ui().Advance(60000);
    EXPECT_EQ((std::vector<std::string>{"EndIdleSession"}), panel_->Take());
  });
  // Stopped before the minute is over: nothing happens.
  RunStarted([&](CTessarovalDlg& main) {
    // A stop halfway through the minute cancels it; the later advance makes no panel call.
    panel_->active = 1;
    main.StartModeratorOnlyTimer();
    ui().Advance(30000);
    main.StopModeratorOnlyTimer();
    EXPECT_FALSE(main.ModeratorOnlyTimerRunning());
    ui().Advance(60000);
    EXPECT_TRUE(panel_->Take().empty());
  });
}

// The acknowledgement timer fires once at 5000 ms. With parties on the line it reports a warning
// box: "unavailable" for a start, which also closes the recording dialog once, or "could not be
// stopped" for a stop, which leaves the dialog open. With nobody on the line there is no box and
// no close.
TEST_F(MainWindowTimersTest, AMissingRecordingAcknowledgementIsReported) {
  const struct {
    bool recording;    // set: a stop was asked for
    int active;        // parties on the line, the moderator included
    const char* text;  // null: no box
    int closes;
  } cases[] = {
      {false, 2, "Recording is currently unavailable. \nPlease try again at a later time.", 1},
      {true, 2,
       "Recording could not be stopped. \nPlease try again. \n\nIf this problem persists, select 'End Call' "
       "to "
       "abort your conference.",
       0},
      // The conference has ended: nothing left to start or stop.
      {false, 0, nullptr, 0},
      {true, 0, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.recording << " " << c.active);
    RunStarted([&](CTessarovalDlg& main) {
      // The recording dialog must be open so that its close can be counted.
      ASSERT_TRUE(main.ShowRecDlg());
      panel_->recording = c.recording;
      panel_->active = c.active;
      // Boxes from earlier cases are counted first, so the checks cover only this case's box.
      const std::size_t boxes = ui().script().Boxes().size();
      const UINT_PTR id = main.StartRecordAckTimer();
      EXPECT_NE(0u, id);
      // A second start while running returns the same id rather than starting another timer.
      EXPECT_EQ(id, main.StartRecordAckTimer());  // already running: the same timer
      ui().Advance(4999);
      EXPECT_EQ(boxes, ui().script().Boxes().size());
      // The box is scripted before the tick that shows it, and the harness answers it with IDOK.
      if (c.text) ui().script().ExpectBox("Call Recording", c.text, IDOK);
      ui().Advance(1);
      // Queued messages are handled before the closes are counted.
      ui().RunUntilIdle();
      EXPECT_FALSE(main.RecordAckTimerRunning());
      if (c.text) {
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), ui().script().Boxes().back().icon());
      }
      EXPECT_EQ(c.closes, recording_->closes);
      // Ten more seconds bring no second box, so the timer stopped after its one firing.
      ui().Advance(10000);  // once only
      EXPECT_EQ(boxes + (c.text ? 1 : 0), ui().script().Boxes().size());
    });
  }
  // Acknowledged in time: the timer stopped, no box.
  RunStarted([&](CTessarovalDlg& main) {
    const std::size_t boxes = ui().script().Boxes().size();
    main.StartRecordAckTimer();
    ui().Advance(2000);
    main.StopRecordAckTimer();
    ui().Advance(10000);
    EXPECT_EQ(boxes, ui().script().Boxes().size());
  });
}

// The one-shot start at 1000 ms loads the group list only when its file exists and it is not
// loaded yet. It always runs the external request, asks for a log-in only when logged out, and
// clears m_bStartupInProgress.
TEST_F(MainWindowTimersTest, TheDeferredStartLoadsTheGroupListRunsTheRequestAndLogsIn) {
  const struct {
    bool file, loaded;
    int state;
    std::vector<std::string> calls;
    bool loading_logged, login_asked;
  } cases[] = {
      {false, false, kStateLoggedOut, {"RunExternalRequest"}, false, true},
      {true,
       false,
       kStateLoggedOut,
       {"LoadGroupItems", "ShowLoadingPanel 0", "RunExternalRequest"},
       true,
       true},
      {true, true, kStateLoggedOut, {"RunExternalRequest"}, true, true},
      {true,
       false,
       kStateLoggedIn,
       {"LoadGroupItems", "ShowLoadingPanel 0", "RunExternalRequest"},
       true,
       false},
  };
  for (const auto& c : cases) {
    // The log is removed before each case so that Logged() sees only this run's lines.
    std::filesystem::remove(kt::client::DataFolder() / "KQV.LOG");
    Run([&](CTessarovalDlg& main) {
      panel_->group_file = c.file;
      panel_->group_loaded = c.loaded;
      panel_->SetState(c.state);
      EXPECT_EQ(1, main.m_bStartupInProgress);
      ui().Advance(999);
      EXPECT_TRUE(panel_->Take().empty());
      ui().Advance(1);
      EXPECT_EQ(c.calls, panel_->Take());
      EXPECT_EQ(c.loading_logged, Logged("Loading group items..."));
      EXPECT_EQ(c.login_asked, Logged("LoginDlg is not available in this build (ShowLoginDlg())"));
      EXPECT_EQ(0, main.m_bStartupInProgress);
      ui().Advance(5000);  // once only
      EXPECT_TRUE(panel_->Take().empty());
    });
  }
}

// Manager 1 writes an ACT note, manager 0 writes an Outlook journal entry only when the journal
// setting is on, and -1 writes nothing. A completed call passes 1 and also resets the row's
// recording flag; an attempted call passes 0 and does not.
TEST_F(MainWindowTimersTest, TheAfterCallEntryFollowsTheContactManagerAndTheJournalSetting) {
  enum Jlog { kUserMissing, kUserMissingMachineOff, kUserOff, kUserOn };
  const struct {
    int manager;
    Jlog jlog;
    UINT message;
    std::vector<std::string> calls;
    // Rows with manager 0 and no per-user value show it being filled in: from the machine value
    // when that is 0, otherwise as 1. Rows with other managers leave the per-user value as it was.
    int jlog_after;  // the per-user value afterwards; -1: not there
  } cases[] = {
      {1, kUserMissing, WM_JOURNAL_COMPLETED_CALL, {"ActCallNote 3 1", "SetRecFlag 3 0"}, -1},
      {1, kUserOff, WM_JOURNAL_ATTEMPTED_CALL, {"ActCallNote 3 0"}, 0},
      {0, kUserMissing, WM_JOURNAL_COMPLETED_CALL, {"OutlookJournal 3 1", "SetRecFlag 3 0"}, 1},
      {0, kUserMissing, WM_JOURNAL_ATTEMPTED_CALL, {"OutlookJournal 3 0"}, 1},
      {0, kUserMissingMachineOff, WM_JOURNAL_COMPLETED_CALL, {"SetRecFlag 3 0"}, 0},
      {0, kUserOff, WM_JOURNAL_COMPLETED_CALL, {"SetRecFlag 3 0"}, 0},
      {0, kUserOn, WM_JOURNAL_ATTEMPTED_CALL, {"OutlookJournal 3 0"}, 1},
      {-1, kUserMissing, WM_JOURNAL_COMPLETED_CALL, {"SetRecFlag 3 0"}, -1},
      {-1, kUserOn, WM_JOURNAL_ATTEMPTED_CALL, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "manager " << c.manager << " jlog " << c.jlog << " message " << c.message);
    // The per-user value is cleared for every case. The machine value is set only for the
    // machine-off case and deleted at the end of each pass, so it cannot leak into later cases.
    DeleteUserValue(qv_settings::EnableJLog);
    if (c.jlog == kUserMissingMachineOff) {
      kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "EnableJLog", 0);
    }
    if (c.jlog == kUserOff) PutUserDword("EnableJLog", 0);
    if (c.jlog == kUserOn) PutUserDword("EnableJLog", 1);
    RunStarted([&](CTessarovalDlg& main) {
      main.m_settings.m_nDefaultContactMgr = c.manager;
      main.SendMessage(c.message, 103, 0);  // the party with DataId 103, on row 3
      EXPECT_EQ(c.calls, panel_->Take());
    });
    DWORD value = 0;
    // ReadUserDword's result tells whether the per-user value exists afterwards; its number is
    // checked only when it does.
    EXPECT_EQ(c.jlog_after >= 0, ReadUserDword(qv_settings::EnableJLog, value));
    if (c.jlog_after >= 0) {
      EXPECT_EQ(static_cast<DWORD>(c.jlog_after), value);
    }
    DeleteMachineValue("EnableJLog");
  }
}

// DataId 7 matches no row, so no entry is written and only the log records it. The log is checked
// after the run ends.
TEST_F(MainWindowTimersTest, NoAfterCallEntryForAPartyNoLongerOnTheList) {
  RunStarted([&](CTessarovalDlg& main) {
    main.m_settings.m_nDefaultContactMgr = 1;
    main.SendMessage(WM_JOURNAL_COMPLETED_CALL, 7, 0);  // its row went meanwhile
    EXPECT_TRUE(panel_->Take().empty());
  });
  EXPECT_TRUE(Logged("No after-call entry: party 7 is no longer on the call list (WriteJournal())"));
}

// The ten digits are shown in 3-3-4 groups with " x" and the extension, both in the report and in
// the log. The panel stops the dial timer, returns to idle buttons and updates the hint.
TEST_F(MainWindowTimersTest, ARefusedCallBackNumberIsReportedWithTheFormattedNumber) {
  std::vector<std::string> reports;
  parts_.problems = [&](CTessarovalDlg&, const char* text) { reports.push_back(text); };
  RunStarted([&](CTessarovalDlg& main) {
    CopyField(main.m_moderator.number, "3125550100");
    CopyField(main.m_moderator.extension, "12");
    main.SendMessage(WM_CALLBACK_REJECTED, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"StopStartDialTimer", "SetIdleButtons", "UpdateHint"}),
              panel_->Take());
  });
  // The report goes through the problems part, so it is checked after the run, from what that part
  // collected.
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(
      "Your account is not authorized to make calls from 312-555-0100 x12.  \n\nPlease select an alternate "
      "callback number or contact customer service for assistance.",
      reports[0]);
  EXPECT_TRUE(Logged("Callback rejected from 312-555-0100 x12"));
}

// A refresh loads the ACT contacts and closes the visible add-party editor once. It leaves the
// hidden recording dialog unclosed and closes the help window once. The closes are checked only
// after the queue runs idle.
TEST_F(MainWindowTimersTest, AnActSelectionRefreshClosesOpenDialogsAndLoadsTheSelection) {
  int help_closes = 0;
  parts_.close_help_window = [&](CTessarovalDlg&) { ++help_closes; };
  RunStarted([&](CTessarovalDlg& main) {
    ASSERT_TRUE(main.ShowAddPartyDlg("Ann", "2125550100"));
    ASSERT_TRUE(main.ShowRecDlg());
    recording_->ShowWindow(SW_HIDE);  // a hidden dialog is left alone
    main.SendMessage(WM_REFRESH_ACTSEL, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"LoadActContacts"}), panel_->Take());
    ui().RunUntilIdle();
    EXPECT_EQ(1, editor_->closes);
    EXPECT_FALSE(editor_->IsWindowVisible());
    EXPECT_EQ(0, recording_->closes);
    EXPECT_EQ(1, help_closes);
  });
  EXPECT_TRUE(Logged("Refreshing ACT selections (OnRefreshACTSel())"));
}

// Minimized, the window is restored only with the second title and the tray setting on. The first
// title keeps it minimized even with the tray on.
TEST_F(MainWindowTimersTest, AnActSelectionRefreshRestoresFromTheTrayOnlyWhenTheTitleIsNotFound) {
  const struct {
    int tray;
    const char* title;
    bool restored;
  } cases[] = {
      {1, "Tessaroval Desktop 3.0", false},
      {1, "Tessaroval - Logged In", true},
      {0, "Tessaroval - Logged In", false},
  };
  for (const auto& c : cases) {
    RunStarted([&](CTessarovalDlg& main) {
      main.m_settings.m_bUseSystemTray = c.tray;
      main.ShowWindow(SW_MINIMIZE);
      main.SetWindowText(c.title);
      main.SendMessage(WM_REFRESH_ACTSEL, 0, 0);
      // Restored means no longer iconic; the message names the title and tray setting of a failing
      // case.
      EXPECT_EQ(!c.restored, main.IsIconic() != FALSE) << c.title << " tray " << c.tray;
    });
  }
}

// The acknowledgement is posted rather than sent, so it reaches the panel only once the queue is
// run.
TEST_F(MainWindowTimersTest, ARecordingAcknowledgementGoesToThePanel) {
  RunStarted([&](CTessarovalDlg& main) {
    main.PostMessage(WM_RECORD_ACK, 0, 0);
    ui().RunUntilIdle();
    EXPECT_EQ((std::vector<std::string>{"RecordingAck"}), panel_->Take());
  });
}

}  // namespace
