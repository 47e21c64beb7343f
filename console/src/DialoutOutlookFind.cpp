// Outlook: the session with the running host, a contact's e-mail addresses,
// and the contact that belongs to a name and company or to a number.
#include <array>
#include <string>
#include <vector>

#include "DialoutOutlook.h"
#include "client/LogMessage.h"
#include "client/RunningProcesses.h"
#include "console/Dialout.h"
#include "outlook/mail_utils.h"
#include "win32/cursor.h"
#include "win32/images.h"

using namespace kt::outlook;

namespace kt::console {

OutlookSession::~OutlookSession() {
  if (name_space) name_space.Logoff();
}

bool OutlookSession::Open(bool show_logon_dialog) {
  if (const HRESULT hr = _Application::Create(&app); FAILED(hr)) {
    LogMessage("Outlook did not answer (error 0x%08X): nothing is done (OutlookSession::Open())", hr);
    return false;
  }
  name_space = app.GetNamespace("MAPI");
  if (name_space) name_space.Logon(show_logon_dialog ? kt::com::Variant(true) : kt::com::Variant::Missing());
  return true;
}

bool OutlookProcessRunning() { return CountRunningProcesses("outlook.exe", 0) == 1; }

void ReadOutlookContactEmails(IDispatch* contact, std::string& email1, std::string& email2,
                              std::string& email3, std::string& default_email) {
  static constexpr std::array<long, 3> kNamedTags = {kPrEmail1Named, kPrEmail2Named, kPrEmail3Named};
  std::array<std::string*, 3> emails = {&email1, &email2, &email3};
  for (std::string* email : emails) email->clear();
  default_email.clear();
  QVContactItem util;
  if (FAILED(QVContactItem::Create(&util))) return;
  util.PutItem(contact);
  for (int k = 1; k <= 3; ++k) {
    const std::string type = util.AddressType(k);
    // An address of another kind than SMTP is read in its displayable form.
    *emails[static_cast<std::size_t>(k - 1)] =
        (!type.empty() && type != "SMTP") ? util.PropertyByTag(kNamedTags[static_cast<std::size_t>(k - 1)])
                                          : util.Address(k);
  }
  for (std::string* email : emails) {
    if (email->find('@') != std::string::npos) {
      default_email = *email;
      return;
    }
    email->clear();
  }
}

}  // namespace kt::console

namespace {

// The wait cursor for as long as it lives.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// The five numbers a number search looks at, in the order of their types 1 to 5.
constexpr std::array<long, 5> kNumberTags = {kPrBusinessTelephone, kPrBusiness2Telephone, kPrMobileTelephone,
                                             kPrHomeTelephone, kPrOtherTelephone};

void AddEquals(const Restriction& parent, long tag, const std::string& value) {
  parent.AddChild(kResProperty).SetLeaf(kRelEq, tag, Variant(value));
}

// Mode 1: the contact of a name (as its display name, or its first and last
// word as given name and surname) and company. False when there is nothing to look for.
bool RestrictToName(const Restriction& root, const std::string& name, const std::string& company) {
  if (name.empty() && company.empty()) return false;
  if (name.empty()) {
    AddEquals(root, kPrCompanyName, company);
    return true;
  }
  const std::size_t first_blank = name.find(' ');
  const std::string first_word = name.substr(0, first_blank);
  const std::string last_word =
      first_blank == std::string::npos ? std::string() : name.substr(name.rfind(' ') + 1);
  const Restriction any = root.AddChild(kResOr);
  if (company.empty()) {
    AddEquals(any, kPrDisplayName, name);
  } else {
    const Restriction by_display = any.AddChild(kResAnd);
    AddEquals(by_display, kPrDisplayName, name);
    AddEquals(by_display, kPrCompanyName, company);
  }
  const Restriction by_words = any.AddChild(kResAnd);
  AddEquals(by_words, kPrGivenName, first_word);
  AddEquals(by_words, kPrSurname, last_word);
  if (!company.empty()) AddEquals(by_words, kPrCompanyName, company);
  return true;
}

// Mode 2: the contact with `number` in one of its five numbers.
void RestrictToNumber(const Restriction& root, const std::string& number) {
  const Restriction any = root.AddChild(kResOr);
  for (const long tag : kNumberTags) any.AddChild(kResContent).SetLeaf(kFuzzySubstring, tag, Variant(number));
}

// The look-up proper: 1 or the number type when found, with the identifiers
// written; 0 otherwise.
int FindContact(const QVMAPIUtils& utils, const std::string& name, const std::string& company,
                const std::string& number, int mode, std::string& eid, std::string& sid, IDispatch* items) {
  QVMAPITable table;
  if (FAILED(QVMAPITable::Create(&table))) return 0;
  table.PutSource(items);
  const Restriction root = table.Restriction();
  root.Clear();
  if (mode == 1) {
    if (!RestrictToName(root, name, company)) return 0;
  } else if (mode == 2) {
    RestrictToNumber(root, number);
  } else {
    return 0;
  }
  root.Apply();
  if (!root.Restrict()) return 0;
  std::vector<long> columns = {kPrEntryId, kPrStoreEntryId};
  if (mode == 2) columns.insert(columns.end(), kNumberTags.begin(), kNumberTags.end());
  table.PutColumns(columns);
  std::vector<Variant> row;
  if (FAILED(table.FirstRow(&row)) || row.size() < columns.size()) return 0;
  int type = 0;
  for (std::size_t i = 0; mode == 2 && i < kNumberTags.size(); ++i) {
    if (row[2 + i].ToAnsi().find(number) != std::string::npos) {
      type = static_cast<int>(i) + 1;
      break;
    }
  }
  const std::string entry_id = utils.BinaryToHex(row[0]);
  const std::string store_id = utils.BinaryToHex(row[1]);
  // An identifier longer than a request can carry names no contact the client can open.
  if (entry_id.empty() || entry_id.size() > kt::console::kOutlookEntryIdMax) return 0;
  eid = entry_id;
  if (store_id.size() <= kt::console::kOutlookStoreIdMax) sid = store_id;
  return mode == 1 ? 1 : type;
}

}  // namespace

int CDialout::FindOutlookContactByNumber(const char* name, const char* company, const char* number, int mode,
                                         std::string& eid, std::string& sid, IDispatch* items) {
  eid.clear();
  sid.clear();
  WaitCursor wait;
  QVMAPIUtils utils;
  if (FAILED(QVMAPIUtils::Create(&utils))) return 0;
  const int found = FindContact(utils, name ? name : "", company ? company : "", number ? number : "", mode,
                                eid, sid, items);
  utils.ReleaseUtils();
  return found;
}

int CDialout::FindOutlookContactByNumber(const char* written, std::string& eid, std::string& sid) {
  eid.clear();
  sid.clear();
  kt::console::OutlookSession outlook;
  if (!outlook.Open()) return -1;
  const ComPtr<IDispatch> items = outlook.name_space.GetDefaultFolder(kFolderContacts).Items();
  return FindOutlookContactByNumber("", "", written, 2, eid, sid, items.Get());
}
