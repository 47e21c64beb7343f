// The main window as a person meets it: what it shows after start, each menu
// command, the party view, log-in and log-out, the keyboard, the deferred
// start, and the child dialogs built elsewhere.
#include <gtest/gtest.h>

#include "client/LogMessage.h"
#include "main_window_fixture.h"
#include "ui/harness.h"
#include "win32/common_controls.h"

namespace {

using namespace kt::client;

TEST_F(MainWindowTest, AfterStartItShowsTitleMenusStatusStripAndTrayIcon) {
  // The body never exits, so Run ends the window with IDCANCEL.
  Run([&](CTessarovalDlg& main) {
    kt::ui::WindowSnapshot window;
    ASSERT_TRUE(kt::ui::GetWindowSnapshot(main, &window));
    EXPECT_EQ("Tessaroval Desktop 3.0", window.text);
    EXPECT_EQ("QVApp.DlgClass", window.class_name);
    EXPECT_TRUE(window.visible);

    kt::ui::MenuSnapshot bar;
    ASSERT_TRUE(kt::ui::GetMenuSnapshot(::GetMenu(main), &bar));
    std::vector<std::string> titles;
    for (const auto& item : bar.items) titles.push_back(item.text);
    EXPECT_EQ((std::vector<std::string>{"&File", "&Edit", "&View", "&Meet Me", "&Recording", "&Help"}),
              titles);
    // The all-parties view is the one checked at start.
    EXPECT_TRUE(MenuItem(main, ID_VIEW_ALL).checked);
    EXPECT_FALSE(MenuItem(main, ID_HIDE).enabled);  // no tray option

    EXPECT_EQ("Call Time: 00:00:00", ui().Text(main, IDC_CALLTIME));
    EXPECT_EQ("Please Log In", ui().Text(main, IDC_STATUS_PANE));
    EXPECT_TRUE(ui().IsVisible(main, IDC_LOGIN));
    EXPECT_FALSE(ui().IsVisible(main, IDC_LOGOUT));
    EXPECT_TRUE(ui().IsVisible(main, IDC_ONHOOK));
    EXPECT_FALSE(ui().IsVisible(main, IDC_OFFHOOK));
    EXPECT_TRUE(ui().IsVisible(main, IDC_RECORDING_OFF));
    EXPECT_FALSE(ui().IsVisible(main, IDC_RECORDING_ON));
    // The panel is created as a child of the main window.
    EXPECT_EQ(::GetParent(*main.Panel()), main.m_hWnd);

    const auto icons = kt::ui::TrayIcons();
    ASSERT_EQ(1u, icons.size());
    EXPECT_EQ("Tessaroval", icons[0].tip);
    // Without the tray option the icon exists but stays hidden.
    EXPECT_TRUE(icons[0].hidden);

    // Other programs find the window through the single-instance block.
    CInstanceChecker other(kInstanceMutexName);
    EXPECT_TRUE(other.IsAnotherInstanceRunning());

    EXPECT_EQ("You are currently logged out. Click here to log in",
              kt::ui::HoverToolTip(main.GetDlgItem(IDC_LOGIN)->m_hWnd));
    EXPECT_EQ("Call recording is off", kt::ui::HoverToolTip(main.GetDlgItem(IDC_RECORDING_OFF)->m_hWnd));
    EXPECT_EQ("Look here for any helpful tips",
              kt::ui::HoverToolTip(main.GetDlgItem(IDC_STATUS_PANE)->m_hWnd));

    // A second later the deferred start carries out the request and asks for a log-in.
    ui().Advance(1000);
    EXPECT_EQ((std::vector<std::string>{"RunExternalRequest"}), panel_->Take());
    EXPECT_TRUE(Logged("LoginDlg is not available in this build (ShowLoginDlg())"));
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_EQ(0, main.m_bStartupInProgress);
  });
  // Skin calls are recorded while the window runs and read after Run returns.
  const auto skin = kt::skin::SkinCalls();
  EXPECT_TRUE(std::any_of(skin.begin(), skin.end(), [](const kt::skin::SkinCall& c) {
    return c.dispid == 21 && c.args.size() == 3 && c.args[1].ToAnsi() == "MainFrame";
  }));
  // Written while the window ends, after the body returns.
  EXPECT_TRUE(Logged("***Closing primary instance***"));
}

TEST_F(MainWindowTest, MenuCommandsReachTheirPartsAndPages) {
  std::vector<std::string> problems;
  int sysinfo = 0, about = 0;
  // The hooks count or collect their calls so each menu command can be checked after Run.
  parts_.problems = [&](CTessarovalDlg&, const char* text) { problems.push_back(text); };
  parts_.system_information = [&](CTessarovalDlg&) { ++sysinfo; };
  parts_.about = [&](CTessarovalDlg&) { ++about; };
  Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_VIEW_RECORDINGS));
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_HELP_TOPICS));
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_VISIT_WEB));
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_ABOUT_US));
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_PROBLEMS));
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_SYSINFO));
    // Logged out: the update check asks for a log-in.
    ui().script().ExpectBox("Please Log In", "To check for updates, please log in.", IDOK);
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_CHECK_UPDATES));
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_ABOUTBOX));
    ui().RunUntilIdle();
    // The second recordings launch carries this id; the first, while logged out, carried id=0.
    main.SetAccountUserId(1001);
    main.SendMessage(WM_SYSCOMMAND, 0x0010);  // the system menu's About
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_VIEW_RECORDINGS));
    ui().RunUntilIdle();

    // Edit Party: the selected party, nothing for DataId 0, else an empty editor.
    panel_->Take();
    panel_->selected = 5;
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_EDIT_PARTY));
    // The editor opens for DataId 5. DataId 0 then does nothing, and no selection opens the
    // add-party dialog.
    ui().RunUntilIdle();
    panel_->selected = 0;
    ui().Command(main, ID_EDIT_PARTY);
    panel_->selected.reset();
    ui().Command(main, ID_EDIT_PARTY);
    EXPECT_EQ((std::vector<std::string>{"EditParty 5", "OpenAddPartyDialog"}), panel_->Take());
    main.EnableEditPartyMenu(0);
    EXPECT_FALSE(MenuItem(main, ID_EDIT_PARTY).enabled);

    // Meet Me asks for a log-in first; Preferences is not built yet.
    ui().script().ExpectBox("Please Log In", "To schedule a conference, please log in.", IDOK);
    ui().Command(main, ID_MEETME);
    ui().Command(main, ID_PREFERENCES);
    EXPECT_TRUE(Logged("PrefsDlg is not available in this build (ShowPrefsDlg())"));
  });
  // Five launches in menu order: recordings, help, company site, about page, then recordings with
  // the account id.
  std::vector<std::string> opened;
  for (const auto& call : shell_.Calls()) opened.push_back(call.verb + " " + call.file);
  EXPECT_EQ(
      (std::vector<std::string>{"open https://recordings.example?id=0", "open https://help.example?id=0",
                                "open https://www.example", "open https://www.example/about",
                                "open https://recordings.example?id=1001"}),
      opened);
  EXPECT_EQ(
      (std::vector<std::string>{
          "If you are having trouble logging on or making calls, contact customer service for assistance."}),
      problems);
  EXPECT_EQ(1, sysinfo);
  // About opens twice: once from ID_ABOUTBOX and once from the system menu.
  EXPECT_EQ(2, about);
}

