// The confirmation before a dial through the desktop client (template 214).
#pragma once

#include "win32/window.h"

class CZoralToolbarCtrl;

class CConfirmCallDlg {
 public:
  // The number in display form (at most 20 characters; longer texts are cut).
  explicit CConfirmCallDlg(const char* number);
  void SetToolbar(CZoralToolbarCtrl* toolbar) { toolbar_ = toolbar; }
  // Runs the dialog over `owner`: 1 after OK, 0 after Cancel.
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void OnInitDialog();
  void OnOK();
  char number_[21] = {};
  CZoralToolbarCtrl* toolbar_ = nullptr;
  HWND m_hWnd = nullptr;
};
