/*
 * Keeps one notification-area icon, owned by a zero-size popup window of its own class whose
 * WindowProc receives the icon's callback messages and the shell's TaskbarCreated broadcast.
 * Everything sent to the shell lives in the record m_tnd, and three flags track it:
 * m_bIconUnregistered when the shell holds no icon, m_bIconHidden when none shows, and
 * m_bReAddOnTaskbar when it should be added once a taskbar appears. Create sets m_bTraySupported
 * and adds the icon, and each method checks that flag before using the shell. Setters change m_tnd
 * even while the icon is hidden, so showing it later sends the latest tip and icon. A right click
 * opens the first submenu of the menu resource with the icon's id; a double click sends the
 * default command to the main window.
 */
#include "client/SystemTray.h"

#include <cstring>
#include <utility>

#include "afx/menu.h"
#include "afx/win_app.h"
#include "win32/images.h"
#include "win32/menu.h"
#include "win32/utf8.h"
#include "win32/version.h"

namespace {

constexpr char kTrayWindowClass[] = "QVSystemTrayWnd";
constexpr UINT kIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

// Copies at most 127 bytes of `text` into the record's tip, never cut inside
// a character.
void CopyTip(char (&tip)[sizeof(NOTIFYICONDATAA::szTip)], LPCSTR text) {
  // strnlen stops at the tip's size, and the cut keeps whole characters. A 200-byte text is read
  // as 128 bytes and cut to at most 127, or shorter when byte 127 would split a character, then
  // ended with a NUL.
  const std::size_t length =
      text ? kt::text::Utf8CutLength(std::string_view(text, strnlen(text, sizeof tip)), sizeof tip - 1) : 0;
  if (length) std::memcpy(tip, text, length);
  tip[length] = '\0';
}

OSVERSIONINFOA SystemVersion() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // A failed query leaves a zeroed record, whose major version of 0 makes Create report the tray
  // as unsupported.
  if (!GetVersionEx(&version)) version = OSVERSIONINFOA{};
  return version;
}

// The tray's window only needs the default handling of what it does not route.
bool RegisterTrayWindowClass() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = AfxGetInstanceHandle();
  wc.lpszClassName = kTrayWindowClass;
  // ERROR_CLASS_ALREADY_EXISTS counts as success, so a second CSystemTray can still create its
  // window.
  return RegisterClassA(&wc) != 0 || GetLastError() == static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS);
}

}  // namespace

CSystemTray::CSystemTray() {
  m_tnd.cbSize = sizeof m_tnd;
  const OSVERSIONINFOA version = SystemVersion();
  // From Windows 2000 on the shell hides an icon by its state.
  m_bHideByState = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 4;
}

// The icon is removed before the window that receives its messages is destroyed; the icon loaded
// by SetIcon(UINT) is freed last.
CSystemTray::~CSystemTray() {
  RemoveIcon();
  DestroyWindow();
  if (m_hLoadedIcon) DestroyIcon(m_hLoadedIcon);
}

