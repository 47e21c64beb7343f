// Outlook: contacts onto the call list: the selection of Outlook's main
// window, the contact open in its item window, or one contact by EntryID.
#include <array>
#include <string>

#include "DialoutOutlook.h"
#include "client/LogMessage.h"
#include "client/OutlookCheck.h"
#include "client/ProgressPopup.h"
#include "client/RunningProcesses.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "outlook/mail_utils.h"

using namespace kt::console;
using namespace kt::client;
using kt::outlook::_ContactItem;
using kt::outlook::Object;

namespace {

// The requested number is taken as read, cut to this many characters.
constexpr std::size_t kRequestedNumberMax = 40;
// A name or company from Outlook is logged with at most as many characters as the import keeps.
constexpr std::size_t kLoggedTextMax = kNameMax;

// The contact's twelve text fields in the order of the import record.
constexpr std::array<DISPID, 12> kContactFields = {
    kt::outlook::dispid::kFullName,
    kt::outlook::dispid::kCompanyName,
    kt::outlook::dispid::kBusinessTelephoneNumber,
    kt::outlook::dispid::kBusiness2TelephoneNumber,
    kt::outlook::dispid::kMobileTelephoneNumber,
    kt::outlook::dispid::kHomeTelephoneNumber,
    kt::outlook::dispid::kOtherTelephoneNumber,
    kt::outlook::dispid::kPrimaryTelephoneNumber,
    kt::outlook::dispid::kCompanyMainTelephoneNumber,
    kt::outlook::dispid::kCarTelephoneNumber,
    kt::outlook::dispid::kPagerNumber,
    kt::outlook::dispid::kHome2TelephoneNumber,
};

// Reads the contact and imports it, logging the outcome: the row or -1.
int ReadAndImport(CDialout& panel, IDispatch* item, ImportedContact& contact) {
  LogMessage("Reading contact info...");
  const _ContactItem contact_item{ComPtr<IDispatch>(item)};
  for (std::size_t i = 0; i < kContactFields.size(); ++i) contact[i] = contact_item.Field(kContactFields[i]);
  ReadOutlookContactEmails(item, contact[kContactEmail1], contact[kContactEmail2], contact[kContactEmail3],
                           contact[kContactDefaultEmail]);
  const int row = panel.ImportContact(contact);
  const std::string name = CutText(contact[kContactName], kLoggedTextMax);
  const std::string company = CutText(contact[kContactCompany], kLoggedTextMax);
  if (row < 0) {
    LogMessage("Couldn't add contact to call list [%s | %s]", name.c_str(), company.c_str());
  } else {
    LogMessage("Successfully added contact to call list [%s | %s]", name.c_str(), company.c_str());
  }
  return row;
}

// True when the contact's number of `number_type` (1 business, 2 second
// business, 3 mobile, 4 home, 5 other) is a valid number to dial.
bool RequestedNumberValid(const ImportedContact& contact, int number_type) {
  static constexpr std::array<ContactField, 5> kByType = {kContactBusiness, kContactBusiness2, kContactMobile,
                                                          kContactHome, kContactOther};
  std::string number =
      CutText(contact[kByType[static_cast<std::size_t>(number_type - 1)]], kRequestedNumberMax);
  NormalizePhoneNumber(number);
  StripLeadingOne(number);
  return ValidatePhoneNumber(number) == kValid;
}

bool IsNumberType(int type) { return type >= 1 && type <= 5; }

}  // namespace

int CDialout::ImportOutlookItem(IDispatch* item) {
  LogMessage("Loading Outlook contact info (if any)...");
  std::string message_class;
  if (FAILED(Object(ComPtr<IDispatch>(item)).GetTextByName("MessageClass", &message_class))) return -1;
  if (message_class.compare(0, 11, "IPM.Contact") != 0) return -1;
  LogMessage("User selected a contact item");
  ImportedContact contact;
  const int row = ReadAndImport(*this, item, contact);
  int& pending = m_pMainWnd->m_nPendingAutoDial;
  if (IsNumberType(pending) && !RequestedNumberValid(contact, pending)) pending = 0;
  return row;
}

