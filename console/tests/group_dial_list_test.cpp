// The group dial list as a store on disk: the "Last Dialed" rule, loading
// with its backups, and saves that never lose what the file holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "client/LogMessage.h"
#include "client/Validation.h"
#include "console/GroupDialList.h"
#include "console/GroupItemsFile.h"
#include "fake_call_list_host.h"
#include "kt_accented_texts.h"
#include "kt_fifo_guard.h"
#include "kt_test_root.h"
#include "win32/files.h"

namespace {

using namespace kt::console;
namespace fs = std::filesystem;

GroupItem Party(int id, const std::string& name, const std::string& groups) {
  GroupItem g;
  g.data_id = id;
  g.name = name;
  g.company = "Co";
  g.groups = groups;
  g.work1 = "2125550100";
  g.def = g.work1;
  return g;
}

class GroupDialListTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    fs::create_directories(data_);
    fs::create_directories(install_);
    host_.store = &store_;
  }
  std::string ReadData() const {
    std::ifstream in(data_ / kGroupItemsFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteData(const std::vector<GroupItem>& items, const fs::path& file) {
    std::ofstream(file, std::ios::binary) << WriteGroupItems(items);
  }
  std::vector<int> Ids(const GroupDialList& store) const {
    std::vector<int> ids;
    for (int r = 0; r < store.GetCount(); ++r) ids.push_back(store.GetItemDataId(r));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  static std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string ErrorLog() { return ReadFile(kt::client::DataFolder() / "ERROR.LOG"); }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  std::vector<std::string> Backups() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data_)) {
      const std::string name = e.path().filename().string();
      if (name.size() > 13 && name.ends_with(kGroupItemsBackupSuffix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path data_ = root_ / "data";
  fs::path install_ = root_ / "install";
  FakeCallListHost host_;
  GroupDialList store_{host_, data_.string(), install_.string()};
};

TEST_F(GroupDialListTest, LastDialedKeepsFifteenReplacingTheLowestDataIdOrTheSameParty) {
  store_.LoadItems();  // no file anywhere: an empty one
  for (int id = 1; id <= 15; ++id) store_.AddParty(Party(id, "P" + std::to_string(id), kGroupLastDialed));
  const int writes = host_.load_count_writes;
  store_.AddParty(Party(16, "P16", kGroupLastDialed));
  int lowest = 0;
  EXPECT_EQ(15, store_.CountLastDialed(lowest));
  EXPECT_EQ(2, lowest);
  EXPECT_LT(store_.FindByDataId(1), 0);
  // A copy of a party already there replaces that copy, not the oldest.
  store_.AddParty(Party(17, "P9", kGroupLastDialed));
  EXPECT_EQ(15, store_.CountLastDialed(lowest));
  EXPECT_EQ(2, lowest);
  EXPECT_LT(store_.FindByDataId(9), 0);
  EXPECT_EQ(17, host_.counter);
  // Each replacement writes the file once, the record taken out and the new one together.
  EXPECT_EQ(writes + 2, host_.load_count_writes);
  // A copy whose DataId is taken: the old copy still goes (and is saved), nothing is added.
  store_.AddParty(Party(3, "P10", kGroupLastDialed));
  EXPECT_EQ(14, store_.CountLastDialed(lowest));
  EXPECT_LT(store_.FindByDataId(10), 0);
  EXPECT_EQ("P3", store_.Item(store_.FindByDataId(3)).name);
  // Saved at once.
  GroupDialList again(host_, data_.string(), install_.string());
  again.LoadItems();
  EXPECT_EQ(Ids(store_), Ids(again));
}

TEST_F(GroupDialListTest, SeventeenLastDialedInTheFileLoadAsFifteen) {
  std::vector<GroupItem> items;
  for (int id = 1; id <= 17; ++id) items.push_back(Party(id, "P" + std::to_string(id), kGroupLastDialed));
  items.push_back(Party(40, "Keeper", "Sales"));
  WriteData(items, data_ / kGroupItemsFile);
  host_.load_count = 10;
  store_.LoadItems();
  EXPECT_TRUE(store_.IsLoaded());
  int lowest = 0;
  EXPECT_EQ(15, store_.CountLastDialed(lowest));
  EXPECT_EQ(3, lowest);
  EXPECT_GE(store_.FindByDataId(40), 0);
  EXPECT_EQ(40, host_.counter);
  EXPECT_EQ(18, host_.progress_steps);
  EXPECT_TRUE(host_.Called("ProgressRange 0-10/1"));
  EXPECT_TRUE(host_.Called("ProgressPos 10"));
  // Sorted by name, then company.
  std::string first;
  store_.GetName(0, first);
  EXPECT_EQ("Keeper", first);
}

// An add puts its row where a sort by name, then company (case aside) puts
// it: after the rows it equals, also after the list was sorted by another column.
TEST_F(GroupDialListTest, AnAddTakesItsPlaceInNameOrder) {
  store_.LoadItems();
  const std::vector<std::pair<std::string, std::string>> adds = {
      {"bob", "Co"},   {"Ann", "Zeta"}, {"ann", "Acme"}, {"Cy", ""},
      {"ANN", "acme"}, {"bob", "Co"},   {"Al", "B"}};
  std::vector<GroupItem> added;
  for (std::size_t i = 0; i < adds.size(); ++i) {
    if (i == 4) store_.SortBy(kColDataId, 0);
    GroupItem g = Party(static_cast<int>(i) + 1, adds[i].first, "Sales");
    g.company = adds[i].second;
    store_.AddParty(g);
    added.push_back(g);
    std::vector<GroupItem> want = added;
    std::stable_sort(want.begin(), want.end(), [](const GroupItem& a, const GroupItem& b) {
      using kt::client::LowerCased;
      return std::pair(LowerCased(a.name), LowerCased(a.company)) <
             std::pair(LowerCased(b.name), LowerCased(b.company));
    });
    ASSERT_EQ(static_cast<int>(want.size()), store_.GetCount());
    for (int row = 0; row < store_.GetCount(); ++row) {
      EXPECT_EQ(want[static_cast<std::size_t>(row)].data_id, store_.GetItemDataId(row)) << "after add " << i;
      EXPECT_EQ(row, store_.FindByDataId(store_.GetItemDataId(row)));
    }
  }
}

TEST_F(GroupDialListTest, RecordOperations) {
  store_.LoadItems();
  store_.AddParty(Party(5, "Pat", "Sales"));
  GroupItem other = Party(5, "Other", "Sales");
  store_.AddParty(other);  // an existing DataId: unchanged
  EXPECT_EQ(1, store_.GetCount());
  EXPECT_EQ("Pat", store_.Item(0).name);

  // Groups: add, remove, merge (never past the column, names of at most 63).
  std::string groups;
  EXPECT_EQ(2, store_.EditGroupList(5, groups, "DialPad", 1));
  EXPECT_EQ("Sales,DialPad", groups);
  store_.SetGroups(5, groups);
  EXPECT_EQ(1, store_.EditGroupList(5, groups, "DialPad", 0));
  EXPECT_EQ("Sales", groups);
  std::string wanted = "Sales,VIP," + std::string(64, 'x') + "," + std::string(600, 'y');
  store_.AddToGroups(5, wanted, store_.Item(0).groups);
  EXPECT_EQ("Sales,DialPad,VIP", wanted);
  EXPECT_TRUE(store_.IsInGroup(5, "VIP"));
  EXPECT_FALSE(store_.IsInGroup(5, "Vip"));

  // Numbers by index; the default number.
  std::string number, extension;
  EXPECT_EQ(1, store_.GetNumberByIndex(0, number, extension, kNumWork1));
  EXPECT_EQ("2125550100", number);
  EXPECT_EQ(0, store_.GetNumberByIndex(0, number, extension, 6));
  EXPECT_EQ(1, store_.GetDefaultType(0));
  store_.SetDefaultNumber(0, "3125550100", "9");
  EXPECT_EQ(0, store_.GetDefaultType(0));

  // Empty groups: not written, gone after a restart.
  store_.AddParty(Party(6, "Nobody", ""));
  store_.UpdateParty(Party(5, "Pat", "Sales"));  // saves
  GroupDialList again(host_, data_.string(), install_.string());
  again.LoadItems();
  EXPECT_EQ(std::vector<int>{5}, Ids(again));

  // Deleting the newest record hands its DataId out again.
  host_.counter = 6;
  store_.DeleteParty(6);
  EXPECT_EQ(5, host_.counter);
  store_.DeleteParty(5);
  EXPECT_EQ(4, host_.counter);
}

TEST_F(GroupDialListTest, EditPartyMergesAnImportIntoItsRecord) {
  store_.LoadItems();
  GroupItem stored = Party(8, "Pat", "Sales");
  stored.work2 = "2125550101";
  stored.work2ext = "22";
  stored.email1 = "pat@example.com";
  store_.AddParty(stored);
  GroupItem import;
  import.data_id = 8;
  import.name = "Pat";
  import.company = "Co";
  import.groups = "Customers";
  import.mobile = "2125550199";
  import.def = import.mobile;
  EXPECT_EQ(store_.FindByDataId(8), store_.EditParty(import, false));
  const GroupItem& merged = store_.Item(store_.FindByDataId(8));
  EXPECT_EQ("2125550100", merged.work1);
  EXPECT_EQ("22", merged.work2ext);
  EXPECT_EQ("2125550199", merged.mobile);
  EXPECT_EQ("2125550199", merged.def);
  EXPECT_EQ("pat@example.com", merged.email1);
  EXPECT_EQ("Sales,Customers", merged.groups);
  import.data_id = 99;
  EXPECT_LT(store_.EditParty(import, false), 0);
}

TEST_F(GroupDialListTest, TheEighthBackupDeletesTheOldestAndOneLoadDeletesOne) {
  for (const int present : {7, 10}) {
    SCOPED_TRACE(present);
    fs::remove_all(data_);
    fs::create_directories(data_);
    WriteData({Party(1, "Pat", "Sales")}, data_ / kGroupItemsFile);
    const auto now = fs::last_write_time(data_ / kGroupItemsFile);
    for (int i = 0; i < present; ++i) {
      const fs::path backup = data_ / ("0101" + std::to_string(10 + i) + "_000000.grpitems.dat");
      std::ofstream(backup) << "old";
      fs::last_write_time(backup, now - std::chrono::hours(100 - i));
    }
    GroupDialList store(host_, data_.string(), install_.string());
    store.LoadItems();
    const std::vector<std::string> backups = Backups();
    EXPECT_EQ(static_cast<std::size_t>(present == 7 ? 7 : 10), backups.size());
    EXPECT_EQ(std::find(backups.begin(), backups.end(), "010110_000000.grpitems.dat"), backups.end());
    EXPECT_EQ(1, store.GetCount());
  }
}

TEST_F(GroupDialListTest, NoFileMakesAnEmptyOneAndTheInstallFileIsCopied) {
  WriteData({Party(3, "Installed", "Sales")}, install_ / kGroupItemsFile);
  store_.LoadItems();
  EXPECT_EQ(std::vector<int>{3}, Ids(store_));
  EXPECT_TRUE(fs::exists(data_ / kGroupItemsFile));
  EXPECT_EQ(1u, Backups().size());
}

TEST_F(GroupDialListTest, ASaveBeforeTheLoadLosesNothingOnDisk) {
  WriteData({Party(1, "One", "Sales"), Party(2, "Two", "Sales,DialPad")}, data_ / kGroupItemsFile);
  const std::string before = ReadData();
  // A request in the first second: a record with a DataId the file uses.
  host_.counter = 0;
  store_.AddParty(Party(1, "Early", "DialPad"));
  EXPECT_FALSE(store_.IsLoaded());
  EXPECT_EQ(before, ReadData());
  store_.LoadItems();
  EXPECT_EQ(3, store_.GetCount());
  const int early = store_.FindByDataId(3);
  ASSERT_GE(early, 0);
  EXPECT_EQ("Early", store_.Item(early).name);
  EXPECT_EQ(3, host_.counter);
  GroupDialList again(host_, data_.string(), install_.string());
  again.LoadItems();
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Ids(again));
}

TEST_F(GroupDialListTest, ALaterLoadStartsFromTheFileAlone) {
  WriteData({Party(1, "One", "Sales"), Party(2, "Two", "Sales")}, data_ / kGroupItemsFile);
  store_.LoadItems();
  store_.AddParty(Party(3, "Three", "Sales"));
  store_.LoadItems();
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Ids(store_));
}

TEST_F(GroupDialListTest, AnAsideCopyIsRestoredOrDropped) {
  WriteData({Party(1, "Aside", "Sales")}, data_ / kGroupItemsAside);
  store_.LoadItems();
  EXPECT_EQ(std::vector<int>{1}, Ids(store_));
  EXPECT_FALSE(fs::exists(data_ / kGroupItemsAside));

  WriteData({Party(2, "Stale", "Sales")}, data_ / kGroupItemsAside);
  GroupDialList again(host_, data_.string(), install_.string());
  again.LoadItems();
  EXPECT_EQ(std::vector<int>{1}, Ids(again));
  EXPECT_FALSE(fs::exists(data_ / kGroupItemsAside));
}

TEST_F(GroupDialListTest, AFailedWriteKeepsThePreviousFile) {
  store_.LoadItems();
  for (int id = 1; id < 40; ++id) store_.AddParty(Party(id, "P" + std::to_string(id), "Sales"));
  const std::string before = ReadData();
  // Writes beyond 1 KiB fail (as on a full disk), root or not.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  store_.UpdateParty(Party(1, "Renamed", "Sales"));
  const bool saved = store_.SaveItems();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  EXPECT_EQ(before, ReadData());
  EXPECT_EQ("Renamed", store_.Item(store_.FindByDataId(1)).name);  // the store in memory keeps the change
  EXPECT_TRUE(store_.SaveItems());
  EXPECT_NE(std::string::npos, ReadData().find("NAME=Renamed"));
}

// A record whose DataId an earlier record of the file has is kept under a
// new DataId, said in the log, and written so at once.
// A file whose texts are in UTF-8 or in Windows-1252 (as a program writing in
// the Western ANSI page leaves it): every record is loaded with its texts in
// UTF-8, sorted by letter as a person reads them, written back in UTF-8 by
// the next save and read back whole by the next start. What is still refused
// is named in the error log with its line, and the file as read stays among
// the backups.
TEST_F(GroupDialListTest, AccentedTextsInUtf8OrWindows1252SurviveASaveAndTheNextStart) {
  std::string file;
  int id = 0;
  for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
    for (const std::string* stored : {&t.utf8, &t.cp1252}) {
      if (stored->empty()) continue;
      const std::string n = std::to_string(++id);
      file += "ID=" + n + "\r\nCAT=Sales\r\nNAME=" + *stored + " " + n + "\r\nCOMPANY=" + *stored +
              "\r\nWORK1=2125550100\r\nDEF=1\r\nEMAIL1=" + *stored + "@example.com\r\n";
    }
  }
  for (const std::string& name : {std::string("Rick"), std::string("eve"), std::string("Ann")}) {
    file += "ID=" + std::to_string(++id) + "\r\nCAT=Sales\r\nNAME=" + name + "\r\nWORK1=2125550100\r\n";
  }
  file += "ID=99\r\nCAT=Sales\r\nNAME=Bad\x81\r\nWORK1=2125550100\r\n";
  const std::size_t lines = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));
  std::ofstream(data_ / kGroupItemsFile, std::ios::binary) << file;

  store_.LoadItems();
  std::vector<std::string> read;
  for (int row = 0; row < store_.GetCount(); ++row) {
    const GroupItem& item = store_.Item(row);
    read.push_back(item.name);
    if (item.company.empty()) continue;
    EXPECT_EQ(item.name.substr(0, item.name.rfind(' ')), item.company);
    EXPECT_EQ(item.company + "@example.com", item.email1);
  }
  // In the order a person reads: "Émile" with the E's, after "eve" and before "Rick".
  const std::vector<std::string> sorted = {
      "\xC3\x85ngstr\xC3\xB6m 11",
      "\xC3\x85ngstr\xC3\xB6m 12",
      "Ann",
      "Caf\xC3\xA9 Demo 7",
      "Caf\xC3\xA9 Demo 8",
      "\xC3\x89mile Zola 3",
      "\xC3\x89mile Zola 4",
      "eve",
      "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z 1",
      "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z 2",
      "Rick",
      "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale 5",
      "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale 6",
      "Zo\xC3\xAB \xC3\x86r\xC3\xB8 \xC5\x92uvre \xE2\x82\xAC 10",
      "Zo\xC3\xAB \xC3\x86r\xC3\xB8 \xC5\x92uvre \xE2\x82\xAC 9",
      "\xE9\x99\x88\xE5\xA4\xA7\xE6\x96\x87 13",
  };
  EXPECT_EQ(sorted, read);
  EXPECT_NE(std::string::npos, ErrorLog().find((data_ / kGroupItemsFile).string() + " line " +
                                               std::to_string(lines - 1) + ": NAME is refused"))
      << ErrorLog();
  EXPECT_NE(std::string::npos, ErrorLog().find(" line " + std::to_string(lines - 3) +
                                               ": the record is left out: it has no usable NAME or COMPANY"))
      << ErrorLog();
  ASSERT_EQ(1u, Backups().size());
  EXPECT_EQ(file, ReadFile(data_ / Backups()[0]));

  // The save writes every text in UTF-8; the next start reads them back whole.
  ASSERT_TRUE(store_.SaveItems());
  const std::string saved = ReadData();
  for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
    EXPECT_EQ(t.cp1252.empty() ? 3u : 6u, Count(saved, t.utf8)) << t.utf8;
    if (!t.cp1252.empty()) {
      EXPECT_EQ(std::string::npos, saved.find(t.cp1252)) << t.utf8;
    }
  }
  GroupDialList again(host_, data_.string(), install_.string());
  again.LoadItems();
  std::vector<std::string> read_again;
  for (int row = 0; row < again.GetCount(); ++row) read_again.push_back(again.Item(row).name);
  EXPECT_EQ(sorted, read_again);
}

