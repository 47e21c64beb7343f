// The stand-in shell's notification area.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "win32/messages.h"
#include "win32/shellapi.h"

namespace {

// Shared by every call below. `refuse` makes Shell_NotifyIconA fail with ERROR_TIMEOUT until
// SetShellRefuses(false) or ResetTray clears it.
struct Tray {
  std::mutex lock;  // guards every field
  std::vector<kt::ui::TrayIcon> icons;
  bool refuse = false;
};

Tray& TheTray() {
  static Tray tray;
  return tray;
}

// An icon is named by its owner window together with its id, so two windows may each use id 1.
std::vector<kt::ui::TrayIcon>::iterator FindIcon(Tray& tray, HWND owner, UINT id) {
  return std::find_if(tray.icons.begin(), tray.icons.end(),
                      [&](const kt::ui::TrayIcon& i) { return i.owner == owner && i.id == id; });
}

// Changes only what uFlags selects. The tip is cut at the array's size less one, so an
// unterminated szTip is still read within bounds. `hidden` changes only when NIS_HIDDEN is also in
// dwStateMask.
void Apply(const NOTIFYICONDATAA& data, kt::ui::TrayIcon* icon) {
  if (data.uFlags & NIF_MESSAGE) icon->callback_message = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) icon->icon = data.hIcon;
  if (data.uFlags & NIF_TIP) icon->tip.assign(data.szTip, strnlen(data.szTip, sizeof data.szTip - 1));
  if ((data.uFlags & NIF_STATE) && (data.dwStateMask & NIS_HIDDEN))
    icon->hidden = (data.dwState & NIS_HIDDEN) != 0;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  // Checked before the lock. Only NIM_ADD needs a live owner, so a dead window's icon can still be
  // modified or deleted.
  const bool live = IsWindow(data->hWnd) != FALSE;
  Tray& tray = TheTray();
  std::lock_guard<std::mutex> g(tray.lock);
  if (tray.refuse) return Fail(ERROR_TIMEOUT);
  auto it = FindIcon(tray, data->hWnd, data->uID);
  switch (message) {
    case NIM_ADD: {
      // Adding an icon that already exists fails rather than replacing it.
      if (it != tray.icons.end() || !live) return Fail(ERROR_INVALID_PARAMETER);
      kt::ui::TrayIcon icon;
      icon.owner = data->hWnd;
      icon.id = data->uID;
      Apply(*data, &icon);
      tray.icons.push_back(std::move(icon));
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == tray.icons.end()) return Fail(ERROR_INVALID_PARAMETER);
      Apply(*data, &*it);
      return TRUE;
    case NIM_DELETE:
      if (it == tray.icons.end()) return Fail(ERROR_INVALID_PARAMETER);
      tray.icons.erase(it);
      return TRUE;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

namespace kt::ui {

std::vector<TrayIcon> TrayIcons() {
  Tray& tray = TheTray();
  std::lock_guard<std::mutex> g(tray.lock);
  return tray.icons;
}

void SetShellRefuses(bool refuse) {
  Tray& tray = TheTray();
  std::lock_guard<std::mutex> g(tray.lock);
  tray.refuse = refuse;
}

// Posts the icon's callback message to its owner after the lock is released, with the id as wParam
// and the mouse message as lParam. Hidden icons and icons without a callback message take no
// click.
bool ClickTrayIcon(HWND owner, UINT id, UINT mouse_message) {
  UINT callback = 0;
  {
    Tray& tray = TheTray();
    std::lock_guard<std::mutex> g(tray.lock);
    auto it = FindIcon(tray, owner, id);
    if (it == tray.icons.end() || it->hidden || it->callback_message == 0) return false;
    callback = it->callback_message;
  }
  return PostMessageA(owner, callback, id, static_cast<LPARAM>(mouse_message)) != FALSE;
}

// Empties the tray, then broadcasts the registered TaskbarCreated message so that windows
// listening for it can add their icons again.
void RestartTaskbar() {
  ResetTray();
  PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
}

void ChangeWorkArea() { PostMessageA(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0); }

void ResetTray() {
  Tray& tray = TheTray();
  std::lock_guard<std::mutex> g(tray.lock);
  tray.icons.clear();
  tray.refuse = false;
}

}  // namespace kt::ui
