// One contact of a contact manager onto the call list: its numbers cleaned
// and checked, its five number slots filled (secondary numbers fill the
// missing ones), a default number and a name chosen, and the party added to
// the store and the call list or merged into the party already there.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "client/DialPermissions.h"
#include "client/LogMessage.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "console/GroupItem.h"
#include "console/StoredText.h"

using namespace kt::console;

namespace {

// Every imported text is cut to what the store and the call list keep, before
// anything looks it up: a longer name would never match its stored party, and
// each re-import would add the contact again.
constexpr std::size_t kImportTextMax = kNameMax;
constexpr std::size_t kImportEmailMax = kEmailMax;
constexpr char kImportCaption[] = "Import Contacts";

struct ImportedNumber {
  std::string number;
  std::string extension;
  bool valid = false;
};

// Cleans one number as written in a contact. `with_extension` takes the
// digits beyond the first ten as its extension.
ImportedNumber CleanNumber(std::string_view written, bool with_extension, bool allow_intl) {
  ImportedNumber out;
  std::string text;
  for (char c : written.substr(0, kImportTextMax)) {
    if (c != '(' && c != ')' && c != '[' && c != ']' && c != '-') text += c;
  }
  if (text.empty()) return out;
  if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9' && text[1] != '1') {
    text.replace(0, 1, "011");
  }
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.starts_with("011")) {
    // International numbers stay whole; one not allowed keeps its place but is not dialled.
    out.number = digits;
    out.valid = allow_intl;
    return out;
  }
  if (with_extension) kt::client::ExtractExtension(std::string_view(digits).substr(0, 21), out.extension);
  kt::client::StripLeadingOne(digits);
  digits.resize(std::min<std::size_t>(digits.size(), 10));
  if (kt::client::ValidatePhoneNumber(digits) == kt::client::kValid) {
    out.number = digits;
    out.valid = true;
  }
  return out;
}

// The secondary numbers fill missing slots, each at most one.
struct Secondary {
  const ImportedNumber& value;
  bool used = false;
  bool Usable() const { return value.valid && !used; }
};

void Fill(ImportedNumber& slot, Secondary& from) {
  slot.number = from.value.number;  // the slot's extension stays as it was
  slot.valid = true;
  from.used = true;
}

// "the contact's company and first e-mail address"
std::string Naming(const std::vector<const char*>& texts) {
  std::string out = "the contact's ";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += i + 1 == texts.size() ? " and " : ", ";
    out += texts[i];
  }
  return out;
}

// Names what the import left out of the party `name`: texts the list file
// could not keep (a control character, bytes that are no UTF-8).
void TellLeftOut(CWnd& owner, const std::string& name, const std::vector<const char*>& texts) {
  const std::string what = Naming(texts);
  LogMessage("%s is left out of %s: it holds characters that cannot be stored (ImportContact())",
             what.c_str(), name.c_str());
  const std::string box = name + " was added without " + what + " because " +
                          (texts.size() == 1 ? "it is" : "they are") + " invalid.";
  owner.MessageBox(box.c_str(), kImportCaption, MB_ICONWARNING);
}

}  // namespace

