// The moderator set-up dialog: the form filled from the main window, OK
// (check, store, the legacy call-back file removed), Cancel and the help
// text of "What's this?".
#include "client/SetupDlg.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "client/LogMessage.h"
#include "client/ModeratorInfo.h"
#include "client/SkinControl.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/controls.h"
#include "win32/files.h"

using namespace kt::client;

namespace kt::client {

// Passed unchanged to ShowHelp by OnWhatsThis.
const char kSetupHelpText[] =
    "Enter your name to identify yourself in the conference list. You may also enter your company name if "
    "desired."
    " <CR> "
    " <CR> "
    "You must also provide at least one phone number (a.k.a. the callback number) from which you will "
    "conduct calls. "
    "For convenience, you may store up to 5 phone numbers. If you enter more than one phone number, be sure "
    "to "
    "select the default callback number that you would like to use for this current session. "
    " <CR> "
    " <CR> "
    "When you initiate a conference, the system will first call you on this number and wait for your "
    "answer "
    "before attempting to dial any parties in your conference list. "
    "For this reason, the callback information you provide must be exclusive to you. "
    "If you have an extension number, please enter it in the spaces provided. "
    " <CR> "
    " <CR> "
    "You do not need to enter the number 1 before the phone number.";

}  // namespace kt::client

namespace {

// Each edit box and the "What's this?" label, with the skin name it is drawn with; applied once in
// OnInitDialog.
constexpr ControlSkin kSetupSkins[] = {
    {IDC_SETUP_NAME, "EditLgt"},      {IDC_SETUP_COMPANY, "EditLgt"},    {IDC_SETUP_WORK1, "EditLgt"},
    {IDC_SETUP_WORK1_EXT, "EditLgt"}, {IDC_SETUP_WORK2, "EditLgt"},      {IDC_SETUP_WORK2_EXT, "EditLgt"},
    {IDC_SETUP_MOBILE, "EditLgt"},    {IDC_SETUP_HOME, "EditLgt"},       {IDC_SETUP_OTHER, "EditLgt"},
    {IDC_SETUP_OTHER_EXT, "EditLgt"}, {IDC_SETUP_WHATS_THIS, "BlueTxt"},
};

// The boxes in the order m_hBoxes keeps them, with their limits.
struct SetupBox {
  UINT id;
  int limit;
};
// OnInitDialog fills m_hBoxes by index from this table, and LoadForm limits and clears each box by
// the same index, so m_hBoxes needs room for all ten in this order.
constexpr SetupBox kSetupBoxes[10] = {
    {IDC_SETUP_NAME, kModeratorNameLimit},           {IDC_SETUP_COMPANY, kModeratorNameLimit},
    {IDC_SETUP_WORK1, kModeratorNumberLimit},        {IDC_SETUP_WORK2, kModeratorNumberLimit},
    {IDC_SETUP_MOBILE, kModeratorNumberLimit},       {IDC_SETUP_HOME, kModeratorNumberLimit},
    {IDC_SETUP_OTHER, kModeratorNumberLimit},        {IDC_SETUP_WORK1_EXT, kModeratorExtensionLimit},
    {IDC_SETUP_WORK2_EXT, kModeratorExtensionLimit}, {IDC_SETUP_OTHER_EXT, kModeratorExtensionLimit},
};

// A stored number as the form shows it; the placeholder of a moderator
// never set up is no number and leaves the box empty.
std::string ShownNumber(std::string number) {
  if (number == kNoNumber) return {};
  FormatPhoneNumber(number);
  return number;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSetupDlg, CDialog)
ON_STN_CLICKED(IDC_SETUP_WHATS_THIS, &CSetupDlg::OnWhatsThis)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CSetupDlg::CSetupDlg(CTessarovalDlg& main) : SetupDialogPart(IDD_SETUP, &main), m_main(main) {}

CSetupDlg::~CSetupDlg() {
  if (m_hWnd) DestroyWindow();
}

// Caches the box and radio-button handles that LoadForm uses, so LoadForm is meaningful only after
// the dialog exists.
BOOL CSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (std::size_t i = 0; i < std::size(kSetupBoxes); ++i) {
    m_hBoxes[i] = ::GetDlgItem(m_hWnd, static_cast<int>(kSetupBoxes[i].id));
  }
  for (std::size_t i = 0; i < std::size(m_hRadios); ++i) {
    m_hRadios[i] = ::GetDlgItem(m_hWnd, static_cast<int>(kSetupFormIds.radios[i]));
  }
  m_intro.SubclassDlgItem(IDC_SETUP_INTRO, this);
  // The underline and link cursor are set only when the label could be subclassed.
  if (m_whatsThis.SubclassDlgItem(IDC_SETUP_WHATS_THIS, this)) {
    m_whatsThis.SetFontUnderline(1);
    m_whatsThis.SetLinkCursor();
  }
  SkinControls(m_hWnd, kSetupSkins);
  return TRUE;
}

