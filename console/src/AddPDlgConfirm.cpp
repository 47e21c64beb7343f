// The party editor's OK: each field checked in the form's order (the first
// fault shows its box, selects and focuses its field and keeps the form
// open, nothing written), the default number and e-mail address chosen, then
// the party added or its record rewritten through the conference panel.
#include <charconv>
#include <string>

#include "client/LogMessage.h"
#include "client/ModeratorForm.h"
#include "client/ModeratorInfo.h"
#include "client/Validation.h"
#include "console/AddPDlg.h"
#include "console/Dialout.h"
#include "console/StoredText.h"

using namespace kt::client;
using namespace kt::console;

namespace {

constexpr char kNameInUse[] = "That name is already in use. Please choose another.";
constexpr char kNameCharacters[] =
    "The name may only contain letters, digits, punctuation and spaces. \nPlease re-enter the name.";
constexpr char kCompanyCharacters[] =
    "The company may only contain letters, digits, punctuation and spaces. \nPlease re-enter the company.";

}  // namespace

// What a checked form holds: numbers as plain digits, the default number with
// its type, the default e-mail address and the DataId (negative: a new party).
struct AddPDlg::Entry {
  std::string name, company;
  ModeratorNumbers numbers;
  std::string def, defext;
  int def_type = 0;
  std::string email1, email2, email3, defeml;
  int data_id = -1;
};

void AddPDlg::OnOK() {
  Entry entry;
  if (ReadAndCheck(entry)) Commit(entry);
}

bool AddPDlg::ReadAndCheck(Entry& entry) {
  entry.name = FieldText(IDC_PARTY_NAME, static_cast<int>(kNameMax));
  const bool has_name = TrimStoredName(entry.name) == kValid;
  entry.company = FieldText(IDC_PARTY_COMPANY, static_cast<int>(kNameMax));
  const bool has_company = TrimStoredName(entry.company) == kValid;
  if (!has_name && !has_company) {
    Reject(IDC_PARTY_NAME, "You must enter a name or company for the contact.");
    return false;
  }
  // The party list file keeps only texts of its rule (letters, digits,
  // punctuation, blanks, characters beyond ASCII): a record with any other
  // character would be lost at the next start.
  if (has_name && ValidateStoredText(entry.name) != kValid) {
    Reject(IDC_PARTY_NAME, kNameCharacters);
    return false;
  }
  if (has_company && ValidateStoredText(entry.company) != kValid) {
    Reject(IDC_PARTY_COMPANY, kCompanyCharacters);
    return false;
  }
  if (!has_name) entry.name = entry.company;

  bool any_number = false;
  for (const PartyNumberField& field : kPartyNumberFields) {
    const std::string label = field.label;
    std::string& number = NumberOfType(entry.numbers, field.type);
    number = FieldText(field.number, static_cast<int>(kNumberMax));
    const int result = ValidatePhoneNumber(number);
    if (result != kValid && result != kEmpty) {
      Reject(field.number, PhoneNumberFault(result, label).c_str());
      return false;
    }
    if (result == kEmpty && field.type == kNumOther && !any_number) {
      Reject(IDC_PARTY_WORK1, "You must enter a least one phone number.");
      return false;
    }
    any_number = any_number || result == kValid;
    if (!field.extension) continue;
    std::string& extension = *ExtensionOfType(entry.numbers, field.type);
    extension = FieldText(field.extension, static_cast<int>(kExtensionMax));
    const int ext_result = ValidateExtension(extension);
    if (ext_result != kValid && ext_result != kEmpty) {
      Reject(field.extension,
             ("The " + label +
              " extension number may only contain digits, # or *. \nPlease re-enter the extension number.")
                 .c_str());
      return false;
    }
    if (ext_result == kValid && result == kEmpty) {
      Reject(field.number, ("You must enter the " + label +
                            " phone number if you have entered a corresponding extension number.")
                               .c_str());
      return false;
    }
  }

  // The chosen default when its number is filled, else the first filled one.
  for (const PartyNumberField& field : kPartyNumberFields) {
    if (IsDlgButtonChecked(static_cast<int>(field.default_button)) != BST_CHECKED) continue;
    std::string number;
    std::string extension;
    NumberByIndex(entry.numbers, field.type, number, extension);
    if (number.empty()) break;
    entry.def = number;
    entry.defext = extension;
    entry.def_type = field.type;
    break;
  }
  if (entry.def_type == 0) entry.def_type = PickDefaultNumber(entry.numbers, entry.def, entry.defext);

  std::string* const emails[] = {&entry.email1, &entry.email2, &entry.email3};
  for (int slot = 0; slot < 3; ++slot) {
    *emails[slot] = FieldText(kPartyEmailFields[slot], static_cast<int>(kEmailMax));
    // An address the party list file cannot keep is refused like one without "@".
    const int email_result = ValidateEmailAddress(*emails[slot]);
    if (email_result != kNoAtSign && (email_result != kValid || ValidateStoredText(*emails[slot]) == kValid))
      continue;
    ShowEmailSlot(slot);
    const std::string n = std::to_string(slot + 1);
    Reject(kPartyEmailFields[slot],
           ("Email " + n + " address is invalid. \nPlease re-enter the Email " + n + " address.").c_str());
    return false;
  }
  // The shown slot's address, else the first filled in that slot's order.
  static constexpr int kPreference[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
  int chooser = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_PARTY_EMAIL_CHOOSER, CB_GETCURSEL, 0, 0));
  if (chooser < 0 || chooser > 2) chooser = 0;
  for (int slot : kPreference[chooser]) {
    if (emails[slot]->empty()) continue;
    entry.defeml = *emails[slot];
    break;
  }

  const std::string data_id = FieldText(IDC_PARTY_DATA_ID, 19);
  int value = -1;
  const auto [end, error] = std::from_chars(data_id.data(), data_id.data() + data_id.size(), value);
  entry.data_id = error == std::errc() && end == data_id.data() + data_id.size() ? value : -1;
  return true;
}

