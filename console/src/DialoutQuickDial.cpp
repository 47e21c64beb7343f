// The quick-dial list of the number-entry combo box: the "Last Dialed"
// entries, newest first, and an entry chosen from it put on the call list.
#include <string>

#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "win32/list_controls.h"

using namespace kt::console;

namespace {

// The items of `combo` that begin with `prefix` (without regard to case):
// prefix searches from the top until the search wraps around.
int CountPrefix(CWnd& combo, const std::string& prefix) {
  int count = 0;
  int at = -1;
  for (;;) {
    const auto found = static_cast<int>(
        combo.SendMessage(CB_FINDSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(prefix.c_str())));
    if (found == CB_ERR || found <= at) return count;
    ++count;
    at = found;
  }
}

// The label of an entry: the number alone for a party named by its number,
// else the name and number, told apart from earlier entries of that name by
// the company or a count.
std::string QuickDialLabel(CWnd& combo, const std::string& name, const std::string& company,
                           const std::string& number) {
  if (name == number) return number;
  // Earlier labels of this name read "name - ..." or "name (...) - ...".
  const int earlier = CountPrefix(combo, name + " -") + CountPrefix(combo, name + " (");
  if (earlier == 0) return name + " - " + number;
  std::string with_company = name + " (" + company + ") - " + number;
  if (kt::client::ValidateText(company) == kt::client::kValid && with_company.size() <= kQuickDialLabelMax) {
    return with_company;
  }
  return name + " (" + std::to_string(earlier + 1) + ") - " + number;
}

}  // namespace

void CDialout::OnQuickDialDropDown() {
  RenewActivity();
  ClearQuickDialEdit();
  FillQuickDialList();
}

void CDialout::FillQuickDialList() {
  CWnd* combo = Item(IDC_QUICK_DIAL);
  if (!combo) return;
  combo->SendMessage(CB_RESETCONTENT);
  if (m_groupList.GetCount() == 0) return;
  combo->SendMessage(CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(kQuickDialHeader));
  combo->SendMessage(CB_SETITEMDATA, 0, 0);
  m_groupList.SortBy(kColDataId, 0);  // newest first
  int added = 0;
  for (int row = 0; row < m_groupList.GetCount(); ++row) {
    const int data_id = m_groupList.GetItemDataId(row);
    if (!m_groupList.IsInGroup(data_id, kGroupLastDialed)) continue;
    std::string name;
    std::string company;
    std::string number;
    std::string extension;
    m_groupList.GetName(row, name);
    m_groupList.GetCompany(row, company);
    m_groupList.GetNumberByIndex(row, number, extension, kNumDefault);
    kt::client::FormatPhoneNumberExt(number, extension);
    const std::string label = QuickDialLabel(*combo, name, company, number);
    const auto index =
        static_cast<int>(combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str())));
    if (index < 0) continue;
    combo->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data_id));
    ++added;
  }
  if (added == 0) combo->SendMessage(CB_DELETESTRING, 0);
}

void CDialout::OnQuickDialSelChange() {
  // A keyboard selection while the list is closed counts at once.
  CWnd* combo = Item(IDC_QUICK_DIAL);
  if (combo && !combo->SendMessage(CB_GETDROPPEDSTATE)) ApplyQuickDialSelection();
}

void CDialout::OnQuickDialCloseUp() { ApplyQuickDialSelection(); }

void CDialout::ApplyQuickDialSelection() {
  RenewActivity();
  CWnd* combo = Item(IDC_QUICK_DIAL);
  if (!combo) return;
  const auto selected = static_cast<int>(combo->SendMessage(CB_GETCURSEL));
  const auto data_id =
      selected >= 0 ? static_cast<int>(combo->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(selected))) : 0;
  if (data_id > 0) {  // a party, not the header or the separator
    if (!IsDialing()) ClearSelection();
    AddQuickDialEntry(data_id);
  }
  if (m_partyList.m_hWnd) m_partyList.Invalidate();
  combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1));
  if (m_partyList.m_hWnd) m_partyList.RefreshButtons();
}

void CDialout::ShowQuickDialRow(int row) {
  if (IsDialing()) return;
  m_partyList.SelectParty(row);
  m_partyList.EnsureVisible(row, FALSE);
  if (CWnd* combo = Item(IDC_QUICK_DIAL)) combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1));
}

void CDialout::UseCopyNumber(const GroupItem& copy, int data_id) {
  const int record = m_groupList.FindByDataId(data_id);
  if (record < 0) return;
  const GroupItem& party = m_groupList.Item(record);
  if (copy.def == party.def) return;
  const int type = m_partyList.GetNumberType(data_id, copy.def);
  // Other is what is left: its number and extension must both be the copy's.
  if (type == kNumOther && (copy.def != party.other || copy.defext != party.otherext)) return;
  UsePartyNumber(type, data_id);
}

void CDialout::AddQuickDialEntry(int data_id) {
  const int record = m_groupList.FindByDataId(data_id);
  if (record < 0 || !m_partyList.m_hWnd) return;
  GroupItem entry = m_groupList.Item(record);

  const int listed = m_partyList.FindParty(entry.name, entry.company);
  if (listed >= 0) {
    if (m_partyList.GetDataId(listed) == data_id) {
      ShowQuickDialRow(listed);
      return;
    }
    // Another party of this name and company: kept while it takes part in a call.
    if (IsActiveStatus(m_partyList.GetStatus(listed)) || m_partyList.GetCallId(listed) != 0) {
      ShowQuickDialRow(listed);
      return;
    }
    // Kept too when the entry is a dial's copy of it: its record holds what
    // was confirmed since the copy was made. It is dialled on the copy's number.
    if (entry.groups == kGroupLastDialed) {
      const int listed_id = m_partyList.GetDataId(listed);
      ShowQuickDialRow(listed);
      UseCopyNumber(entry, listed_id);
      return;
    }
    m_partyList.RemoveParty(m_partyList.GetDataId(listed));
  }

  if (entry.groups == kGroupLastDialed) {
    // A copy made by a dial: the party it was copied from comes back when it
    // belongs to a real group, dialled on the number the copy was dialled on.
    const int found = m_groupList.FindDuplicate(entry.name, entry.company, false, data_id);
    const GroupItem* source = found >= 0 ? &m_groupList.Item(found) : nullptr;
    if (source && !source->groups.empty() && source->groups != kGroupDialPad) {
      const GroupItem original = *source;
      if (m_partyList.AddParty(original.name, original.def, original.defext, original.company,
                               original.data_id, nullptr) < 0) {
        return;
      }
      EnsureDialPadGroup(original.data_id);
      if (!IsDialing()) m_partyList.SelectParty(m_partyList.FindByDataId(original.data_id));
      UseCopyNumber(entry, original.data_id);
      return;
    }
    entry.data_id = NextDataId();
    entry.groups = kGroupDialPad;
    m_groupList.AddParty(entry);
  }

  if (m_partyList.AddParty(entry.name, entry.def, entry.defext, entry.company, entry.data_id, nullptr) < 0)
    return;
  EnsureDialPadGroup(entry.data_id);
  if (IsDialing()) return;
  const int row = m_partyList.FindByDataId(entry.data_id);
  m_partyList.SelectParty(row);
  m_partyList.EnsureVisible(row, FALSE);
}
