// Runs the client as a person starts it: the application object's start-up
// with the real main window, under the headless harness, with a conference
// panel that plays the console's part (its calls are recorded; its party
// counts, selection and session state are set by the test).
//
//   Run([&](CTessarovalDlg& main) {
//     EXPECT_EQ("Call Time: 00:00:00", ui().Text(main, 1067));
//     Exit(main);
//   });
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "kt_registry_values.h"
#include "scripted_session.h"
#include "skin/skin_control.h"
#include "ui/menus.h"
#include "ui_harness_root.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/shellapi.h"
#include "win32/version.h"

// The library's session: only log-out and the version request answer, with
// `logout_result` and `version_info_result`.
class LogoutOnlySession : public kt::client::testing::RecordingSession {
 public:
  // Every Logout call answers with this value: the log-out test sets 1 to get the "could not log
  // out" box and 0 for a successful log-out.
  int logout_result = 0;
  int version_info_result = 0;

 protected:
  // GetVersionInfo and Logout get their configured results; every other operation answers 0.
  int Answer(kt::client::testing::SessionCall& call) override {
    if (call.op == "GetVersionInfo") return version_info_result;
    return call.op == "Logout" ? logout_result : 0;
  }
};

// Panel that plays the console's part: each action override appends its name, with its arguments,
// to `calls`, and each query answers from a public field the test sets.
class FakePanel : public kt::client::ConferencePanel {
 public:
  // A raw pointer to the session is kept before ownership moves into the Message, so tests can
  // change `logout_result` later. The pointer stays valid as long as `session_` does.
  explicit FakePanel(CTessarovalDlg& main) : main_(main) {
    auto session = std::make_unique<LogoutOnlySession>();
    logout_ = session.get();
    session_ = std::make_unique<kt::client::Message>(std::move(session));
  }
  // The window is destroyed only if it was created (m_hWnd is set), so a panel that never got a
  // window is torn down without a Win32 call.
  ~FakePanel() override {
    if (m_hWnd) DestroyWindow();
  }

  // The party count that CountActive reports. The tests treat 2 or 3 as a conference in progress
  // and 1 as the moderator alone. EndSession sets it back to 0.
  int active = 0;
  bool dialing = false;
  bool recording = false;
  bool setup_incomplete = false;
  bool group_file = false;      // a group dial list file exists
  bool group_loaded = false;    // the group dial list is loaded
  // Left empty, SelectedDataId reports no selection and leaves its argument untouched.
  std::optional<int> selected;  // the selected row's DataId
  std::time_t last_activity = 0;
  std::vector<std::string> calls;
  LogoutOnlySession* logout_ = nullptr;

  // Forwards to the session's connection state; for example, kStateLoggedIn lets the log-out paths
  // run.
  void SetState(int state) { session_->SetConnectionState(state); }