bool AddPDlg::Commit(const Entry& entry) {
  CDialout* panel = Panel();
  if (!panel) {
    LogMessage("@E No conference panel to take the party (AddPDlg::OnOK())");
    return false;
  }
  const ModeratorNumbers& n = entry.numbers;
  if (entry.data_id < 0) {
    const int row = panel->AddNewParty(
        entry.name.c_str(), entry.def.c_str(), entry.defext.c_str(), n.work1.c_str(), n.work1ext.c_str(),
        n.work2.c_str(), n.work2ext.c_str(), n.home.c_str(), n.mobile.c_str(), n.other.c_str(),
        n.otherext.c_str(), entry.company.c_str(), kGroupDialPad, 1, entry.email1.c_str(),
        entry.email2.c_str(), entry.email3.c_str(), entry.defeml.c_str(), nullptr);
    if (row < 0) {
      Reject(IDC_PARTY_NAME, kNameInUse, "Add Party");
      return false;
    }
    panel->SelectParty(row);
    Close();
    return true;
  }
  const int row = panel->FindParty(entry.name.c_str(), entry.company.c_str());
  if (row >= 0 && panel->Parties().GetDataId(row) != entry.data_id) {
    Reject(IDC_PARTY_NAME, kNameInUse, "Add Party");
    return false;
  }
  GroupItem item;
  item.name = entry.name;
  item.company = entry.company;
  item.def = entry.def;
  item.defext = entry.defext;
  item.work1 = n.work1;
  item.work1ext = n.work1ext;
  item.work2 = n.work2;
  item.work2ext = n.work2ext;
  item.home = n.home;
  item.mobile = n.mobile;
  item.other = n.other;
  item.otherext = n.otherext;
  item.groups = kGroupDialPad;
  item.data_id = entry.data_id;
  item.email1 = entry.email1;
  item.email2 = entry.email2;
  item.email3 = entry.email3;
  item.defeml = entry.defeml;
  panel->CommitPartyEdit(item);
  if (panel->Store().IsInGroup(entry.data_id, kGroupDialPad)) panel->AddQuickDialEntry(entry.data_id);
  panel->UsePartyNumber(entry.def_type, entry.data_id);
  Close();
  return true;
}
