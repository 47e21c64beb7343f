#include "CallSetUpDlg.h"

#include <cstring>

CCallSetUpDlg::CCallSetUpDlg(const char* dial_number, const char* own_number) {
  std::strncpy(dial_number_, dial_number ? dial_number : "", sizeof dial_number_ - 1);
  std::strncpy(own_number_, own_number ? own_number : "", sizeof own_number_ - 1);
}

// Placeholder until the dialog is built: ends as cancelled.
INT_PTR CCallSetUpDlg::DoModal(HWND owner) {
  m_hWnd = owner;
  return 0;
}
