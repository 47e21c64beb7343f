// The main window's close paths: exit with and without a conference, the
// caption's close button and Alt+F4 with the tray option, WM_FORCE_CLOSE
// from a second copy and from an installer, and the end of the desktop
// session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// While "Exit Now?" is open, further closes (a take-over's WM_FORCE_CLOSE,
// the menu's Exit, the end of the session) ask nothing more: the open box's
// one answer decides for all of them.
TEST_F(MainWindowTest, ClosesWhileTheExitQuestionIsOpenAreAnsweredByIt) {
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    const bool ended = Run([&](CTessarovalDlg& main) {
      panel_->active = 2;
      panel_->Take();
      ui().script().ExpectBox("Exit Now?", kExitQuestion, answer, [&](HWND) {
        main.SendMessage(WM_FORCE_CLOSE, 0);
        kt::ui::PickMenuItem(main, ID_EXIT_LOGOFF);
        main.SendMessage(WM_ENDSESSION, TRUE);
      });
      ui().Command(main, ID_EXIT_LOGOFF);
      ui().RunUntilIdle();
      EXPECT_EQ(answer == IDYES, !main.IsWindowVisible());
      EXPECT_EQ(answer == IDYES ? std::vector<std::string>{"EndSession"} : std::vector<std::string>{},
                panel_->Take());
    });
    EXPECT_EQ(answer == IDYES, ended) << "Yes ends the window, No keeps it";
    EXPECT_TRUE(Logged("The exit question is open already: its answer decides (OnExitAndLogOff())"));
    EXPECT_TRUE(Logged("The exit question is open already: its answer decides (OnEndSession())"));
  }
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

// The desktop session's end by a signal cannot wait for an answer: the
// conference ends without a question, also from inside an open box, and
// the window closes (outside a conference, or logged out, it just closes).
TEST_F(MainWindowTest, TheDesktopSessionsEndBySignalEndsTheConferenceAndTheWindow) {
  struct Case {
    const char* what;
    int active;
    int state;
    bool box_open;
    std::vector<std::string> calls;
  } const cases[] = {
      {"no conference", 0, kStateLoggedIn, false, {}},
      {"a conference", 3, kStateLoggedIn, false, {"EndSession"}},
      {"a conference, while the exit question is open", 3, kStateLoggedIn, true, {"EndSession"}},
      {"a conference the client cannot reach", 3, kStateLoggedOut, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = Log().size();
    EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
      panel_->SetState(c.state);
      panel_->active = c.active;
      panel_->Take();
      if (c.box_open) {
        ui().script().ExpectBox("Exit Now?", kExitQuestion, IDNO,
                                [&](HWND) { main.PostMessage(WM_DESKTOP_SESSION_END, 15); });
        ui().Command(main, ID_EXIT_LOGOFF);
      } else {
        main.PostMessage(WM_DESKTOP_SESSION_END, 15);
      }
      ui().RunUntilIdle();
      EXPECT_EQ(c.calls, panel_->Take());
      EXPECT_FALSE(main.IsWindowVisible());
    }));
    MSG quit;
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "every modal loop ends";
    const std::string log = Log().substr(before);
    EXPECT_NE(std::string::npos, log.find("The desktop session ends (signal 15)"));
    EXPECT_EQ(c.active > 0, log.find("Dropping all parties before client shutdown...") != std::string::npos);
    EXPECT_EQ(c.active > 0 && c.state != kStateLoggedIn,
              log.find("@E Not logged in: the conference cannot be ended") != std::string::npos);
  }
}

}  // namespace