// A damaged file does not flood the log: the first refusals are named with
// their lines, then how many more there were; the good records still load.
TEST_F(GroupDialListTest, ManyRefusalsNameTheFirstAndCountTheRest) {
  std::string file;
  for (int id = 1; id <= 30; ++id)
    file += "ID=" + std::to_string(id) + "\r\nNAME=\x01\r\nWORK1=2125550100\r\n";
  file += "ID=31\r\nCAT=Sales\r\nNAME=Ann\r\nWORK1=2125550100\r\n";
  std::ofstream(data_ / kGroupItemsFile, std::ios::binary) << file;
  store_.LoadItems();
  EXPECT_EQ(1, store_.GetCount());
  const std::string errors = ErrorLog();
  EXPECT_EQ(20u, Count(errors, (data_ / kGroupItemsFile).string() + " line "));
  EXPECT_NE(std::string::npos, errors.find(": 40 more values or records left out (LoadItems())")) << errors;
}

TEST_F(GroupDialListTest, ARepeatedDataIdGetsANewOneAndSurvivesTheSave) {
  WriteData({Party(5, "First", "Sales"), Party(5, "Second", "Sales"), Party(7, "Third", "Sales,DialPad"),
             Party(7, "Fourth", "DialPad")},
            data_ / kGroupItemsFile);
  store_.LoadItems();
  EXPECT_EQ((std::vector<int>{5, 7, 8, 9}), Ids(store_));
  EXPECT_EQ("Second", store_.Item(store_.FindByDataId(8)).name);
  EXPECT_EQ("Fourth", store_.Item(store_.FindByDataId(9)).name);
  EXPECT_EQ(9, host_.counter);
  const std::string log = ReadFile(kt::client::DataFolder() / "KQV.LOG");
  EXPECT_NE(std::string::npos,
            log.find("DataId 5 of Second is taken by an earlier record of the file; it becomes 8"));
  // Saved once after the load: a fresh store reads the four back as they are.
  GroupDialList again(host_, data_.string(), install_.string());
  again.LoadItems();
  EXPECT_EQ((std::vector<int>{5, 7, 8, 9}), Ids(again));
  EXPECT_EQ("Second", again.Item(again.FindByDataId(8)).name);
}