  kt::client::Message& Session() override { return *session_; }
  int CountActive() override { return active; }
  bool IsDialing() override { return dialing; }
  void ClearSelection() override { Record("ClearSelection"); }
  void RedrawCallList() override { Record("RedrawCallList"); }
  // The out-parameter is written only when a row is selected. With `selected = 0` the call still
  // returns true, with id 0.
  bool SelectedDataId(int& id) override {
    if (selected) id = *selected;
    return selected.has_value();
  }
  // Maps DataId 100 + row back to the row: 105 gives row 5. Any DataId below 100 gives -1.
  int FindPartyRow(int data_id) override { return data_id >= 100 ? data_id - 100 : -1; }  // DataId 100 + row
  void ShowConnectedParties() override { Record("ShowConnectedParties"); }
  void ResortParties() override { Record("ResortParties"); }
  void RefitColumns() override {}
  void ResetColumnWidths() override {}
  void SetMaximized(bool) override {}
  void InvalidateModeratorArea() override {}
  void InvalidateBottomArea() override {}
  void SetModerator(const char* name, const char*, const char*, const char*) override {
    Record(std::string("SetModerator ") + name);
  }
  std::time_t LastActivity() const override { return last_activity; }
  void SetLastActivity(std::time_t when) override { last_activity = when; }
  void RenewActivity() override { Record("RenewActivity"); }
  void OnDialbut() override { Record("Dial"); }
  void OnStartbut() override { Record("Start"); }
  void OnCancelbut() override { Record("CancelDial"); }
  void OnDropbut() override { Record("Drop"); }
  void OnDropallbut() override { Record("DropAll"); }
  void OnRemovebut() override { Record("Remove"); }
  // Clears `active` as well, so after "Yes" any later close path finds no conference and asks
  // nothing more.
  void EndSession() override {
    Record("EndSession");
    active = 0;
  }
  void EndIdleSession() override { Record("EndIdleSession"); }
  // Reports nothing pending by writing 0, and only when a pointer is given.
  void DialSelectedParty(int* pending) override {
    Record("DialSelectedParty");
    if (pending) *pending = 0;
  }
  void HoldDial(int row) override { Record("HoldDial " + std::to_string(row)); }
  void DialHeldParties() override { Record("DialHeldParties"); }
  void StopStartDialTimer() override { Record("StopStartDialTimer"); }
  // A start is never pending, so code that waits for one always goes ahead.
  bool StartPending() override { return false; }
  void SetIdleButtons() override { Record("SetIdleButtons"); }
  void UpdateHint() override { Record("UpdateHint"); }
  void OnRemoteLogin() override { Record("RemoteLogin"); }
  void OnReconnect() override { Record("Reconnect"); }
  void OnNetworkLost() override { Record("NetworkLost"); }
  void ShowServiceUnavailable() override { Record("ServiceUnavailable"); }
  bool IsRecording() override { return recording; }
  void StartRecording() override { Record("StartRecording"); }
  void StopRecording() override { Record("StopRecording"); }
  void EditParty(int id) override { Record("EditParty " + std::to_string(id)); }
  void OpenAddPartyDialog() override { Record("OpenAddPartyDialog"); }
  void OnModeratorSetup() override { Record("ModeratorSetup"); }
  bool GroupItemsFileExists() override { return group_file; }
  bool GroupItemsLoaded() override { return group_loaded; }
  void LoadGroupItems() override { Record("LoadGroupItems"); }
  void ShowLoadingPanel(int show) override { Record("ShowLoadingPanel " + std::to_string(show)); }
  void RunExternalRequest() override { Record("RunExternalRequest"); }
  void HandleSessionEvent(kt::client::SessionEvent&) override { Record("HandleSessionEvent"); }
  void SelectFirstRowUnlessOtherSelected() override { Record("SelectFirstRow"); }
  bool ModeratorSetupIncomplete() override { return setup_incomplete; }
  void BlinkRecordIndicator() override { Record("BlinkRecordIndicator"); }
  void OnRecordingAck() override { Record("RecordingAck"); }
  // There is never a record request to forget.
  kt::client::RecordRequestKind ForgetRecordRequest() override {
    return kt::client::RecordRequestKind::kNone;
  }
  void LoadActContacts() override { Record("LoadActContacts"); }
  void WriteActCallNote(int row, int completed) override {
    Record("ActCallNote " + std::to_string(row) + " " + std::to_string(completed));
  }
  void WriteOutlookJournal(int row, int completed) override {
    Record("OutlookJournal " + std::to_string(row) + " " + std::to_string(completed));
  }
  void SetRecFlag(int row, int flag) override {
    Record("SetRecFlag " + std::to_string(row) + " " + std::to_string(flag));
  }
  // Only name, number, company, groups, the call-list flag and source are recorded; a null source
  // is written as "(null)". The result is `add_result`.
  int AddNewParty(const char* name, const char* number, const char*, const char*, const char*, const char*,
                  const char*, const char*, const char*, const char*, const char*, const char* company,
                  const char* groups, int put_on_call_list, const char*, const char*, const char*,
                  const char*, const char* source) override {
    Record(std::string("AddNewParty ") + name + "|" + number + "|" + company + "|" + groups + "|" +
           std::to_string(put_on_call_list) + "|" + (source ? source : "(null)"));
    return add_result;
  }
  int FindParty(const char* name, const char* company) override {
    Record(std::string("FindParty ") + name + "|" + company);
    return find_result;
  }
  void SelectParty(int row) override { Record("SelectParty " + std::to_string(row)); }
  void SetPartySource(int row, const char* source) override {
    Record("SetPartySource " + std::to_string(row) + " " + source);
  }
  // A null `number_type` is recorded as -1.
  void LoadOutlookContact(const char* eid, const char* sid, int* number_type) override {
    Record(std::string("LoadOutlookContact ") + eid + "|" + sid + "|" +
           std::to_string(number_type ? *number_type : -1));
  }
  // Fills both ids from `lookup_eid`/`lookup_sid` whatever the number, and answers
  // `lookup_result`.
  int FindOutlookContactByNumber(const char* written, std::string& eid, std::string& sid) override {
    Record(std::string("FindOutlookContactByNumber ") + written);
    eid = lookup_eid;
    sid = lookup_sid;
    return lookup_result;
  }
  // By default, adding answers 0 while finding and lookup answer -1.
  int add_result = 0;
  int find_result = -1;
  int lookup_result = -1;
  std::string lookup_eid, lookup_sid;

