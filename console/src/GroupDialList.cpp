// The record operations of the group dial list; loading and saving are in
// GroupDialListFile.cpp.
#include "console/GroupDialList.h"

#include <algorithm>
#include <limits>

#include "client/PartyStatus.h"
#include "client/Validation.h"
#include "console/CallListHost.h"
#include "console/PartyList.h"
#include "console/StoredText.h"
#include "win32/string_compare.h"

namespace kt::console {

using kt::client::kValid;

namespace {

// Splits the comma-separated `groups` into its names.
std::vector<std::string_view> SplitGroups(std::string_view groups) {
  std::vector<std::string_view> names;
  while (true) {
    const std::size_t comma = groups.find(',');
    names.push_back(groups.substr(0, comma));
    if (comma == std::string_view::npos) return names;
    groups.remove_prefix(comma + 1);
  }
}

}  // namespace

GroupDialList::GroupDialList(CallListHost& host, std::string data_folder, std::string install_folder)
    : host_(host), data_folder_(std::move(data_folder)), install_folder_(std::move(install_folder)) {}

void GroupDialList::AddParty(GroupItem&& values) {
  // A record the "Last Dialed" rule takes out is sorted away and saved with
  // the new one: one write of the file for both.
  const bool removed = values.groups == kGroupLastDialed && ApplyLastDialedRule(values);
  const bool exists = FindByDataId(values.data_id) >= 0;
  if (exists && !removed) return;
  bool save = removed;
  if (!exists) {
    const int data_id = values.data_id;
    const std::size_t row = InsertRecord(std::move(values));
    save = save || kt::client::ValidateText(rows_[row].groups) == kValid;
    if (host_.DataIdCounter() < data_id) host_.SetDataIdCounter(data_id);
  }
  sort_column_ = 0;
  if (!loading_) Resort();
  if (save) SaveItems();
}

bool GroupDialList::ApplyLastDialedRule(const GroupItem& values) {
  const int copy = FindLastDialed(values.name, values.company);
  if (copy >= 0) return RemoveRecord(GetItemDataId(copy));
  int lowest = 0;
  return CountLastDialed(lowest) >= kLastDialedCapacity && RemoveRecord(lowest);
}

std::size_t GroupDialList::InsertRecord(GroupItem&& item) {
  if (!loading_) item.Sanitize();  // the reader cleans what it reads
  if (loading_ || !in_name_order_) {
    // A load sorts once at its end; rows in another order are sorted after the add.
    in_name_order_ = rows_.empty() && !loading_;
    by_data_id_[item.data_id] = rows_.size();
    rows_.push_back(std::move(item));
    return rows_.size() - 1;
  }
  // Rows in name order take the record in its place: after the rows of the
  // same name and company, where the sort would put a row added last.
  const auto place = std::upper_bound(rows_.begin(), rows_.end(), 0, [&](int, const GroupItem& row) {
    if (const int c = kt::text::CompareText(item.name, row.name); c != 0) return c < 0;
    return kt::text::CompareText(item.company, row.company) < 0;
  });
  const std::size_t row = static_cast<std::size_t>(place - rows_.begin());
  rows_.insert(place, std::move(item));
  ReindexFrom(row);
  return row;
}

void GroupDialList::UpdateParty(const GroupItem& values) {
  const int row = FindByDataId(values.data_id);
  if (row < 0) return;
  GroupItem& item = rows_[static_cast<std::size_t>(row)];
  item = values;
  item.Sanitize();
  in_name_order_ = false;  // the name or company may have changed
  sort_column_ = 0;
  Resort();
  SaveWhenGroupsValid(values.groups);
}

int GroupDialList::EditParty(const GroupItem& given, bool put_on_call_list) {
  const int row = FindByDataId(given.data_id);
  if (row < 0) return row;
  // Adding to groups changes only the record's group list, never the order
  // of the rows: `row` stays the record's.
  GroupItem& item = rows_[static_cast<std::size_t>(row)];
  std::string groups = given.groups;
  AddToGroups(given.data_id, groups, item.groups);
  const auto keep = [](std::string& stored, const std::string& value) {
    if (!value.empty()) stored = value;
  };
  const auto keep_number = [](std::string& number, std::string& extension, const std::string& value,
                              const std::string& value_ext) {
    if (value.empty()) return;
    number = value;
    extension = value_ext;
  };
  keep_number(item.work1, item.work1ext, given.work1, given.work1ext);
  keep_number(item.work2, item.work2ext, given.work2, given.work2ext);
  keep(item.mobile, given.mobile);
  keep(item.home, given.home);
  keep_number(item.other, item.otherext, given.other, given.otherext);
  keep(item.email1, given.email1);
  keep(item.email2, given.email2);
  keep(item.email3, given.email3);
  keep(item.defeml, given.defeml);
  item.def = given.def;
  item.defext = given.defext;
  item.groups = groups;
  item.Sanitize();
  if (kt::client::ValidateText(groups) != kValid) return row;
  SaveItems();
  if (!put_on_call_list || party_list_ == nullptr) return row;

  const GroupItem record = item;
  const int on_list = party_list_->FindParty(given.name, given.company);
  if (on_list >= 0 && party_list_->GetDataId(on_list) == record.data_id) {
    // The same party: its row is rewritten in place, its status kept. Taking
    // it off the list first would end its "DialPad" membership and could
    // delete the very record being merged.
    party_list_->UpdateParty(given.name, record.def, record.defext, given.company, record.data_id);
  } else {
    kt::client::PartyStatus status = kt::client::kPartyOff;
    if (on_list >= 0) {
      status = party_list_->GetStatus(on_list);
      party_list_->RemoveParty(party_list_->GetDataId(on_list));
    }
    const int added =
        party_list_->AddParty(given.name, record.def, record.defext, given.company, record.data_id, nullptr);
    party_list_->SetStatus(added, kt::client::PartyStatusText(status));
  }
  host_.EnsureDialPadGroup(record.data_id);
  return party_list_->FindByDataId(record.data_id);
}

void GroupDialList::DeleteParty(int data_id) {
  if (!RemoveRecord(data_id)) return;
  sort_column_ = 0;
  if (!loading_) Resort();
  SaveItems();
}

bool GroupDialList::RemoveRecord(int data_id) {
  const int row = FindByDataId(data_id);
  if (row < 0) return false;
  rows_.erase(rows_.begin() + row);
  by_data_id_.erase(data_id);
  ReindexFrom(static_cast<std::size_t>(row));
  // The newest DataId is handed out again.
  if (data_id == host_.DataIdCounter()) host_.SetDataIdCounter(data_id - 1);
  return true;
}

void GroupDialList::Reindex() {
  by_data_id_.clear();
  ReindexFrom(0);
}

void GroupDialList::ReindexFrom(std::size_t first) {
  for (std::size_t i = first; i < rows_.size(); ++i) by_data_id_[rows_[i].data_id] = i;
}

int GroupDialList::FindByDataId(int data_id) const {
  const auto it = by_data_id_.find(data_id);
  return it == by_data_id_.end() ? -1 : static_cast<int>(it->second);
}

int GroupDialList::FreeDataId(int last, const std::set<int>& also_taken) const {
  if (last < std::numeric_limits<int>::max()) return last + 1;
  // The highest DataId is taken: the lowest free one, so that it still fits the file's field.
  int id = 1;
  while (FindByDataId(id) >= 0 || also_taken.contains(id)) ++id;
  return id;
}

int GroupDialList::GetItemDataId(int row) const {
  return row >= 0 && row < GetCount() ? Item(row).data_id : 0;
}

int GroupDialList::FindLastDialed(std::string_view name, std::string_view company) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const GroupItem& r = rows_[i];
    if (r.name == name && r.company == company && r.groups == kGroupLastDialed) return static_cast<int>(i);
  }
  return -1;
}

