// The PIN dialog (template 263, skinned with region 261): asks for the
// moderator's PIN twice and stores it as AuthCode, protected.
#pragma once

#include "SkinnedDialog.h"
#include "win32/gdi.h"
#include "win32/window.h"

class CZoralToolbarCtrl;

class CPinDlg {
 public:
  void SetToolbar(CZoralToolbarCtrl* toolbar) { toolbar_ = toolbar; }
  // Runs the dialog over `owner`: 1 after a valid OK, 0 after Cancel.
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void OnInitDialog();
  void OnOK();
  // The picture's bitmap, deleted when the dialog goes.
  HBITMAP picture_ = nullptr;
  CZoralToolbarCtrl* toolbar_ = nullptr;
  CSkinnedDialog skin_;
  HWND m_hWnd = nullptr;
};
