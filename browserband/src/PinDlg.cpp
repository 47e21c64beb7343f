#include "PinDlg.h"

// Placeholder until the dialog is built: ends as cancelled.
INT_PTR CPinDlg::DoModal(HWND) { return 0; }
