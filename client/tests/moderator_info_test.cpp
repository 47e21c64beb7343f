// The moderator file: what each kind of "modinfo.cfg" gives, the save and
// read round trip, the copy from the install folder, an aside copy left by
// an interrupted save, the legacy "cbinfo.cfg", and the default number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "client/ModeratorInfo.h"
#include "kt_fifo_guard.h"
#include "registry_fixture.h"
#include "win32/files.h"

namespace {

using namespace kt::client;

// Each test gets two empty folders under the fixture's root. `data_` is where the file is read and
// saved, and `install_` is the folder the load falls back to. Creating both up front means every
// test starts with no file in place, rather than with no folder.
class ModeratorInfoTest : public RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    data_ = root_ / "data";
    install_ = root_ / "install";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(install_);
  }
  // Returns true whenever a file stands in either folder, even one whose contents are refused (see
  // the special-file test). It returns false only when there is none. On both paths `info` is left
  // holding defaults such as kNoName.
  bool Load(ModeratorInfo& info) { return LoadModeratorInfo(info, data_.string(), install_.string()); }

  std::filesystem::path data_, install_;
};

// In the table, "* Pat Moderator *" loses its asterisks and spaces, and "(212) 555-0100" becomes
// the digits 2125550100. DEF picks the default number (1 is WORK1, 3 is MOBILE). A record with no
// usable default falls back to kNoName and kNoNumber. A later invalid NAME line empties the name
// that an earlier line set.
TEST_F(ModeratorInfoTest, EachFileGivesItsModerator) {
  struct Case {
    const char* what;
    const char* file;
    const char *name, *company, *number, *extension;
  } cases[] = {
      {"complete", "NAME=* Pat Moderator *\nCOMPANY=Example Inc\nWORK1=(212) 555-0100\nWORK1EXT=12\nDEF=1\n",
       "Pat Moderator", "Example Inc", "2125550100", "12"},
      {"name but no valid number", "NAME=Pat\nWORK1=555\nDEF=1\n", kNoName, "", kNoNumber, ""},
      {"company stands in for a missing name", "COMPANY=Example Inc\nWORK1=2125550100\nDEF=1\n",
       "Example Inc", "Example Inc", "2125550100", ""},
      {"mobile as the default", "NAME=Pat\nWORK1=2125550100\nMOBILE=2125550199\nDEF=3\n", "Pat", "",
       "2125550199", ""},
      {"an invalid default picks the first number", "NAME=Pat\nWORK1=\nHOME=2125550144\nDEF=2\n", "Pat", "",
       "2125550144", ""},
      {"no default index", "NAME=Pat\nWORK1=2125550100\n", kNoName, "", kNoNumber, ""},
      {"an invalid line empties its field", "NAME=Pat\nNAME=\x01\nWORK1=2125550100\nDEF=1\n", "", "",
       "2125550100", ""},
      {"CRLF lines", "NAME=Pat\r\nWORK1=2125550100\r\nDEF=1\r\n", "Pat", "", "2125550100", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The trunc mode replaces the previous case's file whole. The temporary stream is flushed and
    // closed at the end of this statement, before Load reads the file.
    std::ofstream(data_ / "modinfo.cfg", std::ios::trunc) << c.file;
    ModeratorInfo info;
    // Load succeeds for every case here, even when the fields fall back to defaults, because a
    // file is present.
    ASSERT_TRUE(Load(info));
    EXPECT_STREQ(c.name, info.name);
    EXPECT_STREQ(c.company, info.company);
    EXPECT_STREQ(c.number, info.number);
    EXPECT_STREQ(c.extension, info.extension);
  }
}

TEST_F(ModeratorInfoTest, SaveAndLoadRoundTripWithTheOtherExtensionRule) {
  // The aggregate's order is work1, work1ext, work2, work2ext, mobile, home, other, otherext, as
  // the saved text below shows.
  const ModeratorNumbers numbers{"2125550100", "12",         "2125550101", "",
                                 "2125550199", "2125550144", "2125550155", "007"};
  ASSERT_TRUE(SaveModeratorInfo(data_.string(), "Pat Moderator", "Example Inc", numbers, 2));
  // Every key is written, empty ones included, in this fixed order. MOBILE and HOME have no
  // extension key.
  EXPECT_EQ(
      "NAME=Pat Moderator\nCOMPANY=Example Inc\nWORK1=2125550100\nWORK1EXT=12\nWORK2=2125550101\nWORK2EXT=\n"
      "MOBILE=2125550199\nHOME=2125550144\nOTHER=2125550155\nOTHEREXT=007\nDEF=2\n",
      ReadFile(data_ / "modinfo.cfg"));
  // Only the owner may read and write the saved file. Masking with perms::all drops every bit that
  // is not a permission.
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::status(data_ / "modinfo.cfg").permissions() & std::filesystem::perms::all);
  ModeratorInfo info;
  ASSERT_TRUE(Load(info));
  // DEF=2 makes WORK2 the default number.
  EXPECT_STREQ("2125550101", info.number);
  EXPECT_EQ(2, DefaultNumberType(info));
  // The default is WORK2, yet SessionNumber gives the OTHER number here, the one whose extension
  // is "007". The test pins that result.
  EXPECT_EQ("2125550155", SessionNumber(info));  // OTHEREXT "007"
  // NumbersOf rebuilds the numbers from the loaded record, so the HOME value survives the round
  // trip.
  EXPECT_EQ(numbers.home, NumbersOf(info).home);
}

