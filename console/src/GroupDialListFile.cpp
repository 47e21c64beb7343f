// Loading and saving the group dial list: "grpitems.dat", its backups and the
// copy an interrupted save of an earlier version left aside.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "client/AsideCopy.h"
#include "client/LogMessage.h"
#include "console/CallListHost.h"
#include "console/GroupDialList.h"
#include "console/GroupItemsFile.h"
#include "console/PartyList.h"
#include "win32/clock.h"
#include "win32/files.h"

namespace kt::console {
namespace {

bool Exists(const std::string& path) { return PathFileExists(path.c_str()) != FALSE; }

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(kt::files::NativePath(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  text.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  return static_cast<bool>(in.read(text.data(), static_cast<std::streamsize>(text.size())));
}

// The last-write time of a found file, for ordering.
unsigned long long WriteTime(const WIN32_FIND_DATA& found) {
  return (static_cast<unsigned long long>(found.ftLastWriteTime.dwHighDateTime) << 32) |
         found.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

std::string GroupDialList::DataPath(const char* name) const {
  return kt::files::JoinPath(data_folder_, name);
}

bool GroupDialList::FileExists() const {
  return Exists(DataPath(kGroupItemsFile)) || Exists(DataPath(kGroupItemsAside)) ||
         Exists(kt::files::JoinPath(install_folder_, kGroupItemsFile));
}

bool GroupDialList::SaveItems() {
  if (loading_) return false;
  if (!loaded_ && FileExists()) {
    // The file on disk holds records this store has not read yet: the save
    // waits for the load, which keeps both.
    if (!save_held_) LogMessage("Save of %s held until it is loaded (SaveItems())", kGroupItemsFile);
    save_held_ = true;
    return false;
  }
  const int rows = GetCount();
  LogMessage("numitems=%d", rows);
  const std::string file = DataPath(kGroupItemsFile);
  if (!kt::files::WriteWholeFile(file, WriteGroupItems(rows_), 0600)) {
    LogMessage("@E Cannot write %s (error %lu); the previous file stays (SaveItems())", kGroupItemsFile,
               static_cast<unsigned long>(GetLastError()));
    return false;
  }
  if (rows > 0) host_.SaveLoadCount(rows);
  SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
  loaded_ = true;
  return true;
}

void GroupDialList::LoadItems() {
  // Records made before the first load are kept beside the file's; a later
  // load starts from the file alone (everything was saved meanwhile).
  const bool first = !loaded_;
  loading_ = true;
  loaded_ = false;
  const std::string file = DataPath(kGroupItemsFile);
  if (kt::client::RecoverAsideCopy(file, DataPath(kGroupItemsAside))) {
    LogMessage("Restored %s from %s (LoadItems())", kGroupItemsFile, kGroupItemsAside);
  }
  bool found = Exists(file);
  const std::string installed = kt::files::JoinPath(install_folder_, kGroupItemsFile);
  if (!found && Exists(installed)) found = CopyFile(installed.c_str(), file.c_str(), TRUE) || Exists(file);
  if (!found && !Exists(installed)) {
    LogMessage("Creating %s", file.c_str());
    if (kt::files::WriteWholeFile(file, "", 0600)) LogMessage("%s created", file.c_str());
  }
  const std::string backup = DataPath((MakeStampId(kt::clock::Time()) + kGroupItemsBackupSuffix).c_str());
  if (Exists(file)) CopyFile(file.c_str(), backup.c_str(), FALSE);
  bool read = true;
  if (found) {
    RotateBackups();
    if (!first) rows_.clear();
    read = LoadFile(file);
  } else {
    LogMessage("WARNING: No data archives exist!");
  }
  Resort();
  if (party_list_) party_list_->Resort();
  loading_ = false;
  // A file that could not be read is not replaced: saves stay held.
  loaded_ = read;
  if (!read) return;
  if (save_held_) {
    save_held_ = false;
    SaveItems();
  }
}

void GroupDialList::RotateBackups() {
  WIN32_FIND_DATA data{};
  const std::string pattern = DataPath((std::string("*") + kGroupItemsBackupSuffix).c_str());
  int count = 0;
  std::string oldest;
  unsigned long long oldest_time = 0;
  HANDLE find = FindFirstFile(pattern.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      LogMessage("Found %s", data.cFileName);
      if (count == 0 || WriteTime(data) < oldest_time) {
        oldest = data.cFileName;
        oldest_time = WriteTime(data);
      }
      ++count;
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  LogMessage("No more archives found");
  LogMessage("Found %d data archives", count);
  if (count > 7) {
    LogMessage("Deleting %s", oldest.c_str());
    DeleteFile(DataPath(oldest.c_str()).c_str());
  }
}

bool GroupDialList::LoadFile(const std::string& file) {
  std::string text;
  if (!ReadWholeFile(file, text)) {
    LogMessage("@E Cannot read %s; it is kept as it is and not written (LoadItems())", file.c_str());
    return false;
  }

  std::vector<GroupItem> early = std::move(rows_);
  rows_.clear();
  by_data_id_.clear();
  if (!early.empty()) {
    std::set<int> used;
    ReadGroupItems(text, [&used](GroupItem& record) { used.insert(record.data_id); });
    RenumberEarlyRecords(early, used);
  }
  rows_.reserve(text.size() / 128 + early.size());  // a record takes 128 bytes or more
  by_data_id_.reserve(rows_.capacity());

  const int range = std::max(host_.LoadCount(), 1);
  host_.SetProgressRange(0, range, 1);
  int count = 0;
  ReadGroupItems(text, [&](GroupItem& record) {
    const int data_id = record.data_id;
    AddParty(std::move(record));
    const int row = FindByDataId(data_id);
    if (party_list_ && row >= 0 && IsInGroup(data_id, kGroupDialPad)) {
      const GroupItem& item = Item(row);
      party_list_->AddParty(item.name, item.def, item.defext, item.company, data_id, nullptr);
    }
    host_.StepProgress();
    if (++count >= range) {
      host_.SetProgressPos(1);
      count = 1;
    }
  });
  host_.SetProgressPos(range);
  // Records made before the load come after the file's, so that a "Last
  // Dialed" copy made meanwhile counts as the newest.
  for (GroupItem& item : early) AddParty(std::move(item));
  if (!early.empty()) save_held_ = true;
  return true;
}

void GroupDialList::RenumberEarlyRecords(std::vector<GroupItem>& early, const std::set<int>& used) {
  int next = std::max(host_.DataIdCounter(), used.empty() ? 0 : *used.rbegin());
  for (const GroupItem& item : early) next = std::max(next, item.data_id);
  for (GroupItem& item : early) {
    if (!used.contains(item.data_id)) continue;
    LogMessage("DataId %d of a record made before the load is in use; it becomes %d (LoadItems())",
               item.data_id, next + 1);
    if (party_list_) party_list_->ChangeDataId(item.data_id, next + 1);
    item.data_id = ++next;
  }
}

}  // namespace kt::console
