// AddPDlg: the party editor (template 174), a modeless child of the main
// window, made once on first use and then only shown and hidden. The
// moderator types a new party or changes one: name, company, five numbers
// (Business 1, Business 2 and Alternate with an extension), which number is
// dialled by default, and three e-mail addresses of which one shows at a time
// behind the slot chooser. A confirmed form becomes a record of the group
// dial list in "DialPad" and a row of the call list, both written through the
// conference panel.
//
// The form keeps no party data of its own between shows: everything lives in
// the controls, the DataId being edited in the hidden field 1112 ("-1" adds).
//
// Source files by concern: AddPDlg.cpp (the form: initialisation, clearing,
// loading a party, the e-mail chooser, closing), AddPDlgConfirm.cpp (OK: the
// checks in order and the commit), AddPDlgResources.cpp (template 174).
//
// User-interface thread only; no lock.
#pragma once

#include <string>

#include "client/MainWindowParts.h"

class CTessarovalDlg;
class CDialout;

namespace kt::console {

enum AddPDlgIds : UINT {
  IDD_PARTY_EDITOR = 174,
  IDC_PARTY_COMPANY = 1035,
  IDC_PARTY_MOBILE = 1037,
  IDC_PARTY_HOME = 1038,
  IDC_PARTY_WORK2 = 1044,
  IDC_PARTY_OTHER = 1051,
  IDC_PARTY_NAME = 1107,
  IDC_PARTY_WORK1 = 1108,
  IDC_PARTY_DATA_ID = 1112,
  IDC_PARTY_DEF_WORK1 = 1115,
  IDC_PARTY_DEF_WORK2 = 1119,
  IDC_PARTY_DEF_MOBILE = 1120,
  IDC_PARTY_DEF_HOME = 1121,
  IDC_PARTY_DEF_OTHER = 1122,
  IDC_PARTY_WORK1_EXT = 1147,
  IDC_PARTY_WORK2_EXT = 1148,
  IDC_PARTY_OTHER_EXT = 1149,
  IDC_PARTY_EMAIL1 = 1271,
  IDC_PARTY_EMAIL_CHOOSER = 1272,
  IDC_PARTY_EMAIL2 = 1273,
  IDC_PARTY_EMAIL3 = 1274,
};

// One number row of the form: the number, its extension (0: none), its
// default button, its QV_PHONE_TYPE and the label its messages use.
struct PartyNumberField {
  UINT number;
  UINT extension;
  UINT default_button;
  int type;
  const char* label;
};
inline constexpr PartyNumberField kPartyNumberFields[] = {
    {IDC_PARTY_WORK1, IDC_PARTY_WORK1_EXT, IDC_PARTY_DEF_WORK1, 1, "Business 1"},
    {IDC_PARTY_WORK2, IDC_PARTY_WORK2_EXT, IDC_PARTY_DEF_WORK2, 2, "Business 2"},
    {IDC_PARTY_MOBILE, 0, IDC_PARTY_DEF_MOBILE, 3, "Mobile"},
    {IDC_PARTY_HOME, 0, IDC_PARTY_DEF_HOME, 4, "Home"},
    {IDC_PARTY_OTHER, IDC_PARTY_OTHER_EXT, IDC_PARTY_DEF_OTHER, 5, "Alternate"},
};
// The e-mail fields by chooser index.
inline constexpr UINT kPartyEmailFields[] = {IDC_PARTY_EMAIL1, IDC_PARTY_EMAIL2, IDC_PARTY_EMAIL3};

// Registers template 174.
void RegisterAddPDlgResources();

}  // namespace kt::console

class AddPDlg : public kt::client::PartyEditorPart {
 public:
  explicit AddPDlg(CTessarovalDlg& main);
  ~AddPDlg() override;
  AddPDlg(const AddPDlg&) = delete;
  AddPDlg& operator=(const AddPDlg&) = delete;

  // Empties every field for a new party (caption "Add Party").
  void ClearFields() override;
  // A new party with `name` and the Business 1 `number` filled in.
  void InitAddParty(const char* name, const char* number) override;
  // The party of `data_id` for editing (caption "Edit Party"); an unknown
  // DataId opens the form empty for a new party.
  void LoadParty(int data_id) override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnSelchangeEmailCombo();
  DECLARE_MESSAGE_MAP()

 private:
  // The checks and the commit of OnOK (AddPDlgConfirm.cpp).
  struct Entry;
  bool ReadAndCheck(Entry& entry);
  bool Commit(const Entry& entry);

  // Extensions take `extension_limit` characters, the other fields theirs.
  void SetLimits(int extension_limit);
  // Unchecks and enables the default buttons, enables every number and extension.
  void UnlockNumbers();
  // Shows the e-mail field of chooser index `index` (0-2), hides the other
  // two and moves the chooser there.
  void ShowEmailSlot(int index);
  // Shows `text` in a warning box captioned `caption`, then selects the text
  // of field `id` and gives it the focus.
  void Reject(UINT id, const char* text, const char* caption = "New Party");
  // Hides the form and gives the main window its input back.
  void Close();
  std::string FieldText(UINT id, int max) const;
  void EnableField(UINT id, bool enable);
  CDialout* Panel() const;

  CTessarovalDlg& m_main;
};