TEST_F(ModeratorInfoTest, TheInstallFolderCopyAndAnAsideCopyAreTakenIn) {
  ModeratorInfo info;
  // With neither folder holding a file, the load fails but still leaves the defaults in place.
  EXPECT_FALSE(Load(info));
  EXPECT_STREQ(kNoName, info.name);

  std::ofstream(install_ / "modinfo.cfg") << "NAME=Installed\nWORK1=2125550100\nDEF=1\n";
  ASSERT_TRUE(Load(info));
  EXPECT_STREQ("Installed", info.name);
  // Taking the install folder's copy also writes it into the data folder.
  EXPECT_TRUE(std::filesystem::exists(data_ / "modinfo.cfg"));

  // An earlier version killed during its save left only the aside copy.
  std::filesystem::rename(data_ / "modinfo.cfg", data_ / "modinfo.tmp");
  std::filesystem::remove(install_ / "modinfo.cfg");
  // With the install copy gone, the leftover aside copy is the only source. It is loaded, and
  // afterwards no .tmp file remains.
  ASSERT_TRUE(Load(info));
  EXPECT_STREQ("Installed", info.name);
  EXPECT_FALSE(std::filesystem::exists(data_ / "modinfo.tmp"));
}

// A folder, a FIFO, a device or an over-large file in the file's place is
// refused at once and named in ERROR.LOG: the client starts on the defaults
// and never replaces it.
TEST_F(ModeratorInfoTest, ASpecialOrHugeFileIsRefusedSaidAndNeverReplaced) {
  namespace fs = std::filesystem;
  const fs::path file = data_ / "modinfo.cfg";
  // Builds the named kind of object at the file's path. The ASSERTs inside the lambda return only
  // from the lambda.
  const auto make = [&](const char* what) {
    if (std::string_view(what) == "folder") {
      fs::create_directory(file);
    } else if (std::string_view(what) == "fifo") {
      ASSERT_TRUE(KtMakeFifo(file));
    } else if (std::string_view(what) == "device") {
      fs::create_symlink("/dev/null", file);  // a device (one that ends: a faulty reader must not run away)
    } else {
      std::ofstream(file) << "NAME=Pat\nWORK1=2125550100\nDEF=1\n";
      // Grows the file to one byte past kDataFileMax, so the size check alone refuses it whatever
      // its text.
      ASSERT_EQ(0, truncate(file.c_str(), static_cast<off_t>(kt::files::kDataFileMax) + 1));
    }
  };
  for (const char* what : {"folder", "fifo", "device", "huge"}) {
    SCOPED_TRACE(what);
    // ERROR.LOG is cleared before each kind so that the counts below start from zero.
    fs::remove_all(kt::client::DataFolder() / "ERROR.LOG");
    make(what);
    // symlink_status does not follow the /dev/null link. That lets the check after the save see
    // that the link itself was left in place.
    const auto kind = fs::symlink_status(file).type();
    ModeratorInfo info;
    bool found = false;
    // The load must return without waiting on the path: a FIFO opened for reading would otherwise
    // wait for a writer.
    EXPECT_FALSE(KtBlocksOnFifo(file, [&] { found = Load(info); }));
    EXPECT_TRUE(found);
    EXPECT_STREQ(kNoName, info.name);
    EXPECT_STREQ(kNoNumber, info.number);
    // The refused load names the path in ERROR.LOG once. The refused save adds a second line, so
    // the count reaches 2.
    EXPECT_EQ(1u, Count(ErrorLog(), "@E " + file.string() + " is "));
    EXPECT_FALSE(SaveModeratorInfo(data_.string(), "Pat", "", ModeratorNumbers{.work1 = "2125550100"}, 1));
    EXPECT_EQ(kind, fs::symlink_status(file).type());
    EXPECT_EQ(2u, Count(ErrorLog(), "@E " + file.string() + " is "));
    // remove_all also removes the folder case before the next kind is made.
    fs::remove_all(file);
  }
  // The legacy file of the install folder likewise.
  ASSERT_TRUE(KtMakeFifo(install_ / "cbinfo.cfg"));
  ModeratorInfo info;
  bool present = true;
  EXPECT_FALSE(KtBlocksOnFifo(install_ / "cbinfo.cfg",
                              [&] { present = LoadLegacyCallbackInfo(info, install_.string()); }));
  EXPECT_FALSE(present);
  EXPECT_STREQ(kLegacyNoName, info.name);
}