int GroupDialList::FindDuplicate(std::string_view name, std::string_view company, bool require_groups,
                                 int skip_data_id) {
  sort_column_ = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const GroupItem& r = rows_[i];
    if (r.name != name || r.company != company || r.data_id == skip_data_id) continue;
    if (r.groups == kGroupLastDialed || r.groups == kGroupDialPad) continue;
    if (require_groups && r.groups.empty()) continue;
    return static_cast<int>(i);
  }
  return -1;
}

int GroupDialList::GetName(int row, std::string& text) const {
  text.clear();
  if (row < 0 || row >= GetCount()) return 0;
  text = Item(row).name;
  if (TrimStoredName(text) == kValid) return 1;
  text.clear();
  return 0;
}

int GroupDialList::GetCompany(int row, std::string& text) const {
  text = row >= 0 && row < GetCount() && ValidateStoredText(Item(row).company) == kValid ? Item(row).company
                                                                                         : "";
  return text.empty() ? 0 : 1;
}

int GroupDialList::GetGroups(int row, std::string& text) const {
  text = row >= 0 && row < GetCount() && kt::client::ValidateText(Item(row).groups) == kValid
             ? Item(row).groups
             : "";
  return text.empty() ? 0 : 1;
}

int GroupDialList::GetNumberByIndex(int row, std::string& number, std::string& extension, int index) const {
  number.clear();
  extension.clear();
  if (row < 0 || row >= GetCount() || index < 0 || index > 5) return 0;
  const GroupItem& r = Item(row);
  if (index == kNumDefault) {
    number = r.def;
    extension = r.defext;
  } else {
    kt::client::NumberByIndex(NumbersOf(r), index, number, extension);
  }
  return 1;
}

int GroupDialList::GetEmail(int row, std::string& text, int index) const {
  text.clear();
  if (row < 0 || row >= GetCount()) return 0;
  const GroupItem& r = Item(row);
  text = index == 1 ? r.email1 : index == 2 ? r.email2 : index == 3 ? r.email3 : r.defeml;
  return text.empty() ? 0 : 1;
}

int GroupDialList::GetDefaultEmailIndex(int row) const {
  if (row < 0 || row >= GetCount()) return 0;
  const GroupItem& r = Item(row);
  if (r.defeml.empty()) return 0;
  if (r.defeml == r.email1) return 1;
  if (r.defeml == r.email2) return 2;
  if (r.defeml == r.email3) return 3;
  return 0;
}

