// The quick-dial list of the number-entry combo box: the "Last Dialed"
// entries, newest first, and an entry chosen from it put on the call list.
#include <string>

#include "client/StoredText.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "win32/list_controls.h"
#include "win32/utf8.h"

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
  if (kt::client::ValidateStoredText(company) == kt::client::kValid &&
      with_company.size() <= kQuickDialLabelMax) {
    return with_company;
  }
  return name + " (" + std::to_string(earlier + 1) + ") - " + number;
}

// The slot (1-5) of `party` that holds `number` with `extension` (Mobile and
// Home hold none); 0 when no slot does.
int SlotHolding(const GroupItem& party, const std::string& number, const std::string& extension) {
  const kt::client::ModeratorNumbers numbers = NumbersOf(party);
  for (int index = kNumWork1; index <= kNumOther; ++index) {
    std::string held;
    std::string held_extension;
    kt::client::NumberByIndex(numbers, index, held, held_extension);
    if (!held.empty() && held == number && held_extension == extension) return index;
  }
  return 0;
}

bool KeepsExtension(int index) { return index == kNumWork1 || index == kNumWork2 || index == kNumOther; }

// An empty slot (1-5) of `party` for the number `copy` was dialled on: the
// slot that held it in the copy when that one is empty, else the first empty
// one (only those that keep an extension for a number with one); 0 when
// every slot that could take it is in use.
int FreeSlotFor(const GroupItem& party, const GroupItem& copy) {
  if (copy.def.empty()) return 0;
  kt::client::ModeratorNumbers numbers = NumbersOf(party);
  const auto usable = [&](int index) {
    return index >= kNumWork1 && index <= kNumOther && kt::client::NumberOfType(numbers, index).empty() &&
           (copy.defext.empty() || KeepsExtension(index));
  };
  const kt::client::ModeratorNumbers copied = NumbersOf(copy);
  for (int index = kNumWork1; index <= kNumOther; ++index) {
    std::string held;
    std::string held_extension;
    kt::client::NumberByIndex(copied, index, held, held_extension);
    if (held == copy.def) {
      if (usable(index)) return index;
      break;
    }
  }
  for (int index = kNumWork1; index <= kNumOther; ++index) {
    if (usable(index)) return index;
  }
  return 0;
}

// Whether `party` can be dialled on the number `copy` was dialled on: its
// default already, one of its numbers, or a number an empty slot can take.
bool CanTakeCopyNumber(const GroupItem& party, const GroupItem& copy) {
  return (copy.def == party.def && copy.defext == party.defext) ||
         SlotHolding(party, copy.def, copy.defext) != 0 || FreeSlotFor(party, copy) != 0;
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
  GroupItem party = m_groupList.Item(record);
  if (copy.def == party.def && copy.defext == party.defext) return;
  int slot = SlotHolding(party, copy.def, copy.defext);
  if (slot == 0) {
    // An edit since the dial replaced that number: it goes into an empty slot.
    slot = FreeSlotFor(party, copy);
    if (slot == 0) return;
    kt::client::ModeratorNumbers numbers = NumbersOf(party);
    kt::client::NumberOfType(numbers, slot) = copy.def;
    if (std::string* extension = kt::client::ExtensionOfType(numbers, slot)) *extension = copy.defext;
    party.work1 = numbers.work1;
    party.work1ext = numbers.work1ext;
    party.work2 = numbers.work2;
    party.work2ext = numbers.work2ext;
    party.mobile = numbers.mobile;
    party.home = numbers.home;
    party.other = numbers.other;
    party.otherext = numbers.otherext;
    party.def = copy.def;
    party.defext = copy.defext;
    m_groupList.UpdateParty(party);
  }
  UsePartyNumber(slot, data_id);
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
    // was confirmed since the copy was made. It is dialled on the copy's
    // number, which it takes into an empty slot when an edit replaced it.
    const int listed_id = m_partyList.GetDataId(listed);
    const int listed_record = m_groupList.FindByDataId(listed_id);
    if (entry.groups == kGroupLastDialed && listed_record >= 0 &&
        CanTakeCopyNumber(m_groupList.Item(listed_record), entry)) {
      ShowQuickDialRow(listed);
      UseCopyNumber(entry, listed_id);
      return;
    }
    m_partyList.RemoveParty(listed_id);
  }

  if (entry.groups == kGroupLastDialed) {
    // A copy made by a dial: the party it was copied from comes back when it
    // belongs to a real group, dialled on the number the copy was dialled on.
    // A party with no slot left for that number stays off the list: the
    // copy is listed in its place, as when it has no source.
    const int found = m_groupList.FindDuplicate(entry.name, entry.company, false, data_id);
    const GroupItem* source = found >= 0 ? &m_groupList.Item(found) : nullptr;
    if (source && !source->groups.empty() && source->groups != kGroupDialPad &&
        CanTakeCopyNumber(*source, entry)) {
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