int CDialout::ImportOutlookContactById(IDispatch* name_space, const char* eid, const char* sid,
                                       int* number_type) {
  LogMessage("Loading Outlook contact info (if any)...");
  const kt::outlook::_NameSpace ns{ComPtr<IDispatch>(name_space)};
  const Object item = ns.GetItemFromID(eid ? eid : "", sid ? sid : "");
  if (!item) return -1;
  ImportedContact contact;
  const int row = ReadAndImport(*this, item.Dispatch(), contact);
  int& pending = m_pMainWnd->m_nPendingAutoDial;
  if (row < 0) {
    pending = 0;
    return -1;
  }
  const int requested = number_type ? *number_type : 0;
  if (!IsNumberType(requested)) {
    pending = 0;
  } else if (RequestedNumberValid(contact, requested)) {
    pending = requested;
  }
  return row;
}

void CDialout::LoadOutlookContact(const char* eid, const char* sid, int* number_type) {
  int& pending = m_pMainWnd->m_nPendingAutoDial;
  const std::string entry_id = eid ? eid : "";
  OutlookSession outlook;
  // The party last loaded, by DataId: a later contact's box runs the message
  // loop, and a status change there re-sorts the list under a kept row index.
  int last_data_id = 0;
  const auto loaded = [&](int row) {
    if (row >= 0) last_data_id = m_partyList.GetDataId(row);
  };
  if (IsOutlookInstalled() && OutlookProcessRunning() && outlook.Open()) {
    if (entry_id.empty()) {
      // The selection of Outlook's main window.
      const kt::outlook::_Explorer explorer = outlook.app.ActiveExplorer();
      const kt::outlook::MAPIFolder folder = explorer ? explorer.CurrentFolder() : kt::outlook::MAPIFolder();
      if (folder && !folder.WebViewOn()) {
        const kt::outlook::Selection selection = explorer.Selection();
        const long count = selection.Count();
        int first_data_id = 0;
        {
          // The store's file is written and the call list sorted once, after the last contact.
          ImportBatch batch(*this);
          CProgressPopup progress;
          if (count >= 6) {
            progress.Create(nullptr, "Adding selected Outlook contacts...", 1);
            progress.SetRange(0, static_cast<int>(count), 1);
          }
          for (long index = 1; index <= count; ++index) {
            const int row = ImportOutlookItem(selection.Item(index).Dispatch());
            if (row >= 0 && !m_partyList.IsDialing()) {
              if (last_data_id == 0) {
                m_partyList.ClearSelection();
                m_partyList.SelectParty(row);
                first_data_id = m_partyList.GetDataId(row);
              } else {
                m_partyList.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
              }
            }
            loaded(row);
            progress.StepIt();
          }
        }
        // The first party selected shows where the sort put it.
        if (const int first = m_partyList.FindByDataId(first_data_id); first_data_id != 0 && first >= 0)
          m_partyList.EnsureVisible(first, TRUE);
      }
    } else if (entry_id == "6") {
      // The contact open in Outlook's item window.
      const kt::outlook::_Inspector inspector = outlook.app.ActiveInspector();
      if (inspector) {
        pending = number_type ? *number_type : 0;
        const int row = ImportOutlookItem(inspector.CurrentItem().Dispatch());
        if (row >= 0 && !m_partyList.IsDialing()) {
          m_partyList.ClearSelection();
          m_partyList.SelectParty(row);
        }
        loaded(row);
      }
    } else {
      const int row = ImportOutlookContactById(outlook.name_space.Dispatch(), eid, sid, number_type);
      if (row >= 0 && !m_partyList.IsDialing()) {
        m_partyList.ClearSelection();
        m_partyList.SelectParty(row);
        m_partyList.EnsureVisible(row, FALSE);
      }
      loaded(row);
    }
  }
  const int last_row = m_partyList.FindByDataId(last_data_id);
  if (last_data_id == 0 || last_row < 0) {
    // Nothing loaded: a pending dial would call whichever row is selected.
    pending = 0;
    return;
  }
  if (!m_partyList.IsDialing()) {
    m_partyList.SetItemState(last_row, LVIS_SELECTED, LVIS_SELECTED);
    m_partyList.RefreshButtons();
  }
  if (pending == 0) return;
  UsePartyNumber(pending, last_data_id);
  // The selection stays on the party dialling: the contact's dial is held
  // and carried out in its turn.
  if (m_partyList.IsDialing()) HoldDial(m_partyList.FindByDataId(last_data_id));
}