TEST_F(MainWindowTest, PartyViewShowsConnectedPartiesOnlyWhenThereAreSome) {
  Run([&](CTessarovalDlg& main) {
    // One party is the moderator alone, so the connected view is refused and the view index stays
    // 0.
    panel_->active = 1;  // the moderator alone
    ui().script().ExpectBox("No Connected Parties", "There are no connected parties.", IDOK);
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_VIEW_CONNECTED));
    ui().RunUntilIdle();
    EXPECT_TRUE(MenuItem(main, ID_VIEW_ALL).checked);
    EXPECT_EQ(0, main.m_nPartyView);

    panel_->active = 3;
    panel_->Take();
    ui().Command(main, ID_VIEW_CONNECTED);
    EXPECT_TRUE(MenuItem(main, ID_VIEW_CONNECTED).checked);
    EXPECT_FALSE(MenuItem(main, ID_VIEW_ALL).checked);
    // Showing the off-hook indicator gives it the tooltip that names the connected view.
    main.SetCallStatus("Off Hook");
    EXPECT_EQ("Only connected parties are shown. Click here to view all parties",
              kt::ui::HoverToolTip(main.GetDlgItem(IDC_OFFHOOK)->m_hWnd));
    ASSERT_TRUE(ui().Click(main, IDC_OFFHOOK));  // the off-hook indicator toggles back
    EXPECT_TRUE(MenuItem(main, ID_VIEW_ALL).checked);
    // ShowConnectedParties comes from switching views; RenewActivity and ResortParties come from
    // the click that switches back.
    EXPECT_EQ((std::vector<std::string>{"ShowConnectedParties", "RenewActivity", "ResortParties"}),
              panel_->Take());
  });
}

