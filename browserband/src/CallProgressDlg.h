// The call-progress dialog (template 235, skinned with region 239): posts
// the direct call request to the service over HTTPS and shows its progress
// and outcome.
#pragma once

#include "SkinnedDialog.h"
#include "win32/window.h"

class CZoralToolbarCtrl;

class CCallProgressDlg {
 public:
  CCallProgressDlg();
  ~CCallProgressDlg();
  CCallProgressDlg(const CCallProgressDlg&) = delete;
  CCallProgressDlg& operator=(const CCallProgressDlg&) = delete;

  // The six call parameters (texts cut to their fields: server 63, own
  // number, extension and number to dial 20, PIN 20 characters).
  void SetCallParameters(const char* server, const char* own_number, const char* own_extension,
                         const char* dial_number, const char* pin, int reseller_id);
  void SetToolbar(CZoralToolbarCtrl* toolbar) { toolbar_ = toolbar; }
  // Runs the dialog over `owner`; the result is not used.
  INT_PTR DoModal(HWND owner);

 private:
  CZoralToolbarCtrl* toolbar_ = nullptr;
  CSkinnedDialog skin_;
  HWND m_hWnd = nullptr;
  char server_[64] = {};
  char own_number_[21] = {};
  char own_extension_[21] = {};
  char dial_number_[21] = {};
  char pin_[21] = {};
  int reseller_id_ = 0;
};
