/*
 * Runs the call set-up dialog: it shows the number to dial and the caller's own number, and on OK
 * checks both through NormalizeDialNumber, warning and refocusing on the first that fails. Only
 * when both pass is the own number written to the plugin settings and the dial number handed to
 * the toolbar, and the dialog ends with 1; Cancel ends it with 0. The "don't show" box is passed
 * to the toolbar on every OK, whether or not the numbers pass.
 */
#include "CallSetUpDlg.h"

#include <cstring>
#include <string>

#include "CallSettings.h"
#include "DialNumberText.h"
#include "PluginSettings.h"
#include "ZoralPluginResources.h"
#include "ZoralToolbarCtrl.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/images.h"
#include "win32/message_box.h"

namespace {

constexpr int kMaxNumberLength = 20;

struct CheckMessages {
  const char* caption;
  const char* empty;
  const char* length;
  const char* invalid;
};

constexpr CheckMessages kOwnNumber{
    "Moderator Settings", "Please enter your phone number",
    "Your phone number has an incorrect length. \nPlease re-enter your phone number.",
    "Your phone number contains some invalid digits. \nPlease re-enter your phone number."};
constexpr CheckMessages kDialNumber{
    "Call Set Up", "Please enter a Dial #",
    "The Dial # has an incorrect length. \nPlease re-enter your phone number.",
    "The Dial # contains some invalid digits. \nPlease re-enter your phone number."};

// The buffer has room for the terminator; it is then cut to the count GetWindowTextA copied, so an
// empty control gives an empty string.
std::string EditText(HWND dialog, int id) {
  HWND edit = GetDlgItem(dialog, id);
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

CCallSetUpDlg::CCallSetUpDlg(const char* dial_number, const char* own_number) {
  // The fields start zeroed and strncpy writes at most 20 characters, so each stays terminated; a
  // null text gives an empty field.
  std::strncpy(dial_number_, dial_number ? dial_number : "", sizeof dial_number_ - 1);
  std::strncpy(own_number_, own_number ? own_number : "", sizeof own_number_ - 1);
}

INT_PTR CCallSetUpDlg::DoModal(HWND owner) {
  RegisterBandResources();
  const INT_PTR result = DialogBoxParamA(BandModule(), MAKEINTRESOURCEA(IDD_CALLSETUP), owner,
                                         &CCallSetUpDlg::DialogProc, reinterpret_cast<LPARAM>(this));
  // Any other result, 0 after Cancel or -1 when the dialog cannot be made, comes back as 0.
  return result == 1 ? 1 : 0;
}

INT_PTR CALLBACK CCallSetUpDlg::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CCallSetUpDlg*>(lparam);
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    self->m_hWnd = hwnd;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<CCallSetUpDlg*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!self) return FALSE;
  INT_PTR result = 0;
  if (self->skin_.HandleMessage(hwnd, msg, wparam, lparam, &result)) return result;
  // The bitmap stays selected in the picture control until the window goes, so it is deleted only
  // on WM_DESTROY.
  if (msg == WM_DESTROY && self->picture_) {
    DeleteObject(self->picture_);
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

void CCallSetUpDlg::OnInitDialog() {
  for (int id : {IDC_DIAL_NUMBER, IDC_OWN_NUMBER})
    SendDlgItemMessageA(m_hWnd, id, EM_LIMITTEXT, kMaxNumberLength, 0);
  SetDlgItemTextA(m_hWnd, IDC_DIAL_NUMBER, dial_number_);
  SetDlgItemTextA(m_hWnd, IDC_OWN_NUMBER, own_number_);
  CheckDlgButton(m_hWnd, IDC_DONT_SHOW, BST_UNCHECKED);
  picture_ = LoadBitmapA(BandModule(), MAKEINTRESOURCEA(IDB_CALLSETUP));
  SendDlgItemMessageA(m_hWnd, IDC_SETUP_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                      reinterpret_cast<LPARAM>(picture_));
  skin_.InitSkin(m_hWnd, IDC_SETUP_PICTURE, IDR_RGN_CALLSETUP);
}

void CCallSetUpDlg::OnOK() {
  // The check box counts whatever the numbers give.
  if (toolbar_) toolbar_->SetWarnBeforeDial(IsDlgButtonChecked(m_hWnd, IDC_DONT_SHOW) != BST_CHECKED);
  std::string own = EditText(m_hWnd, IDC_OWN_NUMBER);
  std::string dial = EditText(m_hWnd, IDC_DIAL_NUMBER);
  const struct {
    std::string* text;
    int id;
    const CheckMessages* messages;
  } checks[] = {{&own, IDC_OWN_NUMBER, &kOwnNumber}, {&dial, IDC_DIAL_NUMBER, &kDialNumber}};
  // The own number is checked before the dial number; the first that fails stops the loop and
  // leaves the dialog open.
  for (const auto& c : checks) {
    const int result = NormalizeDialNumber(*c.text);
    if (result == kDialNumberValid) continue;
    HWND edit = GetDlgItem(m_hWnd, c.id);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    // Any result other than empty or wrong length gets the invalid-digits message.
    const char* text = result == kDialNumberEmpty         ? c.messages->empty
                       : result == kDialNumberWrongLength ? c.messages->length
                                                          : c.messages->invalid;
    MessageBoxA(m_hWnd, text, c.messages->caption, MB_OK | MB_ICONWARNING);
    SetFocus(edit);
    return;
  }
  // Both texts are used as NormalizeDialNumber leaves them.
  WritePluginString(kModPhone1Value, own);
  if (toolbar_) toolbar_->SetCurrentNumber(dial);
  skin_.EndSkin();
  EndDialog(m_hWnd, 1);
}
