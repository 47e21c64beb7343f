// The main window's child dialogs: each is made once (through its factory in
// MainWindowParts), kept, and shown again on later calls. A dialog whose
// object could not be made is tried again next time; one whose window could
// not be made is not.
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

namespace {

enum ChildTemplates : UINT {
  IDD_LOGIN = 137,
  IDD_PARTY_EDITOR = 174,
  IDD_PREFERENCES = 180,
  IDD_MEETME = 193,
  IDD_RECORDING = 286,
  IDD_SETUP = 306,
};

// Centres the dialog before showing it, so it never appears at its old position first.
void CenterAndShow(CDialog& dialog) {
  dialog.CenterWindow();
  dialog.ShowWindow(SW_SHOW);
}

}  // namespace

// There are four outcomes. An existing object is returned only if its window exists, so an object
// whose Create failed stays kept and yields null on every later call without a retry. With no
// factory the failure is logged. A factory returning null shows an error box and leaves the
// pointer empty, so the next call tries again. A failed Create shows an error box and keeps the
// object.
template <class Part>
Part* CTessarovalDlg::EnsureChild(std::unique_ptr<Part>& dialog, const PartFactory<Part>& factory,
                                  UINT template_id, const char* object_error, const char* window_error,
                                  const char* name, const char* method) {
  if (dialog) return dialog->m_hWnd ? dialog.get() : nullptr;
  if (!factory) {
    LogMessage("%s is not available in this build (%s())", name, method);
    return nullptr;
  }
  dialog = factory(*this);
  if (!dialog) {
    MessageBox(object_error, "Initialization Error", MB_ICONERROR);
    return nullptr;
  }
  if (!dialog->Create(template_id, this)) {
    MessageBox(window_error, "Initialization Error", MB_ICONERROR);
    return nullptr;
  }
  return dialog.get();
}

bool CTessarovalDlg::ShowLoginDlg(int automatic, const char* title) {
  LoginDialogPart* dialog =
      EnsureChild(m_pLoginDlg, m_parts.login, IDD_LOGIN, "Error Creating LoginDlg Object",
                  "Error creating LoginDlg dialog", "LoginDlg", "ShowLoginDlg");
  if (!dialog) return false;
  // Set before LoadFields, so the fields load knowing whether this is an automatic log-in.
  dialog->m_bAuto = automatic;
  dialog->LoadFields();
  dialog->SetWindowText(title);
  CenterAndShow(*dialog);
  // Forces an immediate repaint before the window is brought to the front.
  dialog->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  BringToForeground();
  return true;
}

bool CTessarovalDlg::ShowSetupDlg() {
  SetupDialogPart* dialog =
      EnsureChild(m_pSetupDlg, m_parts.setup, IDD_SETUP, "Error Creating CSetupDlg Object",
                  "Error creating CSetupDlg dialog", "CSetupDlg", "ShowSetupDlg");
  if (!dialog) return false;
  dialog->LoadForm();
  CenterAndShow(*dialog);
  return true;
}

bool CTessarovalDlg::ShowPrefsDlg(int page) {
  PrefsDialogPart* dialog =
      EnsureChild(m_pPrefsDlg, m_parts.prefs, IDD_PREFERENCES, "Error Creating PrefsDlg Object",
                  "Error creating PrefsDlg dialog", "PrefsDlg", "ShowPrefsDlg");
  if (!dialog) return false;
  dialog->Open(page);
  CenterAndShow(*dialog);
  return true;
}

bool CTessarovalDlg::ShowRecDlg() {
  RecordingDialogPart* dialog =
      EnsureChild(m_pRecDlg, m_parts.recording, IDD_RECORDING, "Error Creating RecDlg Object",
                  "Error Creating RecDlg Dialog", "RecDlg", "ShowRecDlg");
  if (!dialog) return false;
  dialog->ResetFields();
  CenterAndShow(*dialog);
  return true;
}

bool CTessarovalDlg::ShowAddPartyDlg(const char* name, const char* number) {
  PartyEditorPart* dialog =
      EnsureChild(m_pAddPDlg, m_parts.party_editor, IDD_PARTY_EDITOR, "Error Creating AddPDlg Object",
                  "Error creating AddPDlg dialog", "AddPDlg", "ShowAddPartyDlg");
  if (!dialog) return false;
  // A single non-empty string is enough to fill the form, and a null argument becomes "". When
  // both are null or empty, the form is cleared.
  if ((name && *name) || (number && *number)) {
    dialog->InitAddParty(name ? name : "", number ? number : "");
  } else {
    dialog->ClearFields();
  }
  CenterAndShow(*dialog);
  return true;
}

bool CTessarovalDlg::ShowEditPartyDlg(int data_id) {
  // Shares m_pAddPDlg with ShowAddPartyDlg, so adding and editing use the same dialog object.
  PartyEditorPart* dialog =
      EnsureChild(m_pAddPDlg, m_parts.party_editor, IDD_PARTY_EDITOR, "Error Creating AddPDlg Object",
                  "Error creating AddPDlg dialog", "AddPDlg", "ShowEditPartyDlg");
  if (!dialog) return false;
  dialog->LoadParty(data_id);
  CenterAndShow(*dialog);
  return true;
}

bool CTessarovalDlg::IsAddPartyDlgVisible() const {
  return m_pAddPDlg && m_pAddPDlg->m_hWnd && m_pAddPDlg->IsWindowVisible();
}

void CTessarovalDlg::OnRecordAcknowledged() {
  // Ignored when the recording dialog was never made or has no window.
  if (m_pRecDlg && m_pRecDlg->m_hWnd) m_pRecDlg->OnRecordAcknowledged();
}

void CTessarovalDlg::CloseRecDlg() {
  // Posted rather than sent, so the dialog closes after this call returns.
  if (m_pRecDlg && m_pRecDlg->m_hWnd) m_pRecDlg->PostMessage(WM_CLOSE);
}

// Returns 0 when there is no recording dialog window, the buffer is null or its size is 0.
// Otherwise it copies at most size-1 characters, always terminates, and returns the count
// including the terminator. For example, "abcd" into 3 bytes gives "ab" and returns 3; into 8
// bytes it gives "abcd" and returns 5.
int CTessarovalDlg::GetRecordingName(char* name, std::size_t size) const {
  if (!m_pRecDlg || !m_pRecDlg->m_hWnd || !name || size == 0) return 0;
  const std::string text = m_pRecDlg->RecordingName();
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  text.copy(name, n);
  name[n] = '\0';
  return static_cast<int>(n) + 1;
}

void CTessarovalDlg::OnMeetMe() {
  if (ConnectionState() != kStateLoggedIn) {
    MessageBox("To schedule a conference, please log in.", "Please Log In", MB_ICONINFORMATION);
    return;
  }
  // The main window is disabled before the dialog is made and enabled again only if it cannot be
  // shown; on success it stays disabled here.
  EnableWindow(FALSE);
  MeetMeDialogPart* dialog =
      EnsureChild(m_pMeetMe, m_parts.meet_me, IDD_MEETME, "Error Creating CMeetMe Object",
                  "Error creating CMeetMe dialog", "CMeetMe", "OnMeetMe");
  if (!dialog) {
    EnableWindow(TRUE);
    return;
  }
  dialog->SetInstructions(m_szConferenceId, m_settings.m_szMeetMeDnis, m_bMeetMeSecurity);
  CenterAndShow(*dialog);
}
