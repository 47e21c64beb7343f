/*
 * Runs a modal, skinned dialog that asks for a PIN twice, checks it, and stores it as AuthCode
 * through WritePluginString. DoModal passes the object as the dialog's creation parameter;
 * DialogProc keeps it in DWLP_USER at WM_INITDIALOG and routes every later message to it, letting
 * the skin take a message first. OnOK either warns and returns focus to the first edit, or stores
 * the PIN and ends with 1; Cancel ends with 0. The local PIN buffers are wiped on every OK path,
 * and both edits are emptied when the dialog is destroyed.
 */
#include "PinDlg.h"

#include <cstring>
#include <string>

#include "CallSettings.h"
#include "PluginSettings.h"
#include "ZoralPluginResources.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/images.h"
#include "win32/message_box.h"

namespace {

constexpr int kMaxPinLength = 14;
constexpr char kCaption[] = "Security Settings";

// The PIN edit's whole text selected and in view, the warning shown.
void SelectAll(HWND edit) {
  // A start of 0 and an end of -1 select all of the edit's text.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

// Maps a CheckPinText result other than 1 to its warning: -2 is an empty PIN, -1 a wrong length,
// and anything else an invalid character.
const char* CheckMessage(int check) {
  switch (check) {
    case -2:
      return "Please enter your pin number";
    case -1:
      return "Your pin number has an incorrect length. \nPlease re-enter your pin number.";
    default:
      return "Your pin contains some invalid digits. \nPlease re-enter your pin number.";
  }
}

}  // namespace

INT_PTR CPinDlg::DoModal(HWND owner) {
  RegisterBandResources();
  const INT_PTR result = DialogBoxParamA(BandModule(), MAKEINTRESOURCEA(IDD_PIN), owner, &CPinDlg::DialogProc,
                                         reinterpret_cast<LPARAM>(this));
  // Any result other than 1 is reported as 0, including DialogBoxParamA's -1 when the dialog
  // cannot be created.
  return result == 1 ? 1 : 0;
}

INT_PTR CALLBACK CPinDlg::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CPinDlg*>(lparam);
    // Messages that arrive before WM_INITDIALOG find no pointer here and return FALSE below.
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    self->m_hWnd = hwnd;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<CPinDlg*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!self) return FALSE;
  INT_PTR result = 0;
  // A message the skin handles returns its result at once and skips all handling below.
  if (self->skin_.HandleMessage(hwnd, msg, wparam, lparam, &result)) return result;
  if (msg == WM_DESTROY) {
    // The PIN does not outlive the dialog in its edits.
    for (int id : {IDC_PIN, IDC_PIN_AGAIN}) SetDlgItemTextA(hwnd, id, "");
    if (self->picture_) DeleteObject(self->picture_);
    self->picture_ = nullptr;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      self->OnOK();
      return TRUE;
    case IDCANCEL:
      self->skin_.EndSkin();
      EndDialog(hwnd, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

void CPinDlg::OnInitDialog() {
  for (int id : {IDC_PIN, IDC_PIN_AGAIN}) {
    // Both edits accept at most 14 characters, so the 21-byte buffers in OnOK always have room for
    // the text and its NUL.
    SendDlgItemMessageA(m_hWnd, id, EM_LIMITTEXT, kMaxPinLength, 0);
    SetDlgItemTextA(m_hWnd, id, "");
  }
  picture_ = LoadBitmapA(BandModule(), MAKEINTRESOURCEA(IDB_PIN));
  SendDlgItemMessageA(m_hWnd, IDC_PIN_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                      reinterpret_cast<LPARAM>(picture_));
  skin_.InitSkin(m_hWnd, IDC_PIN_PICTURE, IDR_RGN_PIN);
}

void CPinDlg::OnOK() {
  char pin[21] = {};
  char again[21] = {};
  GetDlgItemTextA(m_hWnd, IDC_PIN, pin, sizeof pin);
  GetDlgItemTextA(m_hWnd, IDC_PIN_AGAIN, again, sizeof again);
  HWND edit = GetDlgItem(m_hWnd, IDC_PIN);
  // Only a result of 1 is a valid PIN.
  const int check = CheckPinText(pin);
  const bool same = std::strcmp(pin, again) == 0;
  if (check != 1) {
    SelectAll(edit);
    MessageBoxA(m_hWnd, CheckMessage(check), kCaption, MB_OK | MB_ICONWARNING);
    SetFocus(edit);
  } else if (!same) {
    SelectAll(edit);
    SetFocus(edit);
    MessageBoxA(
        m_hWnd,
        "The re-entered pin number did not match your original entry. \nPlease re-enter your pin number.",
        kCaption, MB_OK | MB_ICONWARNING);
  } else {
    WritePluginString(kAuthCodeValue, pin);
  }
  // The buffers are wiped before the dialog can end, whichever branch ran.
  WipeSecret(pin, sizeof pin);
  WipeSecret(again, sizeof again);
  // The dialog closes only on the branch that stored the PIN.
  if (check == 1 && same) {
    skin_.EndSkin();
    EndDialog(m_hWnd, 1);
  }
}
