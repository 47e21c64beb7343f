// The tray icon as the main window uses it: created with the product name,
// its tip kept current, hidden and shown with the tray option, clicked by a
// person, and brought back by a taskbar that starts again.
#include <cstdint>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "client/SystemTray.h"
#include "ui/menus.h"
#include "ui_harness_root.h"
#include "win32/images.h"
#include "win32/shellapi.h"
#include "win32/version.h"

namespace {

// The callback message the tray is created with; the first test checks that the shell holds
// exactly this value for the icon.
constexpr UINT kIconMessage = 0x800A;
// Used both as the icon's id and as the id of the menu resource SetUp registers.
// ADefaultItemNeedsTheTrayMenu relies on kTrayId + 1 having no menu.
constexpr UINT kTrayId = 178;
// The command ids of the tray menu's items, in SetUp's menu order. CMainWnd records them when the
// tray forwards a popup pick or a double-click.
constexpr UINT kMaximize = 32848;
constexpr UINT kMinimize = 32847;
constexpr UINT kExit = 32772;

// The main window: records the commands the tray sends it.
class CMainWnd : public CWnd {
 public:
  // Command ids in the order they arrived, so tests can check both which commands came and their
  // sequence.
  std::vector<UINT> m_commands;

 protected:
  // Records only the low word, which is the command id, then hands the message to the base so the
  // window's normal handling still runs.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    m_commands.push_back(LOWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
};

// Installs a version record with only the platform and the two version numbers set, through the
// test hook; TearDown undoes it with ResetOsVersion. The tests use it to choose the tray's path:
// 5.1 keeps a hidden icon registered, 4.10 removes it, and 3.51 on the Windows platform makes
// Create fail.
void SetWindowsVersion(DWORD platform, DWORD major, DWORD minor) {
  kt::version::OsVersion v;
  v.info.dwOSVersionInfoSize = sizeof v.info;
  v.info.dwPlatformId = platform;
  v.info.dwMajorVersion = major;
  v.info.dwMinorVersion = minor;
  kt::version::SetOsVersion(v);
}

class SystemTrayTest : public UiHarnessRoot {
 protected:
  void SetUp() override {
    UiHarnessRoot::SetUp();
    // Set before any tray exists, because the tray's behaviour follows the version it sees. Tests
    // that need another version set it again before creating their tray.
    SetWindowsVersion(VER_PLATFORM_WIN32_NT, 5, 1);  // XP
    // Icon 128 is loaded into icon_ below, and 262 is the one SetIcon switches to. 999 is never
    // registered, so SetIcon(999u) has nothing to load.
    kt::ui::RegisterIconResource(nullptr, 128);
    kt::ui::RegisterIconResource(nullptr, 262);
    // One menu with id kTrayId whose single popup holds the four items. A right-click shows these
    // items, and before any SetDefaultMenuItem a double-click sends the first of them.
    const kt::ui::MenuResource menus[] = {
        {.id = kTrayId,
         .items = {{.text = "Tray",
                    .items = {{.id = kMaximize, .text = "Maximize"},
                              {.id = kMinimize, .text = "Minimize"},
                              {.flags = MF_SEPARATOR},
                              {.id = kExit, .text = "Exit and Log Off"}}}}}};
    kt::ui::RegisterMenuResources(nullptr, menus);
    // A visible main window, set as the application's main window below. The tests expect popups
    // to be owned by it and expect it to end up in the foreground after a click.
    ASSERT_TRUE(
        main_.CreateEx(0, "Static", "Tessaroval", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    app_.m_pMainWnd = &main_;
    icon_ = LoadIconA(nullptr, MAKEINTRESOURCEA(128));
  }
  void TearDown() override {
    // Cleared before the window is destroyed, so the application never points at a dead window.
    // The OS version is reset before the harness goes, so the next test starts from the real
    // value.
    app_.m_pMainWnd = nullptr;
    main_.DestroyWindow();
    DestroyIcon(icon_);
    kt::version::ResetOsVersion();
    UiHarnessRoot::TearDown();
  }

  // The one icon the shell shows, or a failure.
  static kt::ui::TrayIcon OnlyIcon() {
    // EXPECT rather than ASSERT so the test goes on; on an empty list a default TrayIcon comes
    // back instead of an index past the end.
    auto icons = kt::ui::TrayIcons();
    EXPECT_EQ(1u, icons.size());
    return icons.empty() ? kt::ui::TrayIcon{} : icons[0];
  }
  bool CreateTray(CSystemTray& tray) {
    // A null owner makes the tray use its own hidden window as the icon's owner, as the first test
    // checks.
    return tray.Create(nullptr, kIconMessage, "Tessaroval", icon_, kTrayId);
  }

  CWinApp app_{"Tessaroval"};
  CMainWnd main_;
  HICON icon_ = nullptr;
};

TEST_F(SystemTrayTest, CreateShowsTheIconWhoseTipAndPictureFollowTheCallsAndDestructionRemovesIt) {
  {
    // Scoped so the tray's destructor runs before the final check that the shell has no icon left.
    CSystemTray tray;
    ASSERT_TRUE(CreateTray(tray));
    kt::ui::TrayIcon shown = OnlyIcon();
    EXPECT_EQ(tray.m_hWnd, shown.owner);  // no owner given: the tray's own window
    EXPECT_FALSE(::IsWindowVisible(tray.m_hWnd));
    EXPECT_EQ(kTrayId, shown.id);
    EXPECT_EQ(kIconMessage, shown.callback_message);
    EXPECT_EQ(icon_, shown.icon);
    EXPECT_EQ("Tessaroval", shown.tip);

    EXPECT_TRUE(tray.SetTipText("Tessaroval - Logged In"));
    EXPECT_EQ("Tessaroval - Logged In", OnlyIcon().tip);
    // 200 characters go in, and the test expects the shell's tip to be the first 127 of them.
    EXPECT_TRUE(tray.SetTipText(std::string(200, 'x').c_str()));
    EXPECT_EQ(std::string(127, 'x'), OnlyIcon().tip);

    EXPECT_TRUE(tray.SetIcon(262u));
    kt::ui::IconInfo info;
    // Reads back the handle the shell now holds, proving that it came from resource 262 and is 16
    // pixels wide.
    ASSERT_TRUE(kt::ui::GetIconInfoOf(OnlyIcon().icon, &info));
    EXPECT_EQ(262u, info.id);
    EXPECT_EQ(16, info.width);
    EXPECT_FALSE(tray.SetIcon(999u));  // no such resource: the icon stays
    EXPECT_EQ(OnlyIcon().icon, kt::ui::TrayIcons()[0].icon);
    ASSERT_TRUE(kt::ui::GetIconInfoOf(OnlyIcon().icon, &info));
    EXPECT_EQ(262u, info.id);
  }
  EXPECT_TRUE(kt::ui::TrayIcons().empty());
}

TEST_F(SystemTrayTest, HidingOnXpKeepsTheIconRegisteredAndShowingBringsBackTheCurrentTip) {
  CSystemTray tray;
  ASSERT_TRUE(CreateTray(tray));
  EXPECT_TRUE(tray.HideIcon());
  // On 5.1 hiding only flags the icon; it stays in the shell's list.
  EXPECT_TRUE(OnlyIcon().hidden);
  EXPECT_TRUE(tray.HideIcon());  // already hidden
  // A double-click on a hidden icon is not handled: ClickTrayIcon reports false and no command is
  // sent.
  EXPECT_FALSE(kt::ui::ClickTrayIcon(tray, kTrayId, WM_LBUTTONDBLCLK));

  // The log-in code keeps setting the tip while the icon is hidden.
  EXPECT_TRUE(tray.SetTipText("Tessaroval - Logged Out"));
  // While the icon is hidden, the tray keeps the new tip but does not pass it to the shell, which
  // still shows the tip from creation.
  EXPECT_EQ("Tessaroval", OnlyIcon().tip);

  EXPECT_TRUE(tray.ShowIcon());
  EXPECT_FALSE(OnlyIcon().hidden);
  // ShowIcon pushes the tip that was stored while the icon was hidden.
  EXPECT_EQ("Tessaroval - Logged Out", OnlyIcon().tip);
  EXPECT_TRUE(tray.ShowIcon());  // already shown
}

TEST_F(SystemTrayTest, BeforeWindows2000HidingRemovesTheIconAndShowingAddsItAgain) {
  // Both platforms at version 4.10 take the removing path, so the loop checks each one;
  // SCOPED_TRACE tags any failure with the platform.
  for (DWORD platform : {VER_PLATFORM_WIN32_NT, VER_PLATFORM_WIN32_WINDOWS}) {
    SCOPED_TRACE(platform);
    // Set after the fixture's 5.1 and before this iteration's tray is created.
    SetWindowsVersion(platform, 4, 10);
    CSystemTray tray;
    ASSERT_TRUE(CreateTray(tray));
    EXPECT_TRUE(tray.HideIcon());
    // Here hiding deletes the icon from the shell entirely instead of flagging it.
    EXPECT_TRUE(kt::ui::TrayIcons().empty());
    EXPECT_TRUE(tray.SetTipText("Tessaroval - Network Error"));
    EXPECT_TRUE(tray.ShowIcon());
    EXPECT_FALSE(OnlyIcon().hidden);
    // The re-added icon carries the tip that was set while it was gone.
    EXPECT_EQ("Tessaroval - Network Error", OnlyIcon().tip);
  }
}

TEST_F(SystemTrayTest, WithoutANotificationAreaCreateFailsAndEveryLaterCallDoesNothing) {
  // Version 3.51 on this platform is the case with no notification area, so Create fails and no
  // window is made.
  SetWindowsVersion(VER_PLATFORM_WIN32_WINDOWS, 3, 51);
  CSystemTray tray;
  EXPECT_FALSE(CreateTray(tray));
  EXPECT_EQ(nullptr, tray.m_hWnd);
  // Once Create has failed, each call returns false and none of them adds an icon.
  EXPECT_FALSE(tray.SetTipText("Tessaroval - Logged In"));
  EXPECT_FALSE(tray.SetIcon(262u));
  EXPECT_FALSE(tray.ShowIcon());
  EXPECT_FALSE(tray.SetDefaultMenuItem(kMaximize, FALSE));
  EXPECT_TRUE(kt::ui::TrayIcons().empty());
}

TEST_F(SystemTrayTest, ARightClickShowsTheTrayMenuForTheMainWindowWithTheDefaultInBold) {
  CSystemTray tray;
  ASSERT_TRUE(CreateTray(tray));
  // FALSE selects the item by its command id rather than by its position.
  ASSERT_TRUE(tray.SetDefaultMenuItem(kMinimize, FALSE));
  // Queued before the click, so the popup's menu loop returns kExit at once instead of waiting for
  // input.
  kt::ui::QueuePopupPick(kExit);
  ASSERT_TRUE(kt::ui::ClickTrayIcon(tray, kTrayId, WM_RBUTTONUP));
  // Lets the command produced by the pick reach main_ before m_commands is checked.
  ui().RunUntilIdle();

  const auto shown = kt::ui::ShownPopups();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(main_.m_hWnd, shown[0].owner);
  EXPECT_EQ(kMinimize, shown[0].menu.default_id);
  std::vector<std::string> texts;
  // Separators carry no text, so they are written as "-" and the whole menu can be compared in one
  // vector.
  for (const auto& item : shown[0].menu.items) texts.push_back(item.separator ? "-" : item.text);
  EXPECT_EQ((std::vector<std::string>{"Maximize", "Minimize", "-", "Exit and Log Off"}), texts);
  EXPECT_EQ(main_.m_hWnd, ::GetForegroundWindow());
  EXPECT_EQ(std::vector<UINT>{kExit}, main_.m_commands);

  // Another icon's notification is not the tray's.
  EXPECT_EQ(0, tray.HandleIconMessage(kTrayId + 1, WM_RBUTTONUP));
  EXPECT_EQ(1u, kt::ui::ShownPopups().size());
}

TEST_F(SystemTrayTest, ADoubleClickSendsTheDefaultCommandToTheMainWindow) {
  CSystemTray tray;
  ASSERT_TRUE(CreateTray(tray));
  // At first the default is the first item by position.
  ASSERT_TRUE(kt::ui::ClickTrayIcon(tray, kTrayId, WM_LBUTTONDBLCLK));
  ui().RunUntilIdle();
  EXPECT_EQ(std::vector<UINT>{kMaximize}, main_.m_commands);

  // Restored from the tray, then minimised to it again.
  ASSERT_TRUE(tray.SetDefaultMenuItem(kMinimize, FALSE));
  ASSERT_TRUE(kt::ui::ClickTrayIcon(tray, kTrayId, WM_LBUTTONDBLCLK));
  ui().RunUntilIdle();
  ASSERT_TRUE(tray.SetDefaultMenuItem(kMaximize, FALSE));
  ASSERT_TRUE(kt::ui::ClickTrayIcon(tray, kTrayId, WM_LBUTTONDBLCLK));
  ui().RunUntilIdle();
  // Each double-click sends whichever item was the default at that moment: kMaximize first by
  // position, then the two set by id.
  EXPECT_EQ((std::vector<UINT>{kMaximize, kMinimize, kMaximize}), main_.m_commands);
  EXPECT_EQ(main_.m_hWnd, ::GetForegroundWindow());
}

TEST_F(SystemTrayTest, ADefaultItemNeedsTheTrayMenu) {
  CSystemTray tray;
  // No menu resource has the id kTrayId + 1, yet Create still succeeds without one.
  ASSERT_TRUE(tray.Create(nullptr, kIconMessage, "Tessaroval", icon_, kTrayId + 1));  // no menu 179
  // Setting a default by command id needs the menu, so this fails.
  EXPECT_FALSE(tray.SetDefaultMenuItem(kMaximize, FALSE));
  EXPECT_TRUE(tray.SetDefaultMenuItem(0, TRUE));  // unchanged: nothing to load
}

TEST_F(SystemTrayTest, ANewTaskbarGetsBackTheShownIconButNotAHiddenOne) {
  CSystemTray tray;
  ASSERT_TRUE(CreateTray(tray));
  ASSERT_TRUE(tray.SetTipText("Tessaroval - Logged In"));
  // The tray handles the restart when the harness runs idle, and the shown icon comes back with
  // its current tip.
  kt::ui::RestartTaskbar();
  ui().RunUntilIdle();
  EXPECT_EQ("Tessaroval - Logged In", OnlyIcon().tip);

  ASSERT_TRUE(tray.HideIcon());
  kt::ui::RestartTaskbar();
  ui().RunUntilIdle();
  // A hidden icon is not re-added, so after the restart the shell has none.
  EXPECT_TRUE(kt::ui::TrayIcons().empty());
  EXPECT_TRUE(tray.ShowIcon());  // registered anew, not just its state cleared
  EXPECT_FALSE(OnlyIcon().hidden);
}

TEST_F(SystemTrayTest, AnIconTheShellRefusedAppearsWhenATaskbarAnnouncesItself) {
  CSystemTray tray;
  kt::ui::SetShellRefuses(true);
  // The shell refuses the add, so Create reports failure.
  EXPECT_FALSE(CreateTray(tray));
  kt::ui::RestartTaskbar();  // a refused creation is not retried this way
  ui().RunUntilIdle();
  EXPECT_TRUE(kt::ui::TrayIcons().empty());

  kt::ui::SetShellRefuses(true);
  // Unlike a refused Create, a refused ShowIcon is retried on the next taskbar restart, which
  // brings the icon back with its tip.
  EXPECT_FALSE(tray.ShowIcon());
  kt::ui::RestartTaskbar();
  ui().RunUntilIdle();
  EXPECT_EQ("Tessaroval", OnlyIcon().tip);

  // Shown again after the work area changed, once the shell takes it.
  ASSERT_TRUE(tray.HideIcon());
  // On 5.1 hiding keeps the icon registered, but the restart below then drops it because it is
  // hidden.
  ASSERT_TRUE(OnlyIcon().hidden);
  kt::ui::RestartTaskbar();
  ui().RunUntilIdle();
  kt::ui::SetShellRefuses(true);
  // Refused again; once refusals are off, the work-area change retries the pending show.
  EXPECT_FALSE(tray.ShowIcon());
  kt::ui::SetShellRefuses(false);
  kt::ui::ChangeWorkArea();
  ui().RunUntilIdle();
  EXPECT_FALSE(OnlyIcon().hidden);

  // An icon hidden on purpose while its add was pending stays away.
  kt::ui::SetShellRefuses(true);
  kt::ui::RestartTaskbar();  // clears the refusal and loses the icon
  ui().RunUntilIdle();
  ASSERT_EQ(1u, kt::ui::TrayIcons().size());  // shown icons come back
  ASSERT_TRUE(tray.HideIcon());
  kt::ui::RestartTaskbar();
  ui().RunUntilIdle();
  kt::ui::SetShellRefuses(true);
  EXPECT_FALSE(tray.ShowIcon());
  // Hiding while a show is still pending succeeds and cancels it, so the restart that follows adds
  // nothing.
  EXPECT_TRUE(tray.HideIcon());
  kt::ui::RestartTaskbar();
  ui().RunUntilIdle();
  EXPECT_TRUE(kt::ui::TrayIcons().empty());
}

}  // namespace
