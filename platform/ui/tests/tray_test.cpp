// The notification area: add, modify, hide and delete an icon, clicks that
// reach the owner, a shell that refuses, and a taskbar that starts again.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "ui/menus.h"
#include "ui_test_root.h"
#include "win32/shellapi.h"

namespace {

// Callback message named in nid_.uCallbackMessage; the shell sends it to the owner on clicks.
constexpr UINT WM_ICON_NOTIFY = 0x800A;
constexpr UINT kTrayId = 178;

// An invisible pop-up that receives the shell's notifications.
class CTrayWnd : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> m_notes;
  int m_taskbarCreated = 0;
  int m_workAreaChanges = 0;
  // Registering the same name gives the same number each time, so this matches what the taskbar
  // broadcasts on a restart.
  UINT m_uTaskbarCreated = RegisterWindowMessageA("TaskbarCreated");

 protected:
  // Records (id, mouse message) for the icon callback and returns 1; counts the taskbar broadcast
  // and work-area changes, which still go on to the base class.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ICON_NOTIFY) {
      m_notes.emplace_back(wParam, lParam);
      return 1;
    }
    if (message == m_uTaskbarCreated) ++m_taskbarCreated;
    if (message == WM_SETTINGCHANGE && wParam == SPI_SETWORKAREA) ++m_workAreaChanges;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A main window that records the commands it gets.
class CMainWnd : public CWnd {
 public:
  std::vector<UINT> m_commands;

 protected:
  // Records each command id and still lets the base class handle it.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    m_commands.push_back(LOWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
};

// The tray's own handling of clicks on its icon: the menu on a right click,
// the default command on a double click, both for the main window.
class CMenuTrayWnd : public CWnd {
 public:
  CWnd* m_pTarget = nullptr;
  // Command sent on a double click and marked default in the menu; the test sets its own value.
  UINT m_nDefault = 32847;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_ICON_NOTIFY) return CWnd::WindowProc(message, wParam, lParam);
    // The low word of lParam carries the mouse message.
    if (LOWORD(lParam) == WM_RBUTTONUP) {
      CMenu menu;
      // The menu has the same id as the icon; if it cannot be loaded, nothing is shown.
      if (!menu.LoadMenu(kTrayId)) return 0;
      CMenu* popup = menu.GetSubMenu(0);
      popup->SetDefaultItem(m_nDefault);
      POINT pos;
      GetCursorPos(&pos);
      m_pTarget->SetForegroundWindow();
      // Tracked with m_pTarget as owner, so a pick arrives there as WM_COMMAND.
      popup->TrackPopupMenu(TPM_LEFTBUTTON, pos.x, pos.y, m_pTarget);
      m_pTarget->PostMessage(WM_NULL, 0, 0);
    } else if (LOWORD(lParam) == WM_LBUTTONDBLCLK) {
      // Sent, not posted, so the command is handled before this notification returns.
      m_pTarget->SendMessage(WM_COMMAND, m_nDefault, 0);
    }
    return 1;
  }
};

class TrayTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Tray state belongs to the harness, not the test; resetting it here and in TearDown keeps one
    // test's icons out of the next.
    kt::ui::ResetTray();
    // wnd_ must exist before nid_ takes its handle.
    ASSERT_TRUE(wnd_.CreateEx(0, "Static", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    std::memset(&nid_, 0, sizeof nid_);
    nid_.cbSize = sizeof nid_;
    nid_.hWnd = wnd_;
    nid_.uID = kTrayId;
    nid_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid_.uCallbackMessage = WM_ICON_NOTIFY;
    nid_.hIcon = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(128));
    std::strcpy(nid_.szTip, "Tessaroval");
  }
  void TearDown() override {
    kt::ui::ResetTray();
    wnd_.DestroyWindow();
    UiTest::TearDown();
  }
  CTrayWnd wnd_;
  NOTIFYICONDATAA nid_{};
};

