/*
 * Runs the modal confirmation before a dial. DoModal hands the object to the dialog as its
 * creation parameter, and the static DialogProc keeps it in DWLP_USER and forwards to it. OK
 * stores the "don't show" box through the toolbar before closing with 1.
 */
#include "ConfirmCallDlg.h"

#include <cstring>

#include "SkinnedDialog.h"
#include "ZoralPluginResources.h"
#include "ZoralToolbarCtrl.h"
#include "win32/controls.h"
#include "win32/dialog.h"

CConfirmCallDlg::CConfirmCallDlg(const char* number) {
  // At most 20 characters are copied; the last byte stays NUL from the zero initialisation.
  std::strncpy(number_, number ? number : "", sizeof number_ - 1);
}

INT_PTR CConfirmCallDlg::DoModal(HWND owner) {
  RegisterBandResources();
  const INT_PTR result = DialogBoxParamA(BandModule(), MAKEINTRESOURCEA(IDD_CONFIRMCALL), owner,
                                         &CConfirmCallDlg::DialogProc, reinterpret_cast<LPARAM>(this));
  // Every other result, including a failure to create the dialog, counts as Cancel.
  return result == 1 ? 1 : 0;
}

INT_PTR CALLBACK CConfirmCallDlg::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CConfirmCallDlg*>(lparam);
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    self->m_hWnd = hwnd;
    self->OnInitDialog();
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no object and get the default handling.
  auto* self = reinterpret_cast<CConfirmCallDlg*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!self || msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      self->OnOK();
      return TRUE;
    case IDCANCEL:
      // WarnBeforeDial stays as it was.
      EndDialog(hwnd, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

void CConfirmCallDlg::OnInitDialog() {
  CentreDialogOverOwner(m_hWnd);
  SetDlgItemTextA(m_hWnd, IDC_DIAL_NUMBER, number_);
  CheckDlgButton(m_hWnd, IDC_DONT_SHOW, BST_UNCHECKED);
}

void CConfirmCallDlg::OnOK() {
  // A ticked box turns the warning off (SetWarnBeforeDial(false)); without a toolbar nothing is
  // stored.
  if (toolbar_) toolbar_->SetWarnBeforeDial(IsDlgButtonChecked(m_hWnd, IDC_DONT_SHOW) != BST_CHECKED);
  EndDialog(m_hWnd, 1);
}
