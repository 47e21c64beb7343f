// The "Security" page: the saved log-in. It shows the stored user id and
// passcode and whether the client logs in by itself; OK checks both boxes
// and stores them together, lower-casing the user id. With "Always prompt
// me ..." ticked both may be left empty, and then nothing is stored.
#include <string.h>

#include <string>

#include "client/PrefsPages.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/controls.h"

using namespace kt::client;

namespace {

constexpr UINT kEditBoxes[] = {IDC_SEC_USERID, IDC_SEC_PASSCODE};
// What the boxes are read into: at most 64 and 21 characters.
constexpr int kUserIdRead = 65;
constexpr int kPasscodeRead = 22;

std::string Read(CWnd& page, UINT id, int size) {
  std::string text(static_cast<std::size_t>(size), '\0');
  const int length = page.GetDlgItemText(static_cast<int>(id), text.data(), size);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

// A copy of the passcode that wipes itself.
struct PasscodeText {
  std::string text;
  ~PasscodeText() {
    explicit_bzero(text.data(), text.size());
    text.clear();
  }
};

}  // namespace

Securityprefs::Securityprefs(CTessarovalDlg& main) : PrefsPage(IDD_SECURITYPREFS, main) {}

Securityprefs::~Securityprefs() {
  if (m_hWnd) DestroyWindow();
}

std::span<const UINT> Securityprefs::EditBoxes() const { return kEditBoxes; }

void Securityprefs::LoadPage() {
  Enable(IDC_SEC_AUTO, true);
  ::SendDlgItemMessageA(m_hWnd, IDC_SEC_PASSCODE, EM_LIMITTEXT, kPasscodeLimit, 0);
  ::SendDlgItemMessageA(m_hWnd, IDC_SEC_USERID, EM_LIMITTEXT, kUserIdLimit, 0);

  std::string user_id;
  PasscodeText passcode;
  if (m_main.LoadSavedLogin(user_id, passcode.text)) {
    const bool automatic = m_main.m_savedLogin.AutoLoginFlag() != 0;
    Tick(IDC_SEC_AUTO, automatic);
    Tick(IDC_SEC_PROMPT, !automatic);
    if (!automatic && m_main.ConnectionState() == 0 && ValidateText(user_id) == kValid &&
        ValidateText(passcode.text) == kValid) {
      Enable(IDC_SEC_AUTO, false);
    }
  } else {
    user_id.clear();
    passcode.text.clear();
    Tick(IDC_SEC_PROMPT, true);
    Tick(IDC_SEC_AUTO, false);
  }
  SetDlgItemText(IDC_SEC_USERID, user_id.c_str());
  SetDlgItemText(IDC_SEC_PASSCODE, passcode.text.c_str());
}

bool Securityprefs::Refuse(UINT id, const char* text) {
  MessageBox(text, "Log In", MB_ICONWARNING);
  ::SendDlgItemMessageA(m_hWnd, static_cast<int>(id), EM_SETSEL, 0, -1);
  if (CWnd* box = GetDlgItem(static_cast<int>(id))) box->SetFocus();
  return false;
}

bool Securityprefs::ValidatePage() {
  const bool automatic = Ticked(IDC_SEC_AUTO);
  switch (ValidateText(Read(*this, IDC_SEC_USERID, kUserIdRead))) {
    case kValid:
      break;
    case kEmpty:
      if (automatic) return Refuse(IDC_SEC_USERID, "Please enter your user id");
      break;
    default:
      return Refuse(IDC_SEC_USERID,
                    "Your user id contains some invalid characters. \nPlease re-enter your user id.");
  }
  PasscodeText passcode{Read(*this, IDC_SEC_PASSCODE, kPasscodeRead)};
  switch (ValidateDigits(passcode.text)) {
    case kValid:
      break;
    case kEmpty:
      if (automatic) return Refuse(IDC_SEC_PASSCODE, "Please enter your passcode");
      break;
    default:
      return Refuse(IDC_SEC_PASSCODE,
                    "Your passcode contains some invalid digits. \nPlease re-enter your passcode.");
  }
  SavePage();
  return true;
}

void Securityprefs::SavePage() {
  const int automatic = Ticked(IDC_SEC_AUTO) ? 1 : 0;
  std::string user_id = Read(*this, IDC_SEC_USERID, kUserIdRead);
  LowerCaseText(user_id);
  PasscodeText passcode{Read(*this, IDC_SEC_PASSCODE, kPasscodeRead)};
  // Only a complete log-in is stored; the automatic choice goes with it.
  if (ValidateText(user_id) == kValid && ValidateText(passcode.text) == kValid)
    m_main.SetLoginInfo(user_id.c_str(), passcode.text.c_str(), automatic);
}