int CDialout::ImportContact(const ImportedContact& contact) {
  const bool allow_intl = m_pMainWnd ? m_pMainWnd->m_settings.m_bAllowIntl == 1 : kt::client::AllowIntl();
  // A line break in a name or company becomes a space, as the store keeps it:
  // the call list must show the stored text, or the next start would list
  // the stored text and a re-import would add the party a second time.
  const auto text = [&](int field) { return SanitizeValue(contact[field], kImportTextMax); };
  const auto email = [&](int field) {
    std::string address = contact[field];
    CutStoredText(address, kImportEmailMax);
    return address;
  };
  const auto clear_pending_dial = [&] {
    if (m_pMainWnd) m_pMainWnd->m_nPendingAutoDial = 0;
  };

  ImportedNumber work1 = CleanNumber(contact[kContactBusiness], true, allow_intl);
  ImportedNumber work2 = CleanNumber(contact[kContactBusiness2], true, allow_intl);
  ImportedNumber mobile = CleanNumber(contact[kContactMobile], false, allow_intl);
  ImportedNumber home = CleanNumber(contact[kContactHome], false, allow_intl);
  ImportedNumber other = CleanNumber(contact[kContactOther], true, allow_intl);
  const ImportedNumber primary_number = CleanNumber(contact[kContactPrimary], false, allow_intl);
  const ImportedNumber main_number = CleanNumber(contact[kContactCompanyMain], false, allow_intl);
  const ImportedNumber car_number = CleanNumber(contact[kContactCar], false, allow_intl);
  const ImportedNumber pager_number = CleanNumber(contact[kContactPager], false, allow_intl);
  const ImportedNumber home2_number = CleanNumber(contact[kContactHome2], false, allow_intl);
  Secondary primary{primary_number}, company_main{main_number}, car{car_number}, pager{pager_number},
      home2{home2_number};

  if (!work1.valid) {
    if (primary.Usable()) {
      Fill(work1, primary);
    } else if (company_main.Usable()) {
      Fill(work1, company_main);
    }
  }
  if (!work2.valid) {
    if (primary.Usable() && primary.value.number != work1.number) {
      Fill(work2, primary);
    } else if (company_main.Usable() && company_main.value.number != work1.number) {
      Fill(work2, company_main);
    }
  }
  if (!mobile.valid) {
    if (car.Usable()) {
      Fill(mobile, car);
    } else if (pager.Usable()) {
      Fill(mobile, pager);
    }
  }
  if (!home.valid && home2.Usable()) Fill(home, home2);
  if (!other.valid) {
    const auto differs_from_work = [&](const Secondary& s) {
      return s.value.number != work1.number && s.value.number != work2.number;
    };
    if (pager.Usable() && pager.value.number != mobile.number) {
      Fill(other, pager);
    } else if (primary.Usable() && differs_from_work(primary)) {
      Fill(other, primary);
    } else if (company_main.Usable() && differs_from_work(company_main)) {
      Fill(other, company_main);
    } else if (car.Usable() && car.value.number != mobile.number) {
      Fill(other, car);
    } else if (home2.Usable()) {
      Fill(other, home2);
    }
  }

  // The store keeps a name, a company and a first e-mail address only as its
  // text rule allows: a company or address it could not keep is left out
  // here, so the call list and the next start agree, and the box below says so.
  std::string name = text(kContactName);
  std::string company = text(kContactCompany);
  std::vector<const char*> left_out;
  if (ValidateStoredText(company) != kt::client::kValid) {
    if (!company.empty()) left_out.push_back("company");
    company.clear();
  }
  const std::array<std::pair<const ImportedNumber*, const std::string*>, 5> order{{
      {&work1, &work1.extension},
      {&work2, &work2.extension},
      {&mobile, nullptr},
      {&home, nullptr},
      {&other, &other.extension},
  }};
  std::string number;
  std::string extension;
  bool found = false;
  for (const auto& [slot, ext] : order) {
    if (!slot->valid) continue;
    number = slot->number;
    if (ext) extension = *ext;
    found = true;
    break;
  }
  if (!found) {
    const std::string& who = !name.empty() ? name : company;
    const std::string box =
        who.empty()
            ? std::string("A contact could not be added because they did not have a valid phone number.")
            : who + " could not be added because they did not have a valid phone number.";
    MessageBox(box.c_str(), kImportCaption, MB_ICONWARNING);
    clear_pending_dial();
    return -1;
  }

  if (name.empty()) name = company;
  if (name.empty()) {
    name = number;
    kt::client::FormatPhoneNumber(name);
  }
  if (TrimStoredName(name) != kt::client::kValid || ValidateStoredText(name) != kt::client::kValid) {
    MessageBox("A contact could not be added because the contact's name is invalid.", kImportCaption,
               MB_ICONWARNING);
    clear_pending_dial();
    return -1;
  }

  // A slot holds its cleaned number; an invalid number left it empty, except
  // an international one that is not allowed, which keeps its place.
  GroupItem values;
  values.name = name;
  values.company = company;
  values.def = number;
  values.defext = extension;
  values.work1 = work1.number;
  values.work1ext = work1.extension;
  values.work2 = work2.number;
  values.work2ext = work2.extension;
  values.mobile = mobile.number;
  values.home = home.number;
  values.other = other.number;
  values.otherext = other.extension;
  values.defeml = email(kContactDefaultEmail);
  values.email1 = email(kContactEmail1);
  if (!values.email1.empty() && ValidateStoredText(values.email1) != kt::client::kValid) {
    left_out.push_back("first e-mail address");
    if (values.defeml == values.email1) values.defeml.clear();
    values.email1.clear();
  }
  values.email2 = email(kContactEmail2);
  values.email3 = email(kContactEmail3);

  // Nothing changes for a party in a call; otherwise the party is stored,
  // and a text left out of it is named.
  bool stored = true;
  const int row = [&] {
    const int on_list = m_partyList.m_hWnd ? m_partyList.FindParty(name, company) : -1;
    if (on_list >= 0) {
      if (IsActiveStatus(m_partyList.GetStatus(on_list)) || m_partyList.GetCallId(on_list) != 0) {
        stored = false;
        return on_list;
      }
      values.data_id = m_partyList.GetDataId(on_list);
      std::string groups;
      m_groupList.GetGroups(m_groupList.FindByDataId(values.data_id), groups);
      values.groups = kGroupDialPad;
      if (!groups.empty() && groups != kGroupDialPad) {
        m_groupList.EditParty(values, true);
        return m_partyList.FindByDataId(values.data_id);
      }
      return UpdatePartyFromImport(values);
    }
    const int duplicate = m_groupList.FindDuplicate(name, company, true, 0);
    if (duplicate >= 0) {
      values.data_id = m_groupList.GetItemDataId(duplicate);
      values.groups = kGroupDialPad;
      m_groupList.EditParty(values, true);
      return m_partyList.m_hWnd ? m_partyList.FindByDataId(values.data_id) : -1;
    }
    return AddNewParty(name.c_str(), number.c_str(), extension.c_str(), values.work1.c_str(),
                       values.work1ext.c_str(), values.work2.c_str(), values.work2ext.c_str(),
                       values.home.c_str(), values.mobile.c_str(), values.other.c_str(),
                       values.otherext.c_str(), company.c_str(), "", 1, values.email1.c_str(),
                       values.email2.c_str(), values.email3.c_str(), values.defeml.c_str(), nullptr);
  }();
  if (row >= 0 && stored && !left_out.empty()) TellLeftOut(*this, name, left_out);
  return row;
}