// Clears the form and refills it from the main window's stored moderator. Cancel is enabled only
// when set-up is not marked required and the moderator file exists; an error while checking for
// the file counts as not stored.
void CSetupDlg::LoadForm() {
  // A first set-up (the legacy file's, or with no moderator stored at all)
  // cannot be cancelled.
  std::error_code unknown;
  const bool stored = std::filesystem::exists(
      kt::files::NativePath(kt::files::JoinPath(UserDataFolder(), kModeratorFile)), unknown);
  if (CWnd* cancel = GetDlgItem(IDCANCEL))
    cancel->EnableWindow(m_main.m_bSetupRequired == 0 && stored ? TRUE : FALSE);
  for (std::size_t i = 0; i < std::size(kSetupBoxes); ++i) {
    ::SendMessageA(m_hBoxes[i], EM_LIMITTEXT, static_cast<WPARAM>(kSetupBoxes[i].limit), 0);
    ::SetWindowTextA(m_hBoxes[i], "");
  }
  for (HWND radio : m_hRadios) ::SendMessageA(radio, BM_SETCHECK, BST_UNCHECKED, 0);

  char name[128] = {};
  char company[128] = {};
  m_main.GetModeratorNameCompany(name, sizeof name, company, sizeof company);
  ModeratorNumbers numbers;
  int def = m_main.GetModeratorNumbers(numbers);

  std::string shown_name = name;
  StripPlaceholderStars(shown_name);
  SetDlgItemText(IDC_SETUP_NAME, shown_name.c_str());
  SetDlgItemText(IDC_SETUP_COMPANY, company);
  int first_stored = 0;
  // Rows 0 to 4 show number types 1 to 5. A placeholder number leaves its row empty, and an
  // extension is filled only where ExtensionOfType returns one.
  for (int row = 0; row < 5; ++row) {
    const std::string number = ShownNumber(NumberOfType(numbers, row + 1));
    SetDlgItemText(static_cast<int>(kSetupFormIds.numbers[row]), number.c_str());
    if (!number.empty() && first_stored == 0) first_stored = row + 1;
    if (const std::string* extension = ExtensionOfType(numbers, row + 1)) {
      SetDlgItemText(static_cast<int>(kSetupFormIds.extensions[row]), extension->c_str());
    }
  }
  // A default outside 1 to 5 falls back to the first row holding a number, or to row 1 when none
  // does. For example, def 0 with numbers only in types 3 and 5 checks the third radio button.
  if (def < 1 || def > 5) def = first_stored != 0 ? first_stored : 1;
  CheckDlgButton(static_cast<int>(kSetupFormIds.radios[def - 1]), BST_CHECKED);
}

void CSetupDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  if (!bShow) return;
  SetForegroundWindow();
  if (CWnd* name = GetDlgItem(IDC_SETUP_NAME)) name->SetFocus();
}

// Ends the dialog as cancelled and re-enables the main window; OK closes through here too after
// saving.
void CSetupDlg::Close() {
  EndDialog(IDCANCEL);
  m_main.EnableWindow(TRUE);
}

// On failed validation the dialog stays open. Otherwise it clears the panel's selection, deletes
// the legacy call-back file if present (a failed delete is only logged) and closes.
void CSetupDlg::OnOK() {
  if (!ValidateAndSaveModerator(*this, kSetupFormIds, m_main)) return;
  if (ConferencePanel* panel = m_main.Panel()) panel->ClearSelection();
  // From now on "modinfo.cfg" alone holds the moderator information.
  const std::string legacy = InstallFilePath(kLegacyCallbackFile);
  // Checking the attributes first keeps a file that was never there from being logged as a failed
  // delete.
  if (::GetFileAttributes(legacy.c_str()) != INVALID_FILE_ATTRIBUTES && !::DeleteFile(legacy.c_str())) {
    LogMessage("@E Cannot delete %s (error %lu) (CSetupDlg::OnOK())", kLegacyCallbackFile,
               static_cast<unsigned long>(::GetLastError()));
  }
  Close();
}

// Closes first, then redraws the call list.
void CSetupDlg::OnCancel() {
  Close();
  if (ConferencePanel* panel = m_main.Panel()) panel->RedrawCallList();
}

void CSetupDlg::OnWhatsThis() { m_main.ShowHelp(this, kSetupHelpText); }
