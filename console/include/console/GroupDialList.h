// GroupDialList: the group dial list, the client's own contact directory. A
// table of GroupItem records in rows, kept in "grpitems.dat" in the per-user
// data folder (format: GroupItemsFile.h). Every party of the call list has a
// record here with the same DataId.
//
// Two groups carry rules: "DialPad" members are put on the call list when the
// store loads; "Last Dialed" holds at most 15 records, the lowest DataId
// replaced first.
//
// Persistence: after the load every change of a record is saved at once,
// except inside a change of many records in one go (an import of many
// contacts: Saves()), which is written once, at its end. A
// save writes the whole file beside the old one and renames it over it, so
// the previous contents stay until the new file is complete. A save asked for
// before the load, while a file exists, is held: the load then keeps the
// records already made (renumbering one whose DataId the file uses) and saves
// once. Each load first copies the file to "<MMDDYY_hhmmss>.grpitems.dat" and
// deletes the oldest such backup when there are more than seven.
//
// User-interface thread only; no lock.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/DeferredWork.h"
#include "console/GroupItem.h"

class CPartyList;

namespace kt::console {

class CallListHost;

class GroupDialList {
 public:
  GroupDialList(CallListHost& host, std::string data_folder, std::string install_folder);

  // The call list that "DialPad" members join; may stay null.
  void SetPartyList(CPartyList* list) { party_list_ = list; }

  // Records. Values are cut to their columns; a line break in one becomes a space.
  void AddParty(const GroupItem& values) { AddParty(GroupItem(values)); }
  void AddParty(GroupItem&& values);
  void UpdateParty(const GroupItem& values);
  // Merges an imported contact into the record of `values.data_id` (empty
  // values keep the stored ones; groups are added). With `put_on_call_list`
  // the party is put on the call list; answers that row, else the store's
  // row, or -1 when there is no such record.
  int EditParty(const GroupItem& values, bool put_on_call_list);
  void DeleteParty(int data_id);
  int FindByDataId(int data_id) const;
  // A DataId for a new record: the one after `last` when that fits an int,
  // else the lowest positive one that no record has and `also_taken` lacks.
  int FreeDataId(int last, const std::set<int>& also_taken = {}) const;
  int GetItemDataId(int row) const;
  int FindLastDialed(std::string_view name, std::string_view company) const;
  int FindDuplicate(std::string_view name, std::string_view company, bool require_groups, int skip_data_id);
  int GetCount() const { return static_cast<int>(rows_.size()); }
  // The record of `row` (which must exist).
  const GroupItem& Item(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

  // Reading a record: 1, or 0 with an empty text.
  int GetName(int row, std::string& text) const;
  int GetCompany(int row, std::string& text) const;
  int GetGroups(int row, std::string& text) const;
  // The number and extension of index 0-5 (no extension for 3 and 4): 1, else 0.
  int GetNumberByIndex(int row, std::string& number, std::string& extension, int index) const;
  // 1-3 the addresses, any other index the default one: 1 when not empty.
  int GetEmail(int row, std::string& text, int index) const;
  // 1-3 for the address equal to the default one, 0 for none.
  int GetDefaultEmailIndex(int row) const;
  int GetDefaultType(int row) const;

  // Changing a record.
  void SetDefaultNumber(int row, std::string_view number, std::string_view extension);  // no save
  void SetGroups(int data_id, std::string_view groups);
  // The record's groups with `name` added (mode 1) or removed (mode 0), into
  // `out`; answers the number of names in it (0 without a record).
  int EditGroupList(int data_id, std::string& out, std::string_view name, int mode) const;
  // Adds each name of `new_groups` that `current` lacks; `new_groups` becomes the merged list.
  void AddToGroups(int data_id, std::string& new_groups, std::string_view current);
  bool IsInGroup(int data_id, std::string_view name) const;
  // The records in "Last Dialed" and the lowest DataId among them (0 for none).
  int CountLastDialed(int& lowest_data_id) const;

  // Sorting: column 0 sorts by Name, then Company; column 9 by DataId
  // (ascending when `direction` is not 0); any other column by its text.
  void SortBy(int column, int direction);
  void Resort();

  // Persistence.
  bool FileExists() const;
  bool SaveItems();
  // Saves held while a change of many records in one go (an import) is made:
  // the file is written once, at its end (DeferredWork).
  DeferredWork& Saves() { return saves_; }
  void LoadItems();
  bool IsLoading() const { return loading_; }
  bool IsLoaded() const { return loaded_; }

 private:
  // Answers the record's row.
  std::size_t InsertRecord(GroupItem&& item);
  // Takes out the record of `data_id` (the DataId counter follows), without
  // sort or save; false when there is none.
  bool RemoveRecord(int data_id);
  // True when the rule took out a record.
  bool ApplyLastDialedRule(const GroupItem& values);
  void SortOnce(int column);
  void Reindex();
  void ReindexFrom(std::size_t first);
  void SaveWhenGroupsValid(std::string_view groups);
  // False when the file cannot be read.
  bool LoadFile(const std::string& file);
  void RotateBackups();
  // Gives each record made before the load whose DataId the file uses a new
  // DataId (its call-list row too), so that both are kept.
  void RenumberEarlyRecords(std::vector<GroupItem>& early, const std::set<int>& used);
  std::string DataPath(const char* name) const;

  CallListHost& host_;
  CPartyList* party_list_ = nullptr;
  std::string data_folder_;
  std::string install_folder_;
  std::vector<GroupItem> rows_;
  std::unordered_map<int, std::size_t> by_data_id_;  // DataId -> row
  int sort_column_ = 0;
  bool in_name_order_ = true;  // the rows are in the order of a sort by name
  int sort_direction_ = 0;
  bool loading_ = false;
  bool loaded_ = false;
  bool save_held_ = false;  // a save was asked for before the load
  DeferredWork saves_{[this] { SaveItems(); }};
};

}  // namespace kt::console
