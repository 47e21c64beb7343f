// The main window's close paths: exit with and without a conference, the
// caption's close button and Alt+F4 with the tray option, WM_FORCE_CLOSE
// from a second copy and from an installer, and the end of the desktop
// session.
#include <gtest/gtest.h>

#include "client/MainWindowMessages.h"
#include "main_window_fixture.h"

namespace {

using namespace kt::client;

constexpr char kExitQuestion[] =
    "Your conference is still in progress. If you exit, the conference will end. \n\nDo you wish to exit "
    "now?";

TEST_F(MainWindowTest, ExitEndsTheProgramAndAsksFirstDuringAConference) {
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(kt::ui::PickMenuItem(main, ID_EXIT_LOGOFF));
    ui().RunUntilIdle();
  }));

  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    panel_->active = 2;
    ui().script().ExpectBox("Exit Now?", kExitQuestion, IDNO);
    ui().Command(main, ID_EXIT_LOGOFF);
    EXPECT_TRUE(main.IsWindowVisible());
    ui().script().ExpectBox("Exit Now?", kExitQuestion, IDYES);
    ui().Command(main, ID_EXIT_LOGOFF);
    EXPECT_EQ((std::vector<std::string>{"EndSession"}), panel_->Take());
  }));
  const auto boxes = ui().script().Boxes();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(static_cast<UINT>(MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO), boxes[0].type);
}

TEST_F(MainWindowTest, WithTheTrayOptionTheCaptionsCloseButtonHidesTheWindow) {
  PutUserDword("UseSystemTray", 1);
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    EXPECT_FALSE(kt::ui::TrayIcons().at(0).hidden);
    EXPECT_TRUE(MenuItem(main, ID_HIDE).enabled);
    ASSERT_TRUE(kt::ui::PickSystemMenuItem(main, SC_CLOSE));  // the caption's button, Alt+F4
    ui().RunUntilIdle();
    EXPECT_TRUE(main.IsIconic());
    const kt::ui::TrayIcon icon = kt::ui::TrayIcons().at(0);
    ASSERT_TRUE(kt::ui::ClickTrayIcon(icon.owner, icon.id, WM_RBUTTONUP));
    ui().RunUntilIdle();
    EXPECT_EQ(static_cast<UINT>(ID_MAXIMIZE), kt::ui::ShownPopups().back().menu.default_id);
    ui().Command(main, ID_MAXIMIZE);
    EXPECT_FALSE(main.IsIconic());

    // WM_CLOSE with the pointer on the skin's close button hides; elsewhere it exits.
    RECT client{};
    main.GetClientRect(&client);
    POINT button{client.right - 2, -30};
    main.ClientToScreen(&button);
    SetCursorPos(button.x, button.y);
    main.SendMessage(WM_CLOSE);
    EXPECT_TRUE(main.IsIconic());
    main.ShowWindow(SW_RESTORE);
    POINT middle{client.right / 2, client.bottom / 2};
    main.ClientToScreen(&middle);
    SetCursorPos(middle.x, middle.y);
    main.SendMessage(WM_CLOSE);
  }));
}

TEST_F(MainWindowTest, ForceCloseEndsTheProgramButAnInstallerWaitsForTheConference) {
  PutUserDword("UseSystemTray", 1);
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    panel_->active = 2;
    main.SendMessage(WM_FORCE_CLOSE, 1);  // an installer
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_TRUE(Logged("Rejecting force close request from installer: conference in progress"));
    ui().script().ExpectBox("Exit Now?", kExitQuestion, IDYES);
    main.SendMessage(WM_FORCE_CLOSE, 0);  // a second copy's "-r": not to the tray
  }));
  EXPECT_TRUE(Logged("-> WM_FORCE_CLOSE rcvd"));
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    main.PostMessage(WM_FORCE_CLOSE, 1);
    ui().RunUntilIdle();
  }));
}

TEST_F(MainWindowTest, TheEndOfTheDesktopSessionWaitsForAConference) {
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    EXPECT_TRUE(main.SendMessage(WM_QUERYENDSESSION));
    panel_->active = 2;
    EXPECT_FALSE(main.SendMessage(WM_QUERYENDSESSION));
    EXPECT_TRUE(Logged("Stop shutdown because we have a conference in progress (OnQueryEndSession())"));

    main.ShowWindow(SW_MINIMIZE);
    ui().script().ExpectBox("Exit Now?", kExitQuestion, IDNO);
    main.SendMessage(WM_ENDSESSION, TRUE);
    ui().RunUntilIdle();
    EXPECT_FALSE(main.IsIconic());
    EXPECT_TRUE(main.IsWindowVisible());

    ui().script().ExpectBox("Exit Now?", kExitQuestion, IDYES);
    main.SendMessage(WM_ENDSESSION, TRUE);
    ui().RunUntilIdle();  // the posted WM_FORCE_CLOSE ends the window
  }));
  EXPECT_TRUE(Logged("Dropping all parties before client shutdown..."));
}

}  // namespace
