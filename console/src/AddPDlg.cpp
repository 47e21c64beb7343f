// The party editor's form: initialisation, clearing for a new party, loading
// a party for editing (locked while it is in a call), the e-mail chooser and
// closing.
#include "console/AddPDlg.h"

#include <algorithm>
#include <string>

#include "client/PartyStatus.h"
#include "client/SkinControl.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "console/StoredText.h"
#include "win32/controls.h"
#include "win32/list_controls.h"

using namespace kt::console;

namespace {

// The thirteen edits a person types into, skinned alike.
const kt::client::ControlSkin kEditSkins[] = {
    {IDC_PARTY_NAME, "EditLgt"},      {IDC_PARTY_COMPANY, "EditLgt"}, {IDC_PARTY_WORK1, "EditLgt"},
    {IDC_PARTY_WORK1_EXT, "EditLgt"}, {IDC_PARTY_WORK2, "EditLgt"},   {IDC_PARTY_WORK2_EXT, "EditLgt"},
    {IDC_PARTY_MOBILE, "EditLgt"},    {IDC_PARTY_HOME, "EditLgt"},    {IDC_PARTY_OTHER, "EditLgt"},
    {IDC_PARTY_OTHER_EXT, "EditLgt"}, {IDC_PARTY_EMAIL1, "EditLgt"},  {IDC_PARTY_EMAIL2, "EditLgt"},
    {IDC_PARTY_EMAIL3, "EditLgt"},
};

// The chooser's entries in slot order: a chooser index is used directly as an index into
// kPartyEmailFields, so this order has to match that array.
const char* const kEmailSlotNames[] = {"Email", "Email 2", "Email 3"};

constexpr int kNameLimit = static_cast<int>(kNameMax);
constexpr int kNumberLimit = static_cast<int>(kNumberMax);
constexpr int kEmailLimit = static_cast<int>(kEmailMax);
constexpr int kDataIdLimit = 19;
constexpr int kFirstExtensionLimit = 10;  // at creation; every show sets kExtensionLimit
constexpr int kExtensionLimit = 7;

}  // namespace

BEGIN_MESSAGE_MAP(AddPDlg, CDialog)
ON_CBN_SELCHANGE(IDC_PARTY_EMAIL_CHOOSER, &AddPDlg::OnSelchangeEmailCombo)
END_MESSAGE_MAP()

AddPDlg::AddPDlg(CTessarovalDlg& main) : PartyEditorPart(IDD_PARTY_EDITOR, &main), m_main(main) {}

// Close only ends the dialog, so the window can still exist here; m_hWnd is non-null until it is
// destroyed.
AddPDlg::~AddPDlg() {
  if (m_hWnd) DestroyWindow();
}

// Skins the edits, fills the chooser and sets the creation limits; returning TRUE lets the system
// put the focus on the first tab stop.
BOOL AddPDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  kt::client::SkinControls(m_hWnd, kEditSkins);
  for (const char* slot : kEmailSlotNames) {
    SendDlgItemMessageA(m_hWnd, IDC_PARTY_EMAIL_CHOOSER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(slot));
  }
  SetLimits(kFirstExtensionLimit);
  return TRUE;
}

