// The recording dialog's form: the name's checks in their order, the start
// request, cancelling, and the service's acknowledgement of the start.
#include "console/RecDlg.h"

#include <cstring>
#include <string>

#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/SkinControl.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "kelmo/ProtocolTypes.h"
#include "win32/controls.h"

using namespace kt::console;

namespace {

constexpr char kCaption[] = "Call Recording";
constexpr char kNoCall[] = "Recording has been cancelled because there is no longer a call in progress.";
constexpr char kCancelled[] = "Recording has been cancelled";
constexpr char kUnavailable[] = "Recording is currently unavailable. \nPlease try again at a later time.";
constexpr char kInvalid[] = "The name contains some invalid characters. \nPlease re-enter the name.";

// The characters a name may not hold, each with its refusal, in the order
// they are checked: the service's record request separates its fields with
// commas, and the after-call entries quote the name.
struct Refusal {
  const char* characters;
  const char* text;
};
constexpr Refusal kRefusals[] = {
    {",", "The name cannot contain commas. \nPlease re-enter the name."},
    {"<>", "The name cannot contain the < or > characters. \nPlease re-enter the name."},
    {"'", "The name cannot contain the single quote (') character. \nPlease re-enter the name."},
    {"\"", "The name cannot contain the double quote (\") character. \nPlease re-enter the name."},
};

}  // namespace

BEGIN_MESSAGE_MAP(RecDlg, CDialog)
END_MESSAGE_MAP()

RecDlg::RecDlg(CTessarovalDlg& main) : RecordingDialogPart(IDD_RECORDING, &main), m_main(main) {}

RecDlg::~RecDlg() {
  if (m_hWnd) DestroyWindow();
}

void RecDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL RecDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_pNameEdit = GetDlgItem(IDC_RECORDING_NAME);
  LimitName();
  m_szRecordingName[0] = '\0';
  return TRUE;
}

void RecDlg::LimitName() {
  SendDlgItemMessageA(m_hWnd, IDC_RECORDING_NAME, EM_LIMITTEXT, kRecordingNameMax, 0);
}

void RecDlg::ResetFields() {
  // The recording name stays: calls recorded under it may still be going on,
  // and their after-call entries name it.
  LimitName();
  SetDlgItemText(IDC_RECORDING_NAME, "");
  if (m_pNameEdit) kt::client::SkinWindow(m_pNameEdit->m_hWnd, "EditLgt", 0);
  // The beep tone is never offered: its button stays a plain, hidden one.
  SendDlgItemMessageA(m_hWnd, IDC_RECORDING_BEEP, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SetDefID(IDOK);
  if (m_pNameEdit) GotoDlgCtrl(m_pNameEdit);
}

void RecDlg::OnOK() {
  CDialout* panel = Panel();
  if (!panel || panel->CountActive() == 0) {
    MessageBox(kNoCall, kCaption, MB_ICONINFORMATION);
    Close();
    return;
  }
  std::string name;
  if (!CheckName(name)) return;
  if (panel->Session().StartRecord(name.c_str(), 0) != KTMSGERR_OK) {
    MessageBox(kUnavailable, kCaption, MB_ICONWARNING);
  } else {
    m_requestedName = name;
    panel->RecordRequested(kt::client::RecordRequestKind::kStart);
    m_main.StartRecordAckTimer();
  }
  // The recording starts when the service acknowledges it.
  Close();
}

bool RecDlg::CheckName(std::string& name) {
  // The first line of the edit, at most as long as the edit takes.
  char text[kRecordingNameMax + 1] = {};
  GetDlgItemText(IDC_RECORDING_NAME, text, sizeof text);
  name.assign(text, std::strcspn(text, "\r\n"));
  const int check = kt::client::ValidateText(name);
  if (check == kt::client::kEmpty) {
    name.clear();
    return true;
  }
  if (check != kt::client::kValid) {
    SendDlgItemMessageA(m_hWnd, IDC_RECORDING_NAME, EM_SETSEL, 0, -1);
    SendDlgItemMessageA(m_hWnd, IDC_RECORDING_NAME, EM_SCROLLCARET, 0, 0);
    Refuse(kInvalid);
    return false;
  }
  for (const Refusal& refusal : kRefusals) {
    if (name.find_first_of(refusal.characters) != std::string::npos) {
      Refuse(refusal.text);
      return false;
    }
  }
  return true;
}

void RecDlg::Refuse(const char* text) {
  MessageBox(text, kCaption, MB_ICONWARNING);
  if (m_pNameEdit) m_pNameEdit->SetFocus();
}

void RecDlg::OnCancel() {
  Close();
  MessageBox(kCancelled, kCaption, MB_ICONINFORMATION);
  if (CDialout* panel = Panel()) {
    panel->Parties().Invalidate();
    panel->Parties().UpdateWindow();
  }
}

void RecDlg::OnRecordAck() {
  m_main.StopRecordAckTimer();
  // The rows get their REC mark now: from here on they were recorded under
  // this name.
  const std::size_t n = m_requestedName.copy(m_szRecordingName, sizeof m_szRecordingName - 1);
  m_szRecordingName[n] = '\0';
  if (CDialout* panel = Panel()) panel->RecordingStarted();
  Close();
}

void RecDlg::Close() {
  EndDialog(IDCANCEL);
  m_main.EnableWindow(TRUE);
}

CDialout* RecDlg::Panel() const { return kt::console::ThePanel(); }