TEST_F(MainWindowTest, LogInAndLogOutFollowTheConnectionState) {
  Run([&](CTessarovalDlg& main) {
    panel_->SetState(kStateLoggedIn);
    main.ShowLoginState(0, 0, 0, 1);
    main.ShowLogInButton(0);
    ui().script().ExpectBox("Log In", "You are logged in", IDOK);
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_LOGIN));
    ui().RunUntilIdle();

    // While dialing, log-out is refused before the session is asked.
    panel_->dialing = true;
    ui().script().ExpectBox("Log Out", "You cannot log out while a conference is in progress.", IDOK);
    ASSERT_TRUE(ui().Click(main, IDC_LOGOUT));
    panel_->dialing = false;

    // A failed Logout keeps the log-out button.
    panel_->logout_->logout_result = 1;
    ui().script().ExpectBox("Log Out", "Sorry, but the system could not log out. \nPlease try again.", IDOK);
    ASSERT_TRUE(ui().Click(main, IDC_LOGOUT));
    EXPECT_TRUE(ui().IsVisible(main, IDC_LOGOUT));

    // A successful Logout moves the state to kStateLoggedOut and brings back the log-in strip.
    panel_->logout_->logout_result = 0;
    ASSERT_TRUE(ui().Click(main, IDC_LOGOUT));
    EXPECT_EQ(kStateLoggedOut, main.ConnectionState());
    EXPECT_EQ("Please Log In", ui().Text(main, IDC_STATUS_PANE));
    EXPECT_TRUE(ui().IsVisible(main, IDC_LOGIN));
    main.SetUseSystemTray(1);  // the icon shows with the tip it has now
    EXPECT_EQ("Tessaroval - Logged Out", kt::ui::TrayIcons().at(0).tip);

    // Logging out again while already logged out only says so.
    ui().script().ExpectBox("Log Out", "You are logged out", IDOK);
    ui().Command(main, ID_LOGOUT);
  });
}

TEST_F(MainWindowTest, EnterAndEscDoNotCloseTheWindowAndTheAcceleratorsReachThePanel) {
  Run([&](CTessarovalDlg& main) {
    ::SetFocus(main);  // the strip has no tab stops: the keys go to the window itself
    panel_->dialing = true;
    // With dialing on, Enter records nothing and Esc records CancelDial; the window stays open.
    ASSERT_TRUE(ui().PressKey(VK_RETURN));
    ASSERT_TRUE(ui().PressKey(VK_ESCAPE));
    EXPECT_TRUE(main.IsWindowVisible());
    panel_->dialing = false;
    ASSERT_TRUE(ui().PressKey(VK_ESCAPE));  // nothing to cancel
    // Without a conference Ctrl+D starts one (Start); with `active = 2` it dials (Dial).
    ASSERT_TRUE(ui().PressKey('D', {VK_CONTROL}));
    panel_->active = 2;
    ASSERT_TRUE(ui().PressKey('D', {VK_CONTROL}));
    // Ctrl+S, A, R and E map to ModeratorSetup, OpenAddPartyDialog, Drop and DropAll; Delete maps
    // to Remove.
    for (UINT key : {'S', 'A', 'R', 'E'}) ASSERT_TRUE(ui().PressKey(key, {VK_CONTROL}));
    ASSERT_TRUE(ui().PressKey(VK_DELETE));
    EXPECT_EQ((std::vector<std::string>{"CancelDial", "Start", "Dial", "ModeratorSetup", "OpenAddPartyDialog",
                                        "Drop", "DropAll", "Remove"}),
              panel_->Take());
    EXPECT_TRUE(main.IsWindowVisible());
  });
}