// Sets an EM_LIMITTEXT cap on each typed field. Only extension edits take the caller's limit; a
// number row whose extension id is 0 has no extension edit to limit.
void AddPDlg::SetLimits(int extension_limit) {
  const auto limit = [this](UINT id, int characters) {
    SendDlgItemMessageA(m_hWnd, static_cast<int>(id), EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
  };
  limit(IDC_PARTY_NAME, kNameLimit);
  limit(IDC_PARTY_COMPANY, kNameLimit);
  for (const PartyNumberField& field : kPartyNumberFields) {
    limit(field.number, kNumberLimit);
    if (field.extension) limit(field.extension, extension_limit);
  }
  for (UINT email : kPartyEmailFields) limit(email, kEmailLimit);
  limit(IDC_PARTY_DATA_ID, kDataIdLimit);
}

// Does nothing when the dialog has no control with that id.
void AddPDlg::EnableField(UINT id, bool enable) {
  if (CWnd* field = GetDlgItem(static_cast<int>(id))) field->EnableWindow(enable ? TRUE : FALSE);
}

// Unchecks every default button and enables every number, extension and default button, so a lock
// or default left by an earlier party does not carry over.
void AddPDlg::UnlockNumbers() {
  for (const PartyNumberField& field : kPartyNumberFields) {
    CheckDlgButton(static_cast<int>(field.default_button), BST_UNCHECKED);
    EnableField(field.default_button, true);
    EnableField(field.number, true);
    if (field.extension) EnableField(field.extension, true);
  }
}

// An index outside 0..2 falls back to 0 (5 shows "Email"). Exactly one of the three overlapping
// edits stays visible, and the chooser's selection is moved to match.
void AddPDlg::ShowEmailSlot(int index) {
  if (index < 0 || index > 2) index = 0;
  for (int slot = 0; slot < 3; ++slot) {
    if (CWnd* field = GetDlgItem(static_cast<int>(kPartyEmailFields[slot]))) {
      field->ShowWindow(slot == index ? SW_SHOW : SW_HIDE);
    }
  }
  SendDlgItemMessageA(m_hWnd, IDC_PARTY_EMAIL_CHOOSER, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Resets the form for a new party and tightens the extension limit from the creation value to
// kExtensionLimit.
void AddPDlg::ClearFields() {
  SetLimits(kExtensionLimit);
  SetDlgItemText(IDC_PARTY_NAME, "");
  SetDlgItemText(IDC_PARTY_COMPANY, "");
  for (const PartyNumberField& field : kPartyNumberFields) {
    SetDlgItemText(static_cast<int>(field.number), "");
    if (field.extension) SetDlgItemText(static_cast<int>(field.extension), "");
  }
  for (UINT email : kPartyEmailFields) SetDlgItemText(static_cast<int>(email), "");
  // A DataId of -1 makes OK add a new party instead of rewriting a record.
  SetDlgItemText(IDC_PARTY_DATA_ID, "-1");
  UnlockNumbers();
  ShowEmailSlot(0);
  GotoDlgCtrl(GetDlgItem(IDC_PARTY_NAME));
  SetWindowText("Add Party");
}

// Null texts count as empty. The name is selected, so typing replaces it.
void AddPDlg::InitAddParty(const char* name, const char* number) {
  ClearFields();
  SetDlgItemText(IDC_PARTY_NAME, name ? name : "");
  SetDlgItemText(IDC_PARTY_WORK1, number ? number : "");
  SendDlgItemMessageA(m_hWnd, IDC_PARTY_NAME, EM_SETSEL, 0, -1);
  GotoDlgCtrl(GetDlgItem(IDC_PARTY_NAME));
  SetWindowText("Add Party");
}

// Without a panel, or when the store has no row for `data_id`, the form is cleared as a new party
// (DataId -1), so OK would add rather than rewrite.
void AddPDlg::LoadParty(int data_id) {
  SetLimits(kExtensionLimit);
  CDialout* panel = Panel();
  const int row = panel ? panel->Store().FindByDataId(data_id) : -1;
  if (row < 0) {
    ClearFields();
    return;
  }
  SetWindowText("Edit Party");
  const GroupDialList& store = panel->Store();
  std::string name;
  std::string company;
  store.GetName(row, name);
  store.GetCompany(row, company);
  SetDlgItemText(IDC_PARTY_NAME, name.c_str());
  SetDlgItemText(IDC_PARTY_COMPANY, company.c_str());
  for (const PartyNumberField& field : kPartyNumberFields) {
    std::string number;
    std::string extension;
    store.GetNumberByIndex(row, number, extension, field.type);
    kt::client::FormatPhoneNumber(number);
    SetDlgItemText(static_cast<int>(field.number), number.c_str());
    if (field.extension) SetDlgItemText(static_cast<int>(field.extension), extension.c_str());
  }
  for (int slot = 0; slot < 3; ++slot) {
    std::string email;
    store.GetEmail(row, email, slot + 1);
    SetDlgItemText(static_cast<int>(kPartyEmailFields[slot]), email.c_str());
  }
  // The hidden, disabled DataId field carries the record's id to OK, which parses it back to
  // choose a rewrite.
  SetDlgItemText(IDC_PARTY_DATA_ID, std::to_string(data_id).c_str());
  // The chooser shows the default address's slot (0 also when it has none).
  const int default_email = store.GetDefaultEmailIndex(row);
  // Stored indexes count from 1: 3 shows slot 2 ("Email 3"), while 1, 0 or any other value shows
  // slot 0.
  ShowEmailSlot(default_email == 2 || default_email == 3 ? default_email - 1 : 0);

  // The unlock must come first because it unchecks every button; only then is the default's button
  // checked.
  UnlockNumbers();
  const int default_type = store.GetDefaultType(row);
  for (const PartyNumberField& field : kPartyNumberFields) {
    if (field.type == default_type) CheckDlgButton(static_cast<int>(field.default_button), BST_CHECKED);
  }

  // A party in a call keeps the number it is connected on: that number, its
  // extension and the default buttons stay as they are.
  CPartyList& parties = panel->Parties();
  // The call list is searched only while its window exists, and it matches by name and company
  // rather than by DataId.
  const int call_row = parties.m_hWnd ? parties.FindParty(name, company) : -1;
  if (call_row >= 0 && parties.GetCallId(call_row) > 0 &&
      parties.GetStatus(call_row) != kt::client::kPartyOff) {
    for (const PartyNumberField& field : kPartyNumberFields) {
      EnableField(field.default_button, false);
      // With no default type (0), every number row is locked. Otherwise only the default's row is
      // locked (default Home locks only Home). Default buttons are disabled in both cases.
      if (default_type != 0 && field.type != default_type) continue;
      EnableField(field.number, false);
      if (field.extension) EnableField(field.extension, false);
    }
  }
  GotoDlgCtrl(GetDlgItem(IDC_PARTY_NAME));
}

// CB_GETCURSEL gives -1 when nothing is selected; that and any index other than 1 or 2 show slot
// 0.
void AddPDlg::OnSelchangeEmailCombo() {
  const int index =
      static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_PARTY_EMAIL_CHOOSER, CB_GETCURSEL, 0, 0));
  const int shown = index == 1 || index == 2 ? index : 0;
  ShowEmailSlot(shown);
  if (CWnd* field = GetDlgItem(static_cast<int>(kPartyEmailFields[shown]))) field->SetFocus();
}

// After the warning, the whole text is selected and the field focused so the person can retype it.
void AddPDlg::Reject(UINT id, const char* text, const char* caption) {
  MessageBox(text, caption, MB_ICONWARNING);
  SendDlgItemMessageA(m_hWnd, static_cast<int>(id), EM_SETSEL, 0, -1);
  if (CWnd* field = GetDlgItem(static_cast<int>(id))) field->SetFocus();
}

std::string AddPDlg::FieldText(UINT id, int max) const {
  // The byte past `max` too, so that the cut can step back to the start of a
  // character it would split.
  char text[kNameLimit + 2] = {};
  // The size counts the terminator, so max + 2 reads up to max + 1 characters. A max above
  // kNameLimit is held to the buffer and cut at kNameLimit.
  const int size = max + 2 < static_cast<int>(sizeof text) ? max + 2 : static_cast<int>(sizeof text);
  GetDlgItemText(static_cast<int>(id), text, size);
  std::string value = text;
  CutStoredText(value, static_cast<std::size_t>(std::min(max, kNameLimit)));
  return value;
}

// Both OK and Cancel end here; the main window is enabled again whether or not it was disabled.
void AddPDlg::Close() {
  EndDialog(IDCANCEL);
  m_main.EnableWindow(TRUE);
}

// Also repaints the conference panel at once instead of waiting for the next paint.
void AddPDlg::OnCancel() {
  Close();
  if (CDialout* panel = Panel()) {
    panel->Invalidate();
    panel->UpdateWindow();
  }
}

// Can be null; every caller in these files checks it.
CDialout* AddPDlg::Panel() const { return kt::console::ThePanel(); }