BOOL CSystemTray::Create(CWnd* pParent, UINT uCallbackMessage, LPCSTR szTip, HICON icon, UINT uID) {
  m_bTraySupported = SystemVersion().dwMajorVersion >= 4;
  if (!m_bTraySupported) return FALSE;
  // The same name gives the same message id in every process; the shell broadcasts this message
  // when a taskbar starts anew.
  m_uTaskbarCreated = RegisterWindowMessageA("TaskbarCreated");

  if (!RegisterTrayWindowClass() ||
      !CreateEx(0, kTrayWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) {
    return FALSE;
  }

  m_tnd.cbSize = sizeof m_tnd;
  // When a parent window is given, the icon's callbacks go to the parent, and this window's
  // WindowProc does not see them.
  m_tnd.hWnd = pParent && pParent->m_hWnd ? pParent->m_hWnd : m_hWnd;
  m_tnd.uID = uID;
  m_tnd.hIcon = icon;
  m_tnd.uFlags = kIconFlags;
  m_tnd.uCallbackMessage = uCallbackMessage;
  CopyTip(m_tnd.szTip, szTip);
  // These flags are kept so that a re-add after a taskbar restart sends the icon, tip and callback
  // again, whatever the last setter left in uFlags.
  m_uAddFlags = m_tnd.uFlags;

  const BOOL added = Shell_NotifyIcon(NIM_ADD, &m_tnd);
  m_bIconUnregistered = m_bIconHidden = !added;
  // An icon the shell refused at creation stays hidden until ShowIcon asks
  // for it; a new taskbar does not bring it.
  m_bReAddOnTaskbar = FALSE;
  return added;
}

BOOL CSystemTray::SetIcon(HICON hIcon) {
  if (!m_bTraySupported) return FALSE;
  m_tnd.uFlags = NIF_ICON;
  m_tnd.hIcon = hIcon;
  // While the icon is hidden, the change stays only in m_tnd; ShowIcon sends it later.
  if (m_bIconHidden) return TRUE;
  return Shell_NotifyIcon(NIM_MODIFY, &m_tnd);
}

BOOL CSystemTray::SetIcon(UINT nIDResource) {
  if (!m_bTraySupported) return FALSE;
  auto icon = static_cast<HICON>(
      LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource), IMAGE_ICON, 16, 16, LR_VGACOLOR));
  if (!icon) return FALSE;
  const BOOL shown = SetIcon(icon);
  // The record now names the new icon, shown or not: the old one can go.
  if (HICON old = std::exchange(m_hLoadedIcon, icon)) DestroyIcon(old);
  return shown;
}

BOOL CSystemTray::SetTipText(LPCSTR pszTip) {
  if (!m_bTraySupported) return FALSE;
  m_tnd.uFlags = NIF_TIP;
  CopyTip(m_tnd.szTip, pszTip);
  if (m_bIconHidden) return TRUE;
  return Shell_NotifyIcon(NIM_MODIFY, &m_tnd);
}

BOOL CSystemTray::SetDefaultMenuItem(UINT uItem, BOOL bByPos) {
  if (!m_bTraySupported) return FALSE;
  // An unchanged setting returns TRUE at once. A new one is kept only if the menu resource named
  // by the icon id exists and has a first submenu.
  if (m_nMenuDefault == uItem && (m_bMenuDefaultByPos != FALSE) == (bByPos != FALSE)) return TRUE;
  CMenu menu;
  if (!menu.LoadMenu(m_tnd.uID)) return FALSE;
  if (!menu.GetSubMenu(0)) return FALSE;
  m_nMenuDefault = uItem;
  m_bMenuDefaultByPos = bByPos;
  return TRUE;
}

BOOL CSystemTray::HideIcon() {
  // Hidden on purpose: a new taskbar must not bring it back.
  m_bReAddOnTaskbar = FALSE;
  if (!m_bTraySupported || m_bIconUnregistered || m_bIconHidden) return TRUE;
  // With state hiding, the icon stays registered. Without it, the icon is deleted, and RemoveIcon
  // marks it hidden and unregistered only when the shell agrees.
  if (m_bHideByState) {
    m_tnd.uFlags = NIF_STATE;
    m_tnd.dwState = NIS_HIDDEN;
    m_tnd.dwStateMask = NIS_HIDDEN;
    m_bIconHidden = Shell_NotifyIcon(NIM_MODIFY, &m_tnd);
  } else {
    RemoveIcon();
  }
  return m_bIconHidden;
}

BOOL CSystemTray::ShowIcon() {
  if (!m_bTraySupported) return FALSE;
  // An unregistered icon is added first; a successful add clears m_bIconHidden, so the next line
  // returns TRUE.
  if (m_bIconUnregistered) AddIcon();
  if (!m_bIconHidden) return TRUE;
  if (m_bHideByState) {
    // The tip and icon may have changed while it was hidden.
    m_tnd.uFlags = NIF_STATE | NIF_TIP | NIF_ICON;
    m_tnd.dwState = 0;
    m_tnd.dwStateMask = NIS_HIDDEN;
    if (Shell_NotifyIcon(NIM_MODIFY, &m_tnd)) m_bIconHidden = FALSE;
  } else {
    AddIcon();
  }
  return !m_bIconHidden;
}

