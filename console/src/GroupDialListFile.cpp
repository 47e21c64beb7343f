// Loading and saving the group dial list: "grpitems.dat", its backups and the
// copy an interrupted save of an earlier version left aside.
#include <algorithm>
#include <set>
#include <string_view>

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

// Names what lies at `file` in ERROR.LOG when it is no regular file within
// the bound; true when it may be read.
bool Readable(const std::string& file, kt::files::DataFileState state) {
  if (state == kt::files::DataFileState::kRegular) return true;
  LogMessage("@E %s %s; the group dial list starts without it, and it is not replaced (LoadItems())",
             file.c_str(), kt::files::DataFileProblem(state, kt::files::kDataFileMax).c_str());
  return false;
}

// The records of a file as the client writes it: one "ID=" line each.
std::size_t CountRecords(std::string_view text) {
  std::size_t count = text.starts_with("ID=") ? 1 : 0;
  for (std::size_t at = text.find("\nID="); at != std::string_view::npos; at = text.find("\nID=", at + 4))
    ++count;
  return count;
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
  if (saves_.Defer()) return false;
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
  // A folder, FIFO, device or over-large file in the file's place is neither
  // copied nor read, and saves stay held so that it is never replaced.
  const bool usable = !found || Readable(file, kt::files::ProbeDataFile(file, kt::files::kDataFileMax));
  const std::string backup = DataPath((MakeStampId(kt::clock::Time()) + kGroupItemsBackupSuffix).c_str());
  if (usable && Exists(file)) CopyFile(file.c_str(), backup.c_str(), FALSE);
  bool read = usable;
  if (found && !first) {
    rows_.clear();
    by_data_id_.clear();
  }
  if (found && usable) {
    RotateBackups();
    read = LoadFile(file);
  } else if (!found) {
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
  const kt::files::DataFileState state = kt::files::ReadDataFile(file, kt::files::kDataFileMax, text);
  if (state == kt::files::DataFileState::kUnreadable) {
    LogMessage("@E Cannot read %s; it is kept as it is and not written (LoadItems())", file.c_str());
    return false;
  }
  if (!Readable(file, state)) return false;

  std::vector<GroupItem> early = std::move(rows_);
  rows_.clear();
  by_data_id_.clear();
  if (!early.empty()) {
    std::set<int> used;
    ReadGroupItems(text, [&used](GroupItem& record) { used.insert(record.data_id); });
    RenumberEarlyRecords(early, used);
  }
  // Room beyond the file's records: the adds that follow (a dial link each)
  // then go into place without moving the whole table to new memory.
  const std::size_t records = CountRecords(text) + early.size();
  rows_.reserve(records + records / 8 + 16);
  by_data_id_.reserve(records + records / 8 + 16);

  const int range = std::max(host_.LoadCount(), 1);
  host_.SetProgressRange(0, range, 1);
  int count = 0;
  const auto take = [&](GroupItem&& record) {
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
  };
  // What the reader leaves out is named with its line (the first ones: a
  // damaged file does not flood the log; the count of the rest follows); the
  // file as read stays among the backups.
  constexpr std::size_t kRefusalsNamed = 20;
  std::size_t refusals = 0;
  // A record whose DataId an earlier one of the file has is kept under a
  // new DataId, given once the file's highest is known.
  std::vector<GroupItem> repeated;
  ReadGroupItems(
      text,
      [&](GroupItem& record) {
        if (FindByDataId(record.data_id) >= 0) {
          repeated.push_back(std::move(record));
        } else {
          take(std::move(record));
        }
      },
      [&](std::size_t line, const std::string& what) {
        if (++refusals <= kRefusalsNamed)
          LogMessage("@E %s line %zu: %s (LoadItems())", file.c_str(), line, what.c_str());
      });
  if (refusals > kRefusalsNamed) {
    LogMessage("@E %s: %zu more values or records left out (LoadItems())", file.c_str(),
               refusals - kRefusalsNamed);
  }
  int last = host_.DataIdCounter();
  std::set<int> early_ids;
  for (const GroupItem& item : early) {
    last = std::max(last, item.data_id);
    early_ids.insert(item.data_id);
  }
  for (GroupItem& item : repeated) {
    const int data_id = FreeDataId(last, early_ids);
    LogMessage("DataId %d of %s is taken by an earlier record of the file; it becomes %d (LoadItems())",
               item.data_id, item.name.c_str(), data_id);
    item.data_id = data_id;
    last = std::max(last, data_id);
    take(std::move(item));
  }
  host_.SetProgressPos(range);
  // Records made before the load come after the file's, so that a "Last
  // Dialed" copy made meanwhile counts as the newest.
  for (GroupItem& item : early) AddParty(std::move(item));
  // The new DataIds go into the file at once.
  if (!early.empty() || !repeated.empty()) save_held_ = true;
  return true;
}

void GroupDialList::RenumberEarlyRecords(std::vector<GroupItem>& early, const std::set<int>& used) {
  int last = std::max(host_.DataIdCounter(), used.empty() ? 0 : *used.rbegin());
  std::set<int> taken = used;
  for (const GroupItem& item : early) {
    last = std::max(last, item.data_id);
    taken.insert(item.data_id);
  }
  for (GroupItem& item : early) {
    if (!used.contains(item.data_id)) continue;
    const int data_id = FreeDataId(last, taken);
    LogMessage("DataId %d of a record made before the load is in use; it becomes %d (LoadItems())",
               item.data_id, data_id);
    if (party_list_) party_list_->ChangeDataId(item.data_id, data_id);
    item.data_id = data_id;
    taken.insert(data_id);
    last = std::max(last, data_id);
  }
}

}  // namespace kt::console