  // Takes the calls recorded so far.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

 protected:
  // The base class runs first so the dialog is set up before the main window's log-in strip is
  // changed.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    main_.ShowLoginState(0, 1, 0, 0);  // as the console's panel does when it starts
    return TRUE;
  }

 private:
  // Appends in call order, which is why the tests compare whole ordered vectors.
  void Record(std::string call) { calls.push_back(std::move(call)); }

  // A reference to the main window, so the panel must not outlive it; the main window is what owns
  // the panel.
  CTessarovalDlg& main_;
  std::unique_ptr<kt::client::Message> session_;
};

// Fixture that starts the real application in each Run. Registry values and `parts_` must be set
// before Run, because start-up reads them.
class MainWindowTest : public UiHarnessRoot {
 protected:
  // The base SetUp runs first so the harness exists before the script, the resources and the
  // registry are used.
  void SetUp() override {
    UiHarnessRoot::SetUp();
    ui().script().SetStuckLimit(std::chrono::seconds(10));
    kt::client::RegisterMainWindowResources();
    // Template 187 is an empty child dialog that the fake panel is created from. `static` keeps
    // the address handed to RegisterDialogTemplates valid for the whole program.
    static const kt::ui::DialogTemplate panel{
        .id = 187, .caption = "", .cx = 351, .cy = 246, .style = WS_CHILD | DS_CONTROL, .items = {}};
    kt::ui::RegisterDialogTemplates(nullptr, {&panel, 1});
    // The application's version checks see NT 5.1; TearDown resets this.
    SetWindowsVersion(5, 1);
    PutMachine("InstallPath", (root_ / "install").string());
    PutMachine("AppExecName", "tessaroval");
    PutMachine("RecordingsURL", "https://recordings.example");
    PutMachine("TutorialURL", "https://help.example");
    PutMachine("AppCompanyURL", "https://www.example");
    PutMachine("AboutUsURL", "https://www.example/about");
    // Each Run builds a new panel. `panel_` points at the one the main window owns and is cleared
    // when Run returns.
    parts_.conference_panel = [this](CTessarovalDlg& main) {
      auto panel = std::make_unique<FakePanel>(main);
      panel_ = panel.get();
      return panel;
    };
  }
  // The instance mapping and the version override are undone before the base tear-down, so the
  // next test starts without them.
  void TearDown() override {
    kt::client::ReleaseInstanceMapping();
    kt::version::ResetOsVersion();
    UiHarnessRoot::TearDown();
  }
  static void SetWindowsVersion(DWORD major, DWORD minor) {
    kt::version::OsVersion v;
    v.info.dwOSVersionInfoSize = sizeof v.info;
    v.info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    v.info.dwMajorVersion = major;
    v.info.dwMinorVersion = minor;
    kt::version::SetOsVersion(v);
  }
  // Machine-wide settings go under HKEY_LOCAL_MACHINE and per-user ones (such as UseSystemTray)
  // under HKEY_CURRENT_USER, both at QV_SETTINGS_KEY.
  static void PutMachine(const char* name, const std::string& value) {
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, name, value);
  }
  static void PutUserDword(const char* name, DWORD value) {
    kt_test::PutRegistryDword(HKEY_CURRENT_USER, QV_SETTINGS_KEY, name, value);
  }

  // Starts the client with `line`; `body` runs inside the main window's
  // modal loop. The window is ended afterwards when `body` left it open.
  // Answers whether it ended on its own.
  bool Run(const std::function<void(CTessarovalDlg&)>& body, const char* line = "") {
    // A fresh application object each time, so no state carries over from one Run to the next
    // except files and the registry.
    CTessarovalApp app;
    // `text` owns the command line that m_lpCmdLine points into, and it lives until Run returns.
    std::string text = line;
    app.m_lpCmdLine = text.data();
    // Every process-count query answers 0.
    app.SetProcessCounter([](const char*, int) { return 0; });
    // Records the window the application builds, so `body` can be handed that window.
    app.SetMainWindowFactory([this](const kt::client::PendingRequest& request) {
      auto main = std::make_unique<CTessarovalDlg>(request, parts_);
      main_ = main.get();
      return main;
    });
    bool ended_by_body = true;
    // `body` runs once the main dialog's modal loop has started. If the dialog still exists and is
    // visible afterwards, it is ended with IDCANCEL and Run answers false.
    ui().script().OnModal(kt::client::IDD_TESSAROVAL_DIALOG, [&](HWND dialog) {
      body(*main_);
      if (::IsWindow(dialog) && ::IsWindowVisible(dialog)) {
        ended_by_body = false;
        ::EndDialog(dialog, IDCANCEL);
      }
    });
    // The whole modal session, `body` included, runs inside InitInstance.
    app.InitInstance();
    app.ExitInstance();
    kt::client::ReleaseInstanceMapping();  // the next run publishes its own window
    // Both pointers are cleared because the objects they pointed to were destroyed with the
    // application.
    main_ = nullptr;
    panel_ = nullptr;
    return ended_by_body;
  }

  // Rereads the whole KQV.LOG from the data folder on each call; the tests take `substr` from an
  // earlier size to see only what a Run added.
  std::string Log() const {
    std::ifstream in(kt::client::DataFolder() / "KQV.LOG");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Searches the whole log, so text written by an earlier Run in the same test also counts.
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
  // The menu bar item `id`: whether it is checked / enabled.
  static kt::ui::MenuItemSnapshot MenuItem(HWND window, UINT id) {
    // Only the popups one level below the bar are searched. An id that is not found yields a
    // default-constructed snapshot.
    kt::ui::MenuSnapshot bar;
    kt::ui::GetMenuSnapshot(::GetMenu(window), &bar);
    for (const auto& popup : bar.items) {
      for (const auto& item : popup.items) {
        if (item.id == id) return item;
      }
    }
    return {};
  }

  // Handed to every main window that Run builds; tests change the factories or clear them before
  // calling Run.
  kt::client::MainWindowParts parts_;
  // The skin control stays registered for the fixture's lifetime; the start-up test reads its
  // recorded calls afterwards.
  kt::com::ClassRegistration skin_ = kt::skin::RegisterSkinControl();
  // Records shell launches as verb and file, which the menu test compares against the registry
  // URLs.
  kt::process::ShellRecorder shell_;
  CTessarovalDlg* main_ = nullptr;
  FakePanel* panel_ = nullptr;
};
