// The client's icon in the notification area of the taskbar.
//
// An invisible pop-up window of its own receives the shell's notifications:
// a right click shows the tray menu (the menu resource whose id is the icon
// id) for the main window, a double click sends the main window the menu's
// default command. Hiding keeps the icon registered with the hidden state
// where the shell supports that (NT 5 and later), else removes it. A
// taskbar that starts again gets the icon back.
//
//   CSystemTray tray;
//   tray.Create(nullptr, 0x800A, "Tessaroval", icon, 178);
//   tray.SetTipText("Tessaroval - Logged In");
//   tray.SetDefaultMenuItem(32847, FALSE);
#pragma once

#include "afx/wnd.h"
#include "win32/shellapi.h"

class CSystemTray : public CWnd {
 public:
  CSystemTray();
  ~CSystemTray() override;

  // Makes the tray's window and adds the icon; the notifications go to
  // `pParent` when given, else to the tray's own window. False when the
  // shell has no notification area or refused the icon.
  BOOL Create(CWnd* pParent, UINT uCallbackMessage, LPCSTR szTip, HICON icon, UINT uID);

  // The icon, or the icon resource loaded at 16 x 16; the shell sees it
  // at once unless the icon is hidden.
  BOOL SetIcon(HICON hIcon);
  BOOL SetIcon(UINT nIDResource);
  // At most 127 characters are kept.
  BOOL SetTipText(LPCSTR pszTip);
  // The tray menu's default item, by command id or by position; false when
  // the tray menu cannot be loaded.
  BOOL SetDefaultMenuItem(UINT uItem, BOOL bByPos);
  // Each answers whether the icon ended in the wanted state.
  BOOL HideIcon();
  BOOL ShowIcon();

  // A notification about the icon: wParam the icon id, lParam the mouse
  // message. 1 for this tray's icon, else 0.
  virtual LRESULT HandleIconMessage(WPARAM wParam, LPARAM lParam);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Adds the icon (removing a stale registration first); answers whether it
  // is registered afterwards.
  BOOL AddIcon();
  BOOL RemoveIcon();
  // The taskbar started again and holds none of the old icons.
  void OnTaskbarCreated();
  // Adds an icon whose earlier add failed, now that a taskbar is there.
  void AddPendingIcon();

  NOTIFYICONDATAA m_tnd{};
  BOOL m_bTraySupported = FALSE;
  BOOL m_bIconHidden = TRUE;
  BOOL m_bIconUnregistered = TRUE;
  BOOL m_bReAddOnTaskbar = FALSE;
  BOOL m_bHideByState = FALSE;
  UINT m_nMenuDefault = 0;
  BOOL m_bMenuDefaultByPos = TRUE;
  UINT m_uAddFlags = 0;
  UINT m_uTaskbarCreated = 0;

 private:
  // The command that the default item stands for, 0 when there is none.
  UINT DefaultCommand() const;

  HICON m_hLoadedIcon = nullptr;  // an icon that SetIcon(UINT) loaded and owns
};
