#include "PinDlg.h"

// Placeholder until the dialog is built: ends as cancelled.
INT_PTR CPinDlg::DoModal(HWND owner) {
  m_hWnd = owner;
  return 0;
}