TEST_F(MainWindowTest, TheDeferredStartLogsInWithSavedCredentialsOrOpensTheLogInDialog) {
  // Counts LoadFields calls; the factory keeps a raw pointer so the body can inspect the dialog it
  // made.
  struct LoginDialog : LoginDialogPart {
    int loads = 0;
    void LoadFields() override { ++loads; }
  };
  LoginDialog* login = nullptr;
  parts_.login = [&](CTessarovalDlg&) {
    auto dialog = std::make_unique<LoginDialog>();
    login = dialog.get();
    return dialog;
  };
  static const kt::ui::DialogTemplate login_template{
      .id = 137, .caption = "", .cx = 200, .cy = 150, .items = {}};
  // Template 137 must be registered so the log-in dialog window can be created.
  kt::ui::RegisterDialogTemplates(nullptr, {&login_template, 1});
  Run([&](CTessarovalDlg& main) {
    ui().Advance(1000);
    ASSERT_NE(nullptr, login);
    // With nothing saved, the dialog opens for manual entry with the caption "Log In".
    EXPECT_EQ(0, login->m_bAuto);
    EXPECT_EQ("Log In", ui().Text(login->m_hWnd));
    EXPECT_TRUE(login->IsWindowVisible());
    EXPECT_FALSE(main.IsWindowEnabled());  // until the log-in dialog closes
  });
  // Cleared so that the third Run checks a dialog made there.
  login = nullptr;
  // The credentials saved here carry into the third Run, where the dialog opens in auto mode with
  // the caption "Logging In".
  Run([&](CTessarovalDlg& main) { main.SetLoginInfo("Demo", "246810", 1); });
  Run([&](CTessarovalDlg&) {
    ui().Advance(1000);
    ASSERT_NE(nullptr, login);
    EXPECT_EQ(1, login->m_bAuto);
    EXPECT_EQ("Logging In", ui().Text(login->m_hWnd));
  });
}

TEST_F(MainWindowTest, AChildDialogThatCannotBeMadeIsReported) {
  struct Prefs : PrefsDialogPart {
    void Open(int) override {}
  };
  int made = 0;
  bool fail_object = true;
  // Counts each time the factory is asked, whether or not an object is returned.
  parts_.prefs = [&](CTessarovalDlg&) -> std::unique_ptr<PrefsDialogPart> {
    ++made;
    if (fail_object) return nullptr;
    return std::make_unique<Prefs>();
  };
  Run([&](CTessarovalDlg& main) {
    // No object: reported each time, and tried again.
    ui().script().ExpectBox("Initialization Error", "Error Creating PrefsDlg Object", IDOK);
    ui().script().ExpectBox("Initialization Error", "Error Creating PrefsDlg Object", IDOK);
    // Each failed object gives one box, and the factory is asked again on the next call.
    EXPECT_FALSE(main.ShowPrefsDlg(0));
    EXPECT_FALSE(main.ShowPrefsDlg(0));
    // No window (template 180 is not registered): reported once, never tried again.
    fail_object = false;
    ui().script().ExpectBox("Initialization Error", "Error creating PrefsDlg dialog", IDOK);
    EXPECT_FALSE(main.ShowPrefsDlg(0));
    EXPECT_FALSE(main.ShowPrefsDlg(0));
    // Two failed objects plus the one object whose window failed; after that, the factory is not
    // asked again.
    EXPECT_EQ(3, made);
  });
}

TEST_F(MainWindowTest, WithoutAConferencePanelTheWindowStillRuns) {
  // Clearing every factory leaves no conference panel, so Panel() is null.
  parts_ = {};
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    EXPECT_EQ(nullptr, main.Panel());
    ui().script().ExpectBox("No Connected Parties", "There are no connected parties.", IDOK);
    ui().Command(main, ID_VIEW_CONNECTED);
    // Dial and the deferred start run without a panel and without a box.
    ui().Command(main, ID_DIAL);
    ui().Advance(1000);
    // Exit with no panel and no conference ends the window, so Run answers true.
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_EXIT_LOGOFF));
    ui().RunUntilIdle();
  }));
  EXPECT_TRUE(Logged("The conference panel is not available in this build (OnInitDialog())"));
}

}  // namespace
