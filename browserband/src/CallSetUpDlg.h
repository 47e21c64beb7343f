// The call set-up dialog (template 216, skinned with region 235): the number
// about to be dialled and the moderator's own call-back number, which it
// stores as ModPhone1.
#pragma once

#include "SkinnedDialog.h"
#include "win32/gdi.h"
#include "win32/window.h"

class CZoralToolbarCtrl;

class CCallSetUpDlg {
 public:
  // Both numbers in display form, at most 20 characters each (longer texts
  // are cut); the own number empty when none is stored.
  CCallSetUpDlg(const char* dial_number, const char* own_number);
  void SetToolbar(CZoralToolbarCtrl* toolbar) { toolbar_ = toolbar; }
  // Runs the dialog over `owner`: 1 after a valid OK, 0 after Cancel.
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void OnInitDialog();
  void OnOK();
  // The picture's bitmap, deleted when the dialog goes.
  HBITMAP picture_ = nullptr;
  char dial_number_[21] = {};
  char own_number_[21] = {};
  CZoralToolbarCtrl* toolbar_ = nullptr;
  CSkinnedDialog skin_;
  HWND m_hWnd = nullptr;
};
