// "grpitems.dat" as text: what the reader makes of lines, what the writer
// writes, and that a write followed by a read gives every field back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/DialPermissions.h"
#include "console/GroupItemsFile.h"

namespace {

using namespace kt::console;

std::vector<GroupItem> Read(const std::string& text) {
  std::vector<GroupItem> items;
  ReadGroupItems(text, [&items](GroupItem& item) { items.push_back(item); });
  return items;
}

// A record with every field set.
GroupItem Full(int id) {
  GroupItem g;
  g.data_id = id;
  g.name = "Pat Example";
  g.company = "Example Inc";
  g.groups = "Sales,DialPad";
  g.work1 = "2125550100";
  g.work1ext = "1234567890";
  g.work2 = "2125550101";
  g.work2ext = "#22";
  g.mobile = "2125550102";
  g.home = "2125550103";
  g.other = "01144207946000";
  g.otherext = "9;9";
  g.def = g.work2;
  g.defext = g.work2ext;
  g.email1 = "pat@example.com";
  g.email2 = "pat2@example.com";
  g.email3 = "pat3@example.com";
  g.defeml = g.email2;
  return g;
}

void ExpectSame(const GroupItem& a, const GroupItem& b) {
  for (int c = 0; c < kGroupColumnCount; ++c) EXPECT_EQ(a.Column(c), b.Column(c)) << "column " << c;
}

TEST(GroupItemsFile, EveryFieldRoundTrips) {
  // International and toll-free numbers are kept whatever this account may dial.
  kt::client::SetAllowIntl(false);
  kt::client::SetAllowTollFree(false);
  GroupItem toll_free = Full(7);
  toll_free.work1 = "8005550100";
  toll_free.def = toll_free.work1;
  toll_free.defext = toll_free.work1ext;
  toll_free.email2.clear();
  toll_free.defeml = toll_free.email3;
  GroupItem bare;
  bare.data_id = 0;
  bare.name = "Solo";
  bare.groups = "Last Dialed";
  bare.home = "3125550100";
  bare.def = bare.home;
  const std::vector<GroupItem> items = {Full(1), toll_free, bare};
  int written = 0;
  const std::string text = WriteGroupItems(items, &written);
  EXPECT_EQ(3, written);
  const std::vector<GroupItem> back = Read(text);
  ASSERT_EQ(items.size(), back.size());
  for (std::size_t i = 0; i < items.size(); ++i) ExpectSame(items[i], back[i]);
  // A second round gives the same bytes.
  EXPECT_EQ(text, WriteGroupItems(back));
}

TEST(GroupItemsFile, WriterLinesAndWhatItLeavesOut) {
  GroupItem a;
  a.data_id = 3;
  a.name = "  **Pat";  // written after its leading symbols
  a.groups = "Sales";
  a.mobile = "2125550102";
  a.def = a.mobile;
  GroupItem no_groups = a;
  no_groups.data_id = 4;
  no_groups.groups = "";
  EXPECT_EQ(
      "ID=3\r\nCAT=Sales\r\nNAME=Pat\r\nWORK1=\r\nWORK1EXT=\r\nWORK2=\r\nWORK2EXT=\r\nMOBILE=2125550102\r\n"
      "HOME=\r\nOTHER=\r\nOTHEREXT=\r\nDEF=3\r\n",
      WriteGroupItems({a, no_groups}));
  // DEFEML names the last address written when the default is none of them.
  a.email3 = "x@example.com";
  a.defeml = "gone@example.com";
  EXPECT_NE(std::string::npos, WriteGroupItems({a}).find("EMAIL3=x@example.com\r\nDEFEML=3\r\n"));
}

struct ReadCase {
  const char* what;
  std::string text;
  int records;
  std::string name, def, defext, defeml;
};

TEST(GroupItemsFile, ReadsTheRecordsItShould) {
  const std::string nums = "WORK1=\nWORK2=212-555-0101\nWORK2EXT=77\nMOBILE=\nHOME=\n";
  const ReadCase cases[] = {
      {"company stands in for a missing name", "ID=1\nCAT=A\nCOMPANY=Acme\n" + nums + "DEF=1\n", 1, "Acme",
       "2125550101", "77", ""},
      {"DEF=3 without Work1 and Mobile falls to Work2 with its extension",
       "ID=1\nNAME=P\n" + nums + "DEF=3\n", 1, "P", "2125550101", "77", ""},
      {"DEFEML=2 without EMAIL2 gives no default address",
       "ID=1\nNAME=P\n" + nums + "DEF=2\nEMAIL1=a@x\nDEFEML=2\n", 1, "P", "2125550101", "77", ""},
      {"DEFEXT of older files", "ID=1\nNAME=P\n" + nums + "DEF=2\nDEFEXT=55\n", 1, "P", "2125550101", "55",
       ""},
      {"no valid number: dropped", "ID=1\nNAME=P\nWORK1=12\nDEF=1\n", 0, "", "", "", ""},
      {"no name or company: dropped", "ID=1\nCAT=A\n" + nums, 0, "", "", "", ""},
      {"ID not a number: dropped", "ID=x1\nNAME=P\n" + nums, 0, "", "", "", ""},
      {"ID beyond an int: dropped", "ID=9999999999\nNAME=P\n" + nums, 0, "", "", "", ""},
      {"ID of 11 digits: dropped", "ID=00000000001\nNAME=P\n" + nums, 0, "", "", "", ""},
      {"negative ID: dropped", "ID=-1\nNAME=P\n" + nums, 0, "", "", "", ""},
      {"lines before the first ID belong to no record", "NAME=P\n" + nums, 0, "", "", "", ""},
      {"a key only counts at the start of a line: NAME=ID=5 is a name",
       "ID=1\nNAME=ID=5\n" + nums + "DEF=2\n", 1, "ID=5", "2125550101", "77", ""},
      {"a key inside another line is no key", "ID=1\nXNAME=Q\nNAME=P\n" + nums + "DEF=2\n  ID=2\n", 1, "P",
       "2125550101", "77", ""},
      {"CR LF line ends", "ID=1\r\nNAME=P\r\nWORK1=2125550100\r\nDEF=1\r\n", 1, "P", "2125550100", "", ""},
      {"a number too long for its field is invalid, not cut",
       "ID=1\nNAME=P\nWORK1=011442079460001234567890\n", 0, "", "", "", ""},
      {"an extension of 11 characters is invalid",
       "ID=1\nNAME=P\nWORK1=2125550100\nWORK1EXT=12345678901\nDEF=1\n", 1, "P", "2125550100", "", ""},
      {"a later NAME line that fails its check leaves no name", "ID=1\nNAME=P\nNAME=P\x01\n" + nums, 0, "",
       "", "", ""},
      {"a name of NUL bytes is no name", std::string("ID=1\nNAME=\0\0\n", 13) + nums, 0, "", "", "", ""},
      {"a number that fails later is gone", "ID=1\nNAME=P\nWORK1=2125550100\nWORK1=x\n", 0, "", "", "", ""},
      {"eleven digits with a leading 1 are stored as ten, and those ten read back as they are",
       "ID=1\nNAME=P\nWORK1=11100200212\nDEF=1\nID=2\nNAME=Q\nWORK1=1100200212\nDEF=1\n", 2, "P",
       "1100200212", "", ""},
      {"empty file", "", 0, "", "", "", ""},
      {"no line end at the end", "ID=1\nNAME=P\nWORK1=2125550100", 1, "P", "", "", ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<GroupItem> items = Read(c.text);
    ASSERT_EQ(c.records, static_cast<int>(items.size()));
    if (items.empty()) continue;
    EXPECT_EQ(c.name, items[0].name);
    EXPECT_EQ(c.def, items[0].def);
    EXPECT_EQ(c.defext, items[0].defext);
    EXPECT_EQ(c.defeml, items[0].defeml);
  }
}

TEST(GroupItemsFile, LineBreakingBytesNeverSplitARecord) {
  // Values with CR, NUL or 0x1A read in (EMAIL2 and EMAIL3 are not checked)
  // are stored with spaces, so the next write keeps one line per value.
  const std::string text = std::string("ID=1\nNAME=P\nWORK1=2125550100\nDEF=1\nEMAIL2=a\rID=99\nEMAIL3=b") +
                           std::string(1, '\0') + "c\x1a" + "d\nCAT=A\rB\nDEFEML=2\n";
  std::vector<GroupItem> items = Read(text);
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ("a ID=99", items[0].email2);
  EXPECT_EQ("b c d", items[0].email3.substr(0, 5));
  EXPECT_EQ("A B", items[0].groups);
  const std::string again = WriteGroupItems(items);
  EXPECT_EQ(std::string::npos, again.find('\0'));
  EXPECT_EQ(std::string::npos, again.find('\x1a'));
  std::vector<GroupItem> back = Read(again);
  ASSERT_EQ(1u, back.size());
  ExpectSame(items[0], back[0]);

  // The same holds for values given to the store.
  GroupItem g = Full(2);
  g.name = "Evil\r\nID=3\r\nNAME=Injected";
  g.Sanitize();
  back = Read(WriteGroupItems({g}));
  ASSERT_EQ(1u, back.size());
  EXPECT_EQ(2, back[0].data_id);
}

TEST(GroupItemsFile, LongLinesAndLongValues) {
  const std::string groups(kGroupsMax, 'g');
  const std::string huge(200000, 'x');
  const std::string text = "ID=1\nCAT=" + groups + "\nNAME=" + huge + "\nNOTE=" + huge +
                           "\nWORK1=2125550100\nDEF=1\nID=2\nNAME=Q\nHOME=2125550103\n";
  const std::vector<GroupItem> items = Read(text);
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(groups, items[0].groups);  // a full groups text survives a load
  EXPECT_EQ(std::string(kNameMax, 'x'), items[0].name);
  EXPECT_EQ("Q", items[1].name);
}

TEST(GroupItemsFile, TextsBeyondAsciiAreReadBackAsWritten) {
  // What the store keeps, the writer writes and the reader takes back: names
  // and companies in UTF-8, cut at 127 bytes never inside a character.
  const std::string e_acute = "\xc3\xa9";
  struct Case {
    const char* what;
    std::string name, company;
    std::string stored_name, stored_company;  // after the store's cut
  };
  const std::vector<Case> cases = {
      {"accented", "Jos\xc3\xa9 N\xc3\xba\xc3\xb1\x65z", "Caf\xc3\xa9", "Jos\xc3\xa9 N\xc3\xba\xc3\xb1\x65z",
       "Caf\xc3\xa9"},
      {"a leading wide character stays", "\xc3\x89mile", "\xe6\x97\xa5\xe6\x9c\xac", "\xc3\x89mile",
       "\xe6\x97\xa5\xe6\x9c\xac"},
      {"a four-byte character", "Ann \xf0\x9f\x93\x9e", "", "Ann \xf0\x9f\x93\x9e", ""},
      {"a character across byte 127 goes whole", std::string(126, 'n') + e_acute,
       std::string(125, 'c') + "\xe2\x82\xac", std::string(126, 'n'), std::string(125, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupItem g = Full(3);
    g.name = c.name;
    g.company = c.company;
    g.Sanitize();
    EXPECT_EQ(c.stored_name, g.name);
    EXPECT_EQ(c.stored_company, g.company);
    const std::vector<GroupItem> back = Read(WriteGroupItems({g}));
    ASSERT_EQ(1u, back.size());
    ExpectSame(g, back[0]);
    // A file line longer than the field is cut the same way.
    const std::vector<GroupItem> long_line =
        Read("ID=1\nNAME=" + c.name + "xyz\nCOMPANY=" + c.company + "\nWORK1=2125550100\n");
    ASSERT_EQ(1u, long_line.size());
    EXPECT_EQ(c.name.size() > kNameMax ? c.stored_name : c.name + "xyz", long_line[0].name);
  }
  // A control character (C0, C1, or a Windows-1252 byte that maps to one) is
  // no text: the name is refused (the record with it).
  for (const std::string bad : {"P\xc2\x85", "P\x01", "P\x81"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(Read("ID=1\nNAME=" + bad + "\nWORK1=2125550100\n").empty());
  }
  // The store's texts are UTF-8: the writer leaves out a company that is not.
  for (const std::string bad : {"P\xe7", "P\xc0\xa9", "P\xed\xa0\x80", "P\xc2\x85", "P\xc3", "P\x01"}) {
    SCOPED_TRACE(bad);
    GroupItem g = Full(4);
    g.company = bad;
    const std::string text = WriteGroupItems({g});
    EXPECT_EQ(std::string::npos, text.find("COMPANY="));
  }
}

// A file written in Windows-1252 (the Western ANSI page of the platform the
// format comes from): its texts are read as such and kept in UTF-8, each line
// decided alone; what is still refused is reported with its line.
TEST(GroupItemsFile, TextsInWindows1252AreReadAndWhatIsRefusedIsReported) {
  const std::string nums = "WORK1=2125550100\r\nDEF=1\r\n";
  const std::string text =
      "ID=1\r\nNAME=Jos\xe9 N\xfa\xf1\x65z\r\nCOMPANY=Acme\r\n" + nums +                 // lines 1-5
      "ID=2\r\nNAME=\xc9mile Zola\r\nCOMPANY=Soci\xe9t\xe9 G\xe9n\xe9rale\r\n" + nums +  // 6-10
      "ID=3\r\nNAME=Caf\xc3\xa9 Ren\xc3\xa9\r\nEMAIL1=ren\xe9@example.com\r\n" + nums +  // 11-15
      "ID=4\r\nNAME=Bad\x81Name\r\n" + nums +                                            // 16-19
      "ID=5\r\nNAME=Ann\r\nCOMPANY=Ctl\x01\r\nWORK1=12\r\n";                             // 20-23
  std::vector<GroupItem> items;
  std::vector<std::string> refused;
  ReadGroupItems(
      text, [&items](GroupItem& item) { items.push_back(item); },
      [&refused](std::size_t line, const std::string& what) {
        refused.push_back(std::to_string(line) + ": " + what);
      });
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ("Jos\xc3\xa9 N\xc3\xba\xc3\xb1\x65z", items[0].name);
  EXPECT_EQ("Acme", items[0].company);
  EXPECT_EQ("\xc3\x89mile Zola", items[1].name);
  EXPECT_EQ("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale", items[1].company);
  // A line in UTF-8 stays as it is; the next one in Windows-1252 is converted.
  EXPECT_EQ("Caf\xc3\xa9 Ren\xc3\xa9", items[2].name);
  EXPECT_EQ("ren\xc3\xa9@example.com", items[2].email1);
  const std::vector<std::string> expected = {
      "17: NAME is refused",
      "16: the record is left out: it has no usable NAME or COMPANY",
      "22: COMPANY is refused",
      "20: the record is left out: it has no usable number",
  };
  EXPECT_EQ(expected, refused);
  // Written again (with a group, which the writer needs), the texts are UTF-8
  // and read back whole.
  for (GroupItem& item : items) item.groups = "A";
  const std::vector<GroupItem> back = Read(WriteGroupItems(items));
  ASSERT_EQ(3u, back.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(items[i].name, back[i].name);
    EXPECT_EQ(items[i].company, back[i].company);
    EXPECT_EQ(items[i].email1, back[i].email1);
  }
}

TEST(GroupItemsFile, BackupStamp) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ("061507_142233", MakeStampId(1181917353));  // 15 June 2007, 14:22:33
}

}  // namespace
