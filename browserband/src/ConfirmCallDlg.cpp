#include "ConfirmCallDlg.h"

#include <cstring>

CConfirmCallDlg::CConfirmCallDlg(const char* number) {
  std::strncpy(number_, number ? number : "", sizeof number_ - 1);
}

// Placeholder until the dialog is built: ends as cancelled.
INT_PTR CConfirmCallDlg::DoModal(HWND owner) {
  m_hWnd = owner;
  return 0;
}
