// The moderator form's check and store: the name, the company, each number
// with its extension in row order, then the default number; the first fault
// ends it with one warning box and the focus on the box at fault.
#include "client/ModeratorForm.h"

#include <cstring>
#include <string>

#include "client/ModeratorInfo.h"
#include "client/StoredText.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/controls.h"

namespace kt::client {
namespace {

constexpr char kCaption[] = "Moderator Set Up";
constexpr char kNameCaption[] = "Setup";
constexpr char kEnterName[] = "Please enter your name";
// What a box is read into: its limit and the terminator.
constexpr int kNameRead = 128;
constexpr int kNumberRead = 21;
constexpr int kExtensionRead = 11;

std::string Read(CWnd& form, UINT id, int size) {
  std::string text(static_cast<std::size_t>(size), '\0');
  const int length = form.GetDlgItemText(static_cast<int>(id), text.data(), size);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

// One refusal: the box `select` (0: none) has its text selected, the box
// shows, then `focus` takes the focus.
bool Refuse(CWnd& form, const std::string& text, const char* caption, UINT focus, UINT select) {
  if (select) ::SendDlgItemMessageA(form.m_hWnd, static_cast<int>(select), EM_SETSEL, 0, -1);
  form.MessageBox(text.c_str(), caption, MB_ICONWARNING);
  if (CWnd* box = form.GetDlgItem(static_cast<int>(focus))) box->SetFocus();
  return false;
}

bool NameModified(CWnd& form, UINT id) {
  return ::SendDlgItemMessageA(form.m_hWnd, static_cast<int>(id), EM_GETMODIFY, 0, 0) != 0;
}

}  // namespace

std::string PhoneNumberFault(int result, const std::string& label) {
  switch (result) {
    case kTollFreeNotAllowed:
      return "The " + label + " phone number cannot be toll free. \nPlease re-enter the phone number.";
    case kIntlNotAllowed:
      return "The " + label +
             " phone number must be a 10-digit domestic number. \nPlease re-enter the phone number.";
    case kWrongLength:
      return "The " + label + " phone number must be 10 digits.";
    default:
      return "The " + label +
             " phone number contains some invalid digits. \nPlease re-enter the phone number.";
  }
}

bool ValidateAndSaveModerator(CWnd& form, const ModeratorFormIds& ids, CTessarovalDlg& main) {
  std::string name;
  if (NameModified(form, ids.name)) {
    name = Read(form, ids.name, kNameRead);
    if (name.empty()) return Refuse(form, kEnterName, kNameCaption, ids.name, 0);
    if (name.find('*') != std::string::npos) {
      return Refuse(form, "Your name cannot contain '*'.", kNameCaption, ids.name, 0);
    }
    // What the form takes, the file's reader keeps: the stored-text rule (a
    // control character pasted in is none).
    if (ValidateStoredText(name) != kValid) return Refuse(form, kEnterName, kNameCaption, ids.name, 0);
  } else {
    // The box shows the stored name without its marks; the stored one stays.
    char stored[kNameRead] = {};
    main.GetModeratorName(stored, sizeof stored);
    name = stored;
    if (name.empty() || name.find("Your Name") != std::string::npos) {
      return Refuse(form, kEnterName, kNameCaption, ids.name, 0);
    }
  }

  std::string company = Read(form, ids.company, kNameRead);
  // A leading letter beyond ASCII ("Émile") is a letter; a company the
  // file's reader would refuse is none, and the form says so once it stores.
  const bool has_company = TrimStoredName(company) == kValid;
  const bool company_left_out = has_company && ValidateStoredText(company) != kValid;
  if (!has_company || company_left_out) company.clear();

  ModeratorNumbers numbers;
  bool any_number = false;
  for (int row = 0; row < 5; ++row) {
    const int type = row + 1;
    const std::string label = kModeratorNumberLabels[row];
    std::string& number = NumberOfType(numbers, type);
    number = Read(form, ids.numbers[row], kNumberRead);
    const int result = ValidatePhoneNumber(number);
    if (result == kValid) {
      any_number = true;
    } else if (result == kEmpty) {
      number.clear();
      if (type == 5 && !any_number) {
        return Refuse(form, "You must enter a least one phone number.", kCaption, ids.numbers[0], 0);
      }
    } else {
      return Refuse(form, PhoneNumberFault(result, label), kCaption, ids.numbers[row], ids.numbers[row]);
    }
    if (!ids.extensions[row]) continue;
    std::string& extension = *ExtensionOfType(numbers, type);
    extension = Read(form, ids.extensions[row], kExtensionRead);
    const int ext_result = ValidateExtension(extension);
    if (ext_result == kValid && number.empty()) {
      return Refuse(form,
                    "You must enter the " + label +
                        " phone number if you have entered a corresponding extension number.",
                    kCaption, ids.numbers[row], 0);
    }
    if (ext_result == kEmpty) {
      extension.clear();
    } else if (ext_result != kValid) {
      return Refuse(form,
                    "The " + label +
                        " extension number may only contain digits, # or *. To insert a pause, use a "
                        "semicolon (;). \nPlease re-enter the extension number.",
                    kCaption, ids.extensions[row], ids.extensions[row]);
    }
  }

  // The first ticked radio when its number was given, else the first number.
  std::string def;
  std::string defext;
  int def_index = 0;
  for (int row = 0; row < 5; ++row) {
    if (::IsDlgButtonChecked(form.m_hWnd, static_cast<int>(ids.radios[row])) != BST_CHECKED) continue;
    NumberByIndex(numbers, row + 1, def, defext);
    if (!def.empty()) def_index = row + 1;
    break;
  }
  if (def_index == 0) def_index = PickDefaultNumber(numbers, def, defext);

  if (company_left_out) {
    form.MessageBox("Your company was left out because it is invalid.", kCaption, MB_ICONWARNING);
  }
  main.SetModeratorInfo(name.c_str(), company.c_str(), def.c_str(), defext.c_str(), numbers);
  main.SaveModeratorInfo(name.c_str(), company.c_str(), numbers, def_index);
  main.m_bSetupRequired = 0;
  if (defext.empty()) main.SetExtWaitSecs(0);
  return true;
}

}  // namespace kt::client
