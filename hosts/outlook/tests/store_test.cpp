// The store keeps what it is given, across a restart, as data.
#include <regex>

#include "host_fixture.h"

namespace {

using kt::outlookhost::FolderKind;

TEST_F(OutlookHostTest, IdentifiersAreUpperCaseHexAndSurviveARestart) {
  const std::string storeId = state_->store().StoreId();
  const std::string id = Script("add-contact FullName=\"Jo Smith\" CompanyName=Acme");
  // A store id is eight zeros and 32 upper-case hex digits; an item id has 48, that is 16 more.
  EXPECT_TRUE(std::regex_match(storeId, std::regex("00000000[0-9A-F]{32}"))) << storeId;
  EXPECT_TRUE(std::regex_match(id, std::regex("00000000[0-9A-F]{48}"))) << id;
  // An item id begins with its store's id.
  EXPECT_EQ(0u, id.find(storeId));
  const std::string second = Script("add-contact FullName=Other");
  EXPECT_NE(id, second);

  // OpenState reopens the store from what was written, standing for a restart.
  OpenState();
  EXPECT_EQ(storeId, state_->store().StoreId());
  auto item = state_->store().FindItem(id);
  ASSERT_TRUE(item);
  EXPECT_EQ("Jo Smith", item->Field("FullName"));
  EXPECT_EQ("Acme", item->Field("CompanyName"));
  // A new contact goes into the default Contacts folder.
  EXPECT_EQ(state_->store().DefaultFolder(FolderKind::kContacts)->row, item->folder);
  // EntryIDs are found in any case, as hex is.
  std::string lower = id;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(state_->store().FindItem(lower));
}

TEST_F(OutlookHostTest, ContactTextWithQuotesAndSqlStaysData) {
  // The text holds a quote, a double quote, a closing parenthesis and an SQL comment, all of which
  // must come back unchanged.
  const std::string nasty = "O'Brien\"); DROP TABLE items; --";
  const std::string id = Script("add-contact FullName=" + kt::outlookhost::Quote(nasty) +
                                " CompanyName=" + kt::outlookhost::Quote("x' OR '1'='1"));
  OpenState();
  auto item = state_->store().FindItem(id);
  ASSERT_TRUE(item);
  EXPECT_EQ(nasty, item->Field("FullName"));
  EXPECT_EQ("x' OR '1'='1", item->Field("CompanyName"));
  // A lookup with injection text must find nothing.
  EXPECT_FALSE(state_->store().FindItem("' OR '1'='1"));
  // Exactly one item in the folder shows the contact text added no rows.
  EXPECT_EQ(1u, state_->store().ItemsOf(item->folder).size());
}

TEST_F(OutlookHostTest, SavingAgainReplacesFieldsAttachmentsAndLinks) {
  kt::outlookhost::ItemRecord item;
  item.messageClass = "IPM.Activity";
  item.folder = state_->store().DefaultFolder(FolderKind::kJournal)->row;
  item.fields = {{"Subject", "first"}, {"Body", "b"}};
  item.attachments = {{"/x/viewrec.qvc", 1, 1000, "Listen to Recordings"}};
  item.links = {"AB"};
  // The later FindItem on item.entryId shows that Save writes the new EntryID back into item, so
  // the second Save replaces this same record.
  ASSERT_TRUE(state_->store().Save(item));
  item.fields = {{"Subject", "second"}};
  item.attachments.clear();
  item.links = {"CD", "EF"};
  ASSERT_TRUE(state_->store().Save(item));

  auto read = state_->store().FindItem(item.entryId);
  ASSERT_TRUE(read);
  // The fields are replaced whole: Body, absent from the second save, is gone rather than merged.
  EXPECT_EQ((std::map<std::string, std::string>{{"Subject", "second"}}), read->fields);
  EXPECT_TRUE(read->attachments.empty());
  EXPECT_EQ((std::vector<std::string>{"CD", "EF"}), read->links);
}

}  // namespace