int GroupDialList::GetDefaultType(int row) const {
  return row >= 0 && row < GetCount() ? DefaultType(Item(row)) : 0;
}

void GroupDialList::SetDefaultNumber(int row, std::string_view number, std::string_view extension) {
  if (row < 0 || row >= GetCount()) return;
  GroupItem& r = rows_[static_cast<std::size_t>(row)];
  r.def = number;
  r.defext = extension;
  r.Sanitize();
}

void GroupDialList::SetGroups(int data_id, std::string_view groups) {
  const int row = FindByDataId(data_id);
  if (row < 0) return;
  rows_[static_cast<std::size_t>(row)].groups = SanitizeValue(groups, kGroupsMax);
  SaveItems();
}

int GroupDialList::EditGroupList(int data_id, std::string& out, std::string_view name, int mode) const {
  const int row = FindByDataId(data_id);
  if (row < 0) return 0;
  out.clear();
  int count = 0;
  for (std::string_view group : SplitGroups(Item(row).groups)) {
    if (kt::client::ValidateText(group) != kValid) continue;
    if (mode == 0 && group == name) continue;
    if (!out.empty()) out += ',';
    out += group;
    ++count;
  }
  if (mode != 1 || IsGroupInList(name, out)) return count;
  if (!out.empty()) out += ',';
  out += name;
  return count + 1;
}

void GroupDialList::AddToGroups(int data_id, std::string& new_groups, std::string_view current) {
  std::string merged(current);
  const int row = FindByDataId(data_id);
  if (row >= 0) {
    const std::string wanted = new_groups.substr(0, kGroupsMax);
    for (std::string_view name : SplitGroups(wanted)) {
      if (name.empty() || name.size() > kGroupNameMax || IsGroupInList(name, merged)) continue;
      if (merged.size() + 1 + name.size() > kGroupsMax) break;  // the column is full
      std::string result;
      EditGroupList(data_id, result, name, 1);
      rows_[static_cast<std::size_t>(row)].groups = SanitizeValue(result, kGroupsMax);
      merged = rows_[static_cast<std::size_t>(row)].groups;
    }
  }
  new_groups = merged;
}

bool GroupDialList::IsInGroup(int data_id, std::string_view name) const {
  const int row = FindByDataId(data_id);
  return row >= 0 && kt::client::ValidateText(name) == kValid && IsGroupInList(name, Item(row).groups);
}

int GroupDialList::CountLastDialed(int& lowest_data_id) const {
  int count = 0;
  lowest_data_id = 0;
  for (const GroupItem& r : rows_) {
    if (!IsGroupInList(kGroupLastDialed, r.groups)) continue;
    if (count == 0 || r.data_id < lowest_data_id) lowest_data_id = r.data_id;
    ++count;
  }
  return count;
}

void GroupDialList::SortBy(int column, int direction) {
  sort_column_ = column;
  sort_direction_ = direction;
  SortOnce(column);
}

void GroupDialList::Resort() { SortOnce(sort_column_); }

void GroupDialList::SortOnce(int column) {
  // Rows kept in name order need no sort by name (an add puts its row in place).
  if (column == kColName && in_name_order_) return;
  // Keys made once (the order a person reads: case aside, "Émile" with the
  // E's), then the rows ordered by them; equal keys
  // keep their order (the row index breaks ties), so sorts build on each other.
  std::vector<std::string> first(rows_.size());
  std::vector<std::string> second(column == kColName ? rows_.size() : 0);
  for (std::size_t i = 0; i < rows_.size() && column != kColDataId; ++i) {
    first[i] = kt::text::SortKey(rows_[i].Column(column));
    // By Name, and among equal names by Company: what a sort by Company
    // followed by a sort by Name gives, in one pass.
    if (column == kColName) second[i] = kt::text::SortKey(rows_[i].company);
  }
  std::vector<std::size_t> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const bool ascending = sort_direction_ != 0;
  const auto before = [&](std::size_t a, std::size_t b) {
    if (column == kColDataId) {
      const int x = rows_[a].data_id;
      const int y = rows_[b].data_id;
      if (x != y) return ascending ? x < y : x > y;
      return a < b;
    }
    if (const int c = first[a].compare(first[b]); c != 0) return c < 0;
    if (column == kColName) {
      if (const int c = second[a].compare(second[b]); c != 0) return c < 0;
    }
    return a < b;
  };
  in_name_order_ = column == kColName;
  // A file this client wrote is in order already.
  if (std::is_sorted(order.begin(), order.end(), before)) return;
  std::sort(order.begin(), order.end(), before);
  std::vector<GroupItem> sorted;
  sorted.reserve(rows_.size());
  for (const std::size_t row : order) sorted.push_back(std::move(rows_[row]));
  rows_ = std::move(sorted);
  Reindex();
}

void GroupDialList::SaveWhenGroupsValid(std::string_view groups) {
  if (kt::client::ValidateText(groups) == kValid) SaveItems();
}

}  // namespace kt::console
