// "Advanced Network Settings": the connection keep-alive interval and type,
// stored on the dialog's own OK.
#include "client/AdvNetworkDlg.h"

#include <charconv>
#include <string>

#include "client/SkinControl.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/controls.h"

using namespace kt::client;

namespace {

// The interval box takes at most three characters (applied by EM_LIMITTEXT in OnInitDialog), so at
// most 999 seconds can be typed.
constexpr int kIntervalLimit = 3;
// How many characters OK reads of the interval box.
constexpr int kReadInterval = 10;

constexpr ControlSkin kAdvNetworkSkins[] = {{IDC_ADV_INTERVAL, "EditLgt"}};

constexpr char kShortText[] =
    "The connection verification interval must be at least 15 seconds. \nPlease re-enter the interval.";
constexpr char kInvalidText[] =
    "The connection verification interval contains some invalid characters. \nPlease re-enter the interval.";

}  // namespace

AdvNetworkDlg::AdvNetworkDlg(CTessarovalDlg& main, CWnd* parent) : CDialog(IDD, parent), m_main(main) {}

BOOL AdvNetworkDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SkinControls(m_hWnd, kAdvNetworkSkins);
  SendDlgItemMessageA(m_hWnd, IDC_ADV_INTERVAL, EM_LIMITTEXT, kIntervalLimit, 0);
  const ServerSettings& s = m_main.m_settings.m_server;
  // A negative stored interval, or one of at least kMinKeepAliveSecs, is shown as it is; anything
  // from 0 up to just below the minimum is shown as kShownKeepAliveSecs.
  const int shown =
      s.keepAliveSecs < 0 || s.keepAliveSecs >= kMinKeepAliveSecs ? s.keepAliveSecs : kShownKeepAliveSecs;
  SetDlgItemText(IDC_ADV_INTERVAL, std::to_string(shown).c_str());
  // Type 0 checks one-way; any other type checks two-way. OK stores 1 for two-way and 0 otherwise.
  CheckDlgButton(IDC_ADV_ONE_WAY, s.keepAliveType == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_ADV_TWO_WAY, s.keepAliveType != 0 ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// The dialog stays open: the whole interval is selected and focused so the user can retype it.
void AdvNetworkDlg::Refuse(const char* text) {
  MessageBox(text, "Connection Settings", MB_ICONWARNING);
  SendDlgItemMessageA(m_hWnd, IDC_ADV_INTERVAL, EM_SETSEL, 0, -1);
  if (CWnd* box = GetDlgItem(IDC_ADV_INTERVAL)) box->SetFocus();
}

void AdvNetworkDlg::OnOK() {
  char text[kReadInterval + 1] = {};
  GetDlgItemText(IDC_ADV_INTERVAL, text, sizeof text);
  const std::string interval = text;
  const int check = ValidateDigits(interval);
  // An empty box gets the "at least" message, not the invalid-characters one.
  if (check == kEmpty) {
    Refuse(kShortText);
    return;
  }
  int seconds = 0;
  // from_chars reports an error when the digits overflow int and stops early on anything else. The
  // check below turns either case into kInvalidText.
  const auto [end, error] = std::from_chars(interval.data(), interval.data() + interval.size(), seconds);
  // Digits too many for a number are refused as a wrong character.
  if (check != kValid || error != std::errc() || end != interval.data() + interval.size()) {
    Refuse(kInvalidText);
    return;
  }
  // Valid digits below the minimum are still refused; for example, a value of "10" gets
  // kShortText.
  if (seconds < kMinKeepAliveSecs) {
    Refuse(kShortText);
    return;
  }
  // The main window stores the interval and type; the dialog closes only after that.
  m_main.SetKeepAlive(seconds, IsDlgButtonChecked(IDC_ADV_TWO_WAY) == BST_CHECKED ? 1 : 0);
  EndDialog(IDOK);
}