// The legacy file holds name, number and extension separated by commas. A bad number gives
// kNoNumber. A name made only of a control character gives kLegacyNoName while the number is kept.
TEST_F(ModeratorInfoTest, TheLegacyCallBackFileGivesNameNumberAndExtension) {
  struct Case {
    const char* file;  // null: no file
    bool present;
    const char *name, *number, *extension;
  } cases[] = {
      {nullptr, false, kLegacyNoName, kNoNumber, ""},
      {"Pat,(212) 555-0100,42\n", true, "Pat", "2125550100", "42"},
      {"Pat,555,42x\n", true, "Pat", kNoNumber, ""},
      {"\x01,2125550100\n", true, kLegacyNoName, "2125550100", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    // The file is removed first so that the no-file case does not read the previous case's file.
    std::filesystem::remove(install_ / "cbinfo.cfg");
    if (c.file) std::ofstream(install_ / "cbinfo.cfg") << c.file;
    ModeratorInfo info;
    SetModeratorDefaults(info);
    EXPECT_EQ(c.present, LoadLegacyCallbackInfo(info, install_.string()));
    EXPECT_STREQ(c.name, info.name);
    EXPECT_STREQ(c.number, info.number);
    EXPECT_STREQ(c.extension, info.extension);
    // A legacy extension, when present, is also stored as WORK1's extension.
    if (c.present && *c.extension) {
      EXPECT_STREQ(c.extension, info.work1ext);
    }
  }
}

// Indexes 1 to 5 select WORK1, WORK2, MOBILE, HOME and OTHER. MOBILE and HOME carry no extension.
// Indexes 0 and 6 return false.
TEST(DefaultNumber, NumberByIndexMapsTheFiveTypesAndClearsWhatItDoesNotSet) {
  const ModeratorNumbers numbers{"2125550100", "1",          "2125550101", "2",
                                 "2125550133", "2125550144", "2125550155", "5"};
  struct Case {
    int index;
    bool found;
    const char *number, *extension;
  } cases[] = {
      {0, false, "", ""},          {1, true, "2125550100", "1"}, {2, true, "2125550101", "2"},
      {3, true, "2125550133", ""}, {4, true, "2125550144", ""},  {5, true, "2125550155", "5"},
      {6, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Seeding "stale" shows that both outputs are overwritten on every call, misses included.
    std::string number = "stale", extension = "stale";  // what an earlier look-up left
    EXPECT_EQ(c.found, NumberByIndex(numbers, c.index, number, extension));
    EXPECT_EQ(c.number, number);
    EXPECT_EQ(c.extension, extension);
  }
}

// Index 1 with an empty WORK1, and index 9 out of range, both fall to the first present number,
// WORK2. The index is rewritten to 2.
TEST(DefaultNumber, ResolveTakesTheIndexElseTheFirstPresentNumber) {
  const ModeratorNumbers numbers{"", "", "2125550101", "9", "", "2125550144", "2125550155", "77"};
  struct Case {
    int index, resolved;
    const char *number, *extension;
  } cases[] = {
      {2, 2, "2125550101", "9"}, {5, 5, "2125550155", "77"},
      {4, 4, "2125550144", ""},  {1, 2, "2125550101", "9"},  // WORK1 empty: the first present number
      {9, 2, "2125550101", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    int index = c.index;
    std::string number, extension;
    ResolveDefaultNumber(index, numbers, number, extension);
    EXPECT_EQ(c.resolved, index);
    EXPECT_EQ(c.number, number);
    EXPECT_EQ(c.extension, extension);
  }
  // A first present number that is invalid leaves both empty.
  int index = 1;
  std::string number, extension;
  // WORK1 is present but "12" is no valid number, so nothing is taken and the index stays 1.
  ResolveDefaultNumber(index, ModeratorNumbers{.work1 = "12", .work1ext = "3"}, number, extension);
  EXPECT_EQ(1, index);
  EXPECT_EQ("", number);
  EXPECT_EQ("", extension);
}

}  // namespace
