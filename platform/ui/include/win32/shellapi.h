// The notification area of the taskbar (headless).
//
// Icons live in one process-wide list kept by the stand-in shell, keyed by
// owner window and icon id. Tests read them back, click them (the owner
// gets its callback message with the icon id and the mouse message), make
// the shell refuse (as when the taskbar is missing) and restart the taskbar
// (every icon is lost and "TaskbarCreated" goes to every top-level window):
//
//   kt::ui::SetShellRefuses(true);       // Shell_NotifyIcon fails from now on
//   auto icons = kt::ui::TrayIcons();    // tip, icon, hidden state
//   kt::ui::ClickTrayIcon(tray, 178, WM_RBUTTONUP);
//   kt::ui::RestartTaskbar();
//   kt::ui::ChangeWorkArea();
#pragma once

#include <string>
#include <vector>

#include "win32/window.h"

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u

#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u
#define NIF_STATE 0x00000008u

#define NIS_HIDDEN 0x00000001u

// WM_SETTINGCHANGE wParam: the work area (the screen less the taskbar) changed.
#define SPI_SETWORKAREA 0x002Fu

// The Windows 2000 form of the record (488 bytes on the 32-bit system).
struct NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  CHAR szInfo[256];
  UINT uTimeout;
  CHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};
using NOTIFYICONDATA = NOTIFYICONDATAA;
using PNOTIFYICONDATAA = NOTIFYICONDATAA*;

// NIM_ADD fails for an icon that exists or an owner that is no window;
// NIM_MODIFY and NIM_DELETE for an icon that does not exist. Every call
// fails while the shell refuses. Only the fields named by uFlags are taken;
// the tip is read up to its terminator or its 128th byte, at most 127
// characters.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);
inline BOOL Shell_NotifyIcon(DWORD m, PNOTIFYICONDATAA d) { return Shell_NotifyIconA(m, d); }

namespace kt::ui {

struct TrayIcon {
  HWND owner = nullptr;
  UINT id = 0;
  UINT callback_message = 0;
  HICON icon = nullptr;
  std::string tip;
  bool hidden = false;
};

// The icons in the notification area, oldest first.
std::vector<TrayIcon> TrayIcons();
// While set, every Shell_NotifyIcon call fails (as without a taskbar).
void SetShellRefuses(bool refuse);
// A person's mouse on the icon: posts the owner's callback message with
// wParam the icon id and lParam the mouse message (WM_LBUTTONDOWN,
// WM_LBUTTONDBLCLK, WM_RBUTTONUP, ...). False when there is no such visible
// icon or it has no callback message.
bool ClickTrayIcon(HWND owner, UINT id, UINT mouse_message);
// The taskbar starts again: every icon is lost, the shell accepts calls, and
// the registered message "TaskbarCreated" is posted to every top-level window.
void RestartTaskbar();
// The taskbar moved or changed size: WM_SETTINGCHANGE with SPI_SETWORKAREA is
// posted to every top-level window.
void ChangeWorkArea();
// Forgets every icon and accepts calls again (tests).
void ResetTray();

}  // namespace kt::ui