BOOL CSystemTray::AddIcon() {
  // Removing the icon first avoids adding the same id twice. The full flags are set because a
  // setter may have left only NIF_ICON or NIF_TIP in uFlags.
  if (!m_bIconUnregistered) RemoveIcon();
  if (m_bTraySupported) {
    m_tnd.uFlags = kIconFlags;
    if (Shell_NotifyIcon(NIM_ADD, &m_tnd)) {
      m_bIconHidden = m_bIconUnregistered = m_bReAddOnTaskbar = FALSE;
    } else {
      // No taskbar to take it now: add it when one announces itself.
      m_bReAddOnTaskbar = TRUE;
    }
  }
  return !m_bIconUnregistered;
}

BOOL CSystemTray::RemoveIcon() {
  m_bReAddOnTaskbar = FALSE;
  if (!m_bTraySupported || m_bIconUnregistered) return TRUE;
  // NIM_DELETE needs only the window and the id, so no fields are flagged.
  m_tnd.uFlags = 0;
  if (Shell_NotifyIcon(NIM_DELETE, &m_tnd)) m_bIconHidden = m_bIconUnregistered = TRUE;
  return m_bIconUnregistered;
}

void CSystemTray::OnTaskbarCreated() {
  if (!m_bTraySupported) return;
  // For example, a shown icon becomes unregistered, hidden and pending, and AddPendingIcon adds it
  // back. A hidden icon only becomes unregistered and stays away until ShowIcon.
  if (!m_bIconUnregistered) {
    // The old taskbar took its icons with it; one that was shown comes back.
    m_bIconUnregistered = TRUE;
    if (!m_bIconHidden) {
      m_bIconHidden = TRUE;
      m_bReAddOnTaskbar = TRUE;
    }
  }
  AddPendingIcon();
}

void CSystemTray::AddPendingIcon() {
  if (!m_bTraySupported || !m_bReAddOnTaskbar || !m_bIconUnregistered) return;
  m_tnd.uFlags = m_uAddFlags;
  if (Shell_NotifyIcon(NIM_ADD, &m_tnd)) m_bIconHidden = m_bIconUnregistered = m_bReAddOnTaskbar = FALSE;
}

UINT CSystemTray::DefaultCommand() const {
  if (!m_bMenuDefaultByPos) return m_nMenuDefault;
  CMenu menu;
  if (!menu.LoadMenu(m_tnd.uID)) return 0;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return 0;
  // GetMenuItemID returns -1 for a submenu or an out-of-range position, which becomes 0, meaning
  // no command.
  const UINT id = popup->GetMenuItemID(static_cast<int>(m_nMenuDefault));
  return id == static_cast<UINT>(-1) ? 0 : id;
}

LRESULT CSystemTray::HandleIconMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam != m_tnd.uID) return 0;
  CWnd* target = AfxGetMainWnd();
  if (!target || !target->m_hWnd) return 1;

  switch (LOWORD(lParam)) {
    case WM_RBUTTONUP: {
      CMenu menu;
      if (!menu.LoadMenu(m_tnd.uID)) return 0;
      CMenu* popup = menu.GetSubMenu(0);
      if (!popup) return 0;
      popup->SetDefaultItem(m_nMenuDefault, m_bMenuDefaultByPos);
      POINT pos{0, 0};
      GetCursorPos(&pos);
      target->SetForegroundWindow();
      popup->TrackPopupMenu(TPM_LEFTBUTTON, pos.x, pos.y, target);
      // Lets the menu close when the user clicks somewhere else.
      target->PostMessage(WM_NULL, 0, 0);
      break;
    }
    case WM_LBUTTONDBLCLK:
      target->SetForegroundWindow();
      if (const UINT command = DefaultCommand()) target->SendMessage(WM_COMMAND, command, 0);
      break;
    case WM_LBUTTONDOWN:
      target->SetForegroundWindow();
      break;
    default:
      break;
  }
  return 1;
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // An id of 0 means no id was set or registered, so it is never matched.
  if (m_tnd.uCallbackMessage && message == m_tnd.uCallbackMessage) return HandleIconMessage(wParam, lParam);
  if (m_uTaskbarCreated && message == m_uTaskbarCreated) {
    OnTaskbarCreated();
    return 0;
  }
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // A work-area change, after the default handling, gives a pending icon another try at being
  // added.
  if (message == WM_SETTINGCHANGE && wParam == SPI_SETWORKAREA) AddPendingIcon();
  return result;
}