TEST_F(TrayTest, AnIconIsAddedModifiedHiddenClickedAndDeleted) {
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_));
  // Adding the same window and id twice fails.
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid_));  // already there
  auto icons = kt::ui::TrayIcons();
  ASSERT_EQ(1u, icons.size());
  EXPECT_EQ("Tessaroval", icons[0].tip);
  EXPECT_EQ(nid_.hIcon, icons[0].icon);

  // A 200-character tip keeps its first 127, even without a terminator.
  std::memset(nid_.szTip, 'x', sizeof nid_.szTip);
  // Only NIF_TIP: the tip changes and the icon is left as it was.
  nid_.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid_));
  // szTip is 128 bytes of 'x' with no terminator; 127 characters are kept.
  EXPECT_EQ(std::string(127, 'x'), kt::ui::TrayIcons()[0].tip);
  EXPECT_EQ(nid_.hIcon, kt::ui::TrayIcons()[0].icon);  // not named by the flags: kept

  // The click is queued as the callback message with wParam the id and lParam the mouse message;
  // an id not registered for the window returns false.
  EXPECT_TRUE(kt::ui::ClickTrayIcon(wnd_, kTrayId, WM_RBUTTONUP));
  EXPECT_FALSE(kt::ui::ClickTrayIcon(wnd_, kTrayId + 1, WM_RBUTTONUP));
  // RunUntilIdle delivers the queued notification.
  ui().RunUntilIdle();
  ASSERT_EQ(1u, wnd_.m_notes.size());
  EXPECT_EQ(kTrayId, wnd_.m_notes[0].first);
  EXPECT_EQ(static_cast<LPARAM>(WM_RBUTTONUP), wnd_.m_notes[0].second);

  // Hidden by state: still registered, but a person cannot click it.
  nid_.uFlags = NIF_STATE;
  nid_.dwState = NIS_HIDDEN;
  nid_.dwStateMask = NIS_HIDDEN;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid_));
  EXPECT_TRUE(kt::ui::TrayIcons()[0].hidden);
  EXPECT_FALSE(kt::ui::ClickTrayIcon(wnd_, kTrayId, WM_LBUTTONDBLCLK));

  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid_));
  // A second delete, and a modify after it, find no icon.
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &nid_));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &nid_));
  EXPECT_TRUE(kt::ui::TrayIcons().empty());
}

TEST_F(TrayTest, ARefusingShellFailsTheAddAndARestartedTaskbarAnnouncesItself) {
  // While the shell refuses, NIM_ADD fails and nothing is registered.
  kt::ui::SetShellRefuses(true);
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid_));
  EXPECT_TRUE(kt::ui::TrayIcons().empty());

  kt::ui::RestartTaskbar();  // the shell accepts again and tells every top-level window
  ui().RunUntilIdle();
  // RestartTaskbar broadcasts the registered message to top-level windows, counted once so far.
  EXPECT_EQ(1, wnd_.m_taskbarCreated);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_));
  // This restart drops the added icon; its broadcast is counted at the next RunUntilIdle.
  kt::ui::RestartTaskbar();  // icons are lost with the old taskbar
  EXPECT_TRUE(kt::ui::TrayIcons().empty());
  // Arrives as WM_SETTINGCHANGE with SPI_SETWORKAREA.
  kt::ui::ChangeWorkArea();
  ui().RunUntilIdle();
  EXPECT_EQ(2, wnd_.m_taskbarCreated);
  EXPECT_EQ(1, wnd_.m_workAreaChanges);

  NOTIFYICONDATAA orphan = nid_;
  orphan.hWnd = nullptr;
  // An icon without an owner window is refused.
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &orphan));
}

TEST_F(TrayTest, ARightClickShowsTheTrayMenuWhosePickReachesTheMainWindowAsACommand) {
  // One menu whose first submenu holds the tray's commands, with a separator before the last.
  const kt::ui::MenuResource menus[] = {{.id = kTrayId,
                                         .items = {{.text = "Tray",
                                                    .items = {{.id = 32848, .text = "Maximize"},
                                                              {.id = 32847, .text = "Minimize"},
                                                              {.flags = MF_SEPARATOR},
                                                              {.id = 32772, .text = "Exit and Log Off"}}}}}};
  kt::ui::RegisterMenuResources(nullptr, menus);
  CMainWnd main;
  ASSERT_TRUE(main.CreateEx(0, "Static", "Main", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CMenuTrayWnd tray;
  tray.m_pTarget = &main;
  ASSERT_TRUE(tray.CreateEx(0, "Static", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
  nid_.hWnd = tray;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_));

  tray.m_nDefault = 32848;  // minimised to the tray
  // Queues the item the next tracked popup returns as picked.
  kt::ui::QueuePopupPick(32772);
  ASSERT_TRUE(kt::ui::ClickTrayIcon(tray, kTrayId, WM_RBUTTONUP));
  ui().RunUntilIdle();
  // The pick reaches main as a command because main owns the popup.
  EXPECT_EQ(std::vector<UINT>{32772}, main.m_commands);
  const auto shown = kt::ui::ShownPopups();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(main.m_hWnd, shown[0].owner);
  // default_id is the m_nDefault set before the click.
  EXPECT_EQ(32848u, shown[0].menu.default_id);  // shown in bold
  // Left in front by the SetForegroundWindow call before tracking.
  EXPECT_EQ(main.m_hWnd, ::GetForegroundWindow());

  // The double click sends m_nDefault, 32848, straight to main.
  ASSERT_TRUE(kt::ui::ClickTrayIcon(tray, kTrayId, WM_LBUTTONDBLCLK));
  ui().RunUntilIdle();
  EXPECT_EQ((std::vector<UINT>{32772, 32848}), main.m_commands);
  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid_));
  tray.DestroyWindow();
  main.DestroyWindow();
}

}  // namespace
