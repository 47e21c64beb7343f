// The notification area: add, modify, hide and delete an icon, clicks that
// reach the owner, a shell that refuses, and a taskbar that starts again.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "ui_test_root.h"
#include "win32/shellapi.h"

namespace {

constexpr UINT WM_ICON_NOTIFY = 0x800A;
constexpr UINT kTrayId = 178;

// An invisible pop-up that receives the shell's notifications.
class CTrayWnd : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> m_notes;
  int m_taskbarCreated = 0;
  int m_workAreaChanges = 0;
  UINT m_uTaskbarCreated = RegisterWindowMessageA("TaskbarCreated");

 protected:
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

class TrayTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    kt::ui::ResetTray();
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
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid_));  // already there
  auto icons = kt::ui::TrayIcons();
  ASSERT_EQ(1u, icons.size());
  EXPECT_EQ("Tessaroval", icons[0].tip);
  EXPECT_EQ(nid_.hIcon, icons[0].icon);

  // A 200-character tip keeps its first 127, even without a terminator.
  std::memset(nid_.szTip, 'x', sizeof nid_.szTip);
  nid_.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid_));
  EXPECT_EQ(std::string(127, 'x'), kt::ui::TrayIcons()[0].tip);
  EXPECT_EQ(nid_.hIcon, kt::ui::TrayIcons()[0].icon);  // not named by the flags: kept

  EXPECT_TRUE(kt::ui::ClickTrayIcon(wnd_, kTrayId, WM_RBUTTONUP));
  EXPECT_FALSE(kt::ui::ClickTrayIcon(wnd_, kTrayId + 1, WM_RBUTTONUP));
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
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &nid_));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &nid_));
  EXPECT_TRUE(kt::ui::TrayIcons().empty());
}

TEST_F(TrayTest, ARefusingShellFailsTheAddAndARestartedTaskbarAnnouncesItself) {
  kt::ui::SetShellRefuses(true);
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid_));
  EXPECT_TRUE(kt::ui::TrayIcons().empty());

  kt::ui::RestartTaskbar();  // the shell accepts again and tells every top-level window
  ui().RunUntilIdle();
  EXPECT_EQ(1, wnd_.m_taskbarCreated);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_));
  kt::ui::RestartTaskbar();  // icons are lost with the old taskbar
  EXPECT_TRUE(kt::ui::TrayIcons().empty());
  kt::ui::ChangeWorkArea();
  ui().RunUntilIdle();
  EXPECT_EQ(2, wnd_.m_taskbarCreated);
  EXPECT_EQ(1, wnd_.m_workAreaChanges);

  NOTIFYICONDATAA orphan = nid_;
  orphan.hWnd = nullptr;
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &orphan));
}

}  // namespace