// Past the largest DataId an int holds, a new one is the lowest free positive
// DataId: one above it would not fit the file's field, and the record would be
// lost at the next load.
TEST_F(GroupDialListTest, ARepeatedHighestDataIdTakesTheLowestFreeOne) {
  constexpr int kHighest = std::numeric_limits<int>::max();
  WriteData({Party(1, "One", "Sales"), Party(kHighest, "Max", "Sales"), Party(kHighest, "Again", "Sales"),
             Party(kHighest, "Third", "Sales")},
            data_ / kGroupItemsFile);
  store_.LoadItems();
  EXPECT_EQ((std::vector<int>{1, 2, 3, kHighest}), Ids(store_));
  EXPECT_EQ("Again", store_.Item(store_.FindByDataId(2)).name);
  EXPECT_EQ(kHighest, host_.counter);
  EXPECT_EQ(4, store_.FreeDataId(host_.counter));  // what the next new party gets
  GroupDialList again(host_, data_.string(), install_.string());
  again.LoadItems();
  EXPECT_EQ((std::vector<int>{1, 2, 3, kHighest}), Ids(again));
  EXPECT_EQ("Third", again.Item(again.FindByDataId(3)).name);
}

// A folder, a FIFO, a device or an over-large file in the place of
// "grpitems.dat" is neither read nor copied to a backup, is named in
// ERROR.LOG, and is never replaced: the list starts empty and its saves wait.
TEST_F(GroupDialListTest, ASpecialOrHugeFileIsRefusedSaidAndNeverReplaced) {
  const fs::path file = data_ / kGroupItemsFile;
  for (const std::string what : {"folder", "fifo", "device", "huge"}) {
    SCOPED_TRACE(what);
    fs::remove(kt::client::DataFolder() / "ERROR.LOG");
    if (what == "folder") {
      fs::create_directory(file);
    } else if (what == "fifo") {
      ASSERT_TRUE(KtMakeFifo(file));
    } else if (what == "device") {
      fs::create_symlink("/dev/null", file);  // a device (one that ends: a faulty reader must not run away)
    } else {
      WriteData({Party(1, "One", "Sales")}, file);
      ASSERT_EQ(0, truncate(file.c_str(), static_cast<off_t>(kt::files::kDataFileMax) + 1));
    }
    const auto kind = fs::symlink_status(file).type();
    GroupDialList store(host_, data_.string(), install_.string());
    EXPECT_FALSE(KtBlocksOnFifo(file, [&] { store.LoadItems(); }));
    EXPECT_EQ(0, store.GetCount());
    EXPECT_FALSE(store.IsLoaded());
    EXPECT_TRUE(Backups().empty());
    EXPECT_EQ(1u, Count(ErrorLog(), "@E " + file.string() + " is "));
    store.AddParty(Party(2, "Two", "Sales"));
    EXPECT_FALSE(store.SaveItems());
    EXPECT_EQ(kind, fs::symlink_status(file).type());
    fs::remove_all(file);
  }
}

}  // namespace
