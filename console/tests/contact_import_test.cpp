// One contact of a contact manager onto the call list, on the real panel
// inside the real main window: numbers cleaned and placed, the default
// number and the name chosen, the refusals, and the merge with parties the
// store and the call list already hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_fixture.h"

using namespace kt::console;
using namespace kt::client;

namespace {

ImportedContact Contact(std::initializer_list<std::pair<ContactField, const char*>> fields) {
  ImportedContact contact;
  // ImportedContact is filled by assignment, so if a field is given twice the later text is the
  // one kept.
  for (const auto& [field, text] : fields) contact[field] = text;
  return contact;
}

}  // namespace

// Drives the real panel's ImportContact and checks both the call-list row it returns and the store
// record behind that row.
class ContactImportTest : public PanelTest {
 protected:
  // Goes from a call-list row to the store record that shares its data id; a negative row, or a
  // data id the store does not hold, gives nullptr. The pointer is to the item the store hands
  // back, not a copy.
  const GroupItem* RecordOnRow(int row) {
    if (row < 0) return nullptr;
    const int store_row = panel().Store().FindByDataId(parties().GetDataId(row));
    return store_row >= 0 ? &panel().Store().Item(store_row) : nullptr;
  }
};

TEST_F(ContactImportTest, NumbersAreCleanedAndPlacedInTheirSlots) {
  struct Case {
    const char* label;
    ImportedContact contact;
    bool allow_intl;
    // name, default, default ext, work1, work1 ext, work2, mobile, home, other, other ext
    std::vector<std::string> expected;
  };
  // Expected numbers are digits only. A leading 1 is dropped and "x12" or "ext 7" becomes the
  // extension, kept only in slots that have one. Allowed foreign numbers are written with 011
  // before the country code, so "+44 (20) 7946-0958" becomes 011442079460958.
  const Case cases[] = {
      {"business with a leading one, parentheses and an extension",
       Contact({{kContactName, "Ann"}, {kContactBusiness, "1 (212) 555-0100 x12"}}),
       false,
       {"Ann", "2125550100", "12", "2125550100", "12", "", "", "", "", ""}},
      {"the same text as a mobile number loses its extra digits",
       Contact({{kContactName, "Ann"}, {kContactMobile, "1 (212) 555-0100 x12"}}),
       false,
       {"Ann", "2125550100", "", "", "", "", "2125550100", "", "", ""}},
      {"a foreign number allowed stays whole",
       Contact({{kContactName, "Ann"}, {kContactBusiness, "+44 (20) 7946-0958"}}),
       true,
       {"Ann", "011442079460958", "", "011442079460958", "", "", "", "", "", ""}},
      {"a foreign number not allowed keeps its field but is not the default",
       Contact(
           {{kContactName, "Ann"}, {kContactBusiness, "+44 20 7946 0958"}, {kContactHome, "212.555.0104"}}),
       false,
       {"Ann", "2125550104", "", "011442079460958", "", "", "", "2125550104", "", ""}},
      {"only a car number: mobile and default",
       Contact({{kContactName, "Ann"}, {kContactCar, "212-555-0105"}}),
       false,
       {"Ann", "2125550105", "", "", "", "", "2125550105", "", "", ""}},
      {"car and pager: the car is the mobile, the pager the other",
       Contact({{kContactName, "Ann"}, {kContactCar, "212-555-0105"}, {kContactPager, "212-555-0106"}}),
       false,
       {"Ann", "2125550105", "", "", "", "", "2125550105", "", "2125550106", ""}},
      {"a primary number equal to the business number is not taken again",
       Contact(
           {{kContactName, "Ann"}, {kContactBusiness, "212-555-0100"}, {kContactPrimary, "(212) 555-0100"}}),
       false,
       {"Ann", "2125550100", "", "2125550100", "", "", "", "", "", ""}},
      {"primary and company main fill work1 and work2; second home the home",
       Contact({{kContactName, "Ann"},
                {kContactPrimary, "212-555-0107"},
                {kContactCompanyMain, "212-555-0108"},
                {kContactHome2, "212-555-0109"}}),
       false,
       {"Ann", "2125550107", "", "2125550107", "", "2125550108", "", "2125550109", "", ""}},
      {"an unused company main number fills the other slot",
       Contact({{kContactName, "Ann"},
                {kContactBusiness, "212-555-0100"},
                {kContactBusiness2, "212-555-0101"},
                {kContactCompanyMain, "212-555-0108"}}),
       false,
       {"Ann", "2125550100", "", "2125550100", "", "2125550101", "", "", "2125550108", ""}},
      {"no name and no company: named after the default number",
       Contact({{kContactOther, "212 555 0110 ext 7"}}),
       false,
       {"212-555-0110", "2125550110", "7", "", "", "", "", "", "2125550110", "7"}},
      {"no name: the company",
       Contact({{kContactCompany, "Acme"}, {kContactHome, "2125550111"}}),
       false,
       {"Acme", "2125550111", "", "", "", "", "", "2125550111", "", ""}},
      {"a number too short is dropped; the next valid one is the default",
       Contact({{kContactName, "Ann"}, {kContactBusiness, "555-0100"}, {kContactHome, "2125550111"}}),
       false,
       {"Ann", "2125550111", "", "", "", "", "", "2125550111", "", ""}},
  };
  // Each case runs on a fresh root, store and call list. Otherwise the same "Ann" from an earlier
  // case would be merged into her existing record rather than added with only this case's numbers.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    RenewRoot();
    SetUp();
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      // This setting decides whether a foreign number may be the default. When it is off, the
      // number still fills its field, and the first domestic number (here the home one) becomes
      // the default.
      main.m_settings.m_bAllowIntl = c.allow_intl ? 1 : 0;
      const int row = panel.ImportContact(c.contact);
      const GroupItem* item = RecordOnRow(row);
      ASSERT_NE(nullptr, item);
      EXPECT_EQ(c.expected, (std::vector<std::string>{item->name, item->def, item->defext, item->work1,
                                                      item->work1ext, item->work2, item->mobile, item->home,
                                                      item->other, item->otherext}));
      // Every import here is a new party, so its only group is the DialPad one.
      EXPECT_EQ(kGroupDialPad, item->groups);
      // A successful import shows no message box.
      EXPECT_TRUE(ui().script().Boxes().empty());
    });
  }
}

TEST_F(ContactImportTest, AContactWithoutANumberOrANameIsRefusedWithItsBox) {
  struct Case {
    ImportedContact contact;
    const char* box;
  };
  // "555-0100" has too few digits, so it counts as no number. The box names the person, or the
  // company when there is no name, or says "A contact" when there is neither. A name of "***" is
  // refused even though the number is valid.
  const Case cases[] = {
      {Contact({{kContactName, "Ann"}, {kContactCompany, "Acme"}, {kContactBusiness, "555-0100"}}),
       "Ann could not be added because they did not have a valid phone number."},
      {Contact({{kContactCompany, "Acme"}}),
       "Acme could not be added because they did not have a valid phone number."},
      {Contact({{kContactEmail1, "ann@example.com"}}),
       "A contact could not be added because they did not have a valid phone number."},
      {Contact({{kContactName, "***"}, {kContactBusiness, "2125550100"}}),
       "A contact could not be added because the contact's name is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    TearDown();
    RenewRoot();
    SetUp();
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      // A pending auto-dial is set beforehand so the test can show that a refused import clears it
      // to 0.
      main.m_nPendingAutoDial = 3;
      // The box is answered with OK; the import returns -1 and leaves both the call list and the
      // store empty.
      ui().script().ExpectBox("Import Contacts", c.box, IDOK);
      EXPECT_EQ(-1, panel.ImportContact(c.contact));
      EXPECT_EQ(0, main.m_nPendingAutoDial);
      EXPECT_EQ(0, parties().GetCount());
      EXPECT_EQ(0, panel.Store().GetCount());
    });
  }
}

TEST_F(ContactImportTest, AContactAlreadyKnownIsMergedNotAddedTwice) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    // On the call list and in a call: nothing changes.
    const int busy = AddParty(10, "Ann", kPartyOn, "Acme");
    const ImportedContact ann =
        Contact({{kContactName, "Ann"}, {kContactCompany, "Acme"}, {kContactMobile, "2125550120"}});
    // A party in a call is left untouched. Its row is returned, but the imported mobile number is
    // not written.
    EXPECT_EQ(busy, panel.ImportContact(ann));
    EXPECT_EQ("", RecordOnRow(busy)->mobile);

    // On the call list, not in a call, in a group of its own: merged, "DialPad" added.
    SetStatus(busy, kPartyOff);
    // The store record is copied, moved to a group of its own and written back, so the merge below
    // has an existing group to add to.
    GroupItem named = *RecordOnRow(busy);
    named.groups = "Sales";
    panel.Store().UpdateParty(named);
    const int merged = panel.ImportContact(ann);
    ASSERT_GE(merged, 0);
    EXPECT_EQ(10, parties().GetDataId(merged));
    EXPECT_EQ("2125550120", RecordOnRow(merged)->mobile);
    EXPECT_EQ("2125550100", RecordOnRow(merged)->work1);  // an empty imported value keeps the stored one
    // DialPad is appended after the existing group with a comma, not put in its place.
    EXPECT_EQ("Sales,DialPad", RecordOnRow(merged)->groups);

    // Only in the store, in a named group: merged and put on the call list.
    GroupItem stored;
    // Bob exists only in the store, under data id 20, and is not on the call list.
    stored.data_id = 20;
    stored.name = "Bob";
    stored.company = "Beta";
    stored.work1 = stored.def = "2125550130";
    stored.groups = "Friends";
    panel.Store().AddParty(stored);
    const int bob = panel.ImportContact(
        Contact({{kContactName, "Bob"}, {kContactCompany, "Beta"}, {kContactHome, "2125550131"}}));
    ASSERT_GE(bob, 0);
    EXPECT_EQ(20, parties().GetDataId(bob));
    EXPECT_EQ("2125550131", RecordOnRow(bob)->home);
    // Bob's record is merged and given a call-list row. The result is two rows (Ann, Bob), while
    // the store still holds two records because no new one was made.
    EXPECT_EQ(2, parties().GetCount());
    EXPECT_EQ(2, panel.Store().GetCount());

    // Anyone else is a new party in "DialPad".
    const int cy = panel.ImportContact(Contact({{kContactName, "Cy"}, {kContactHome, "2125550140"}}));
    // Cy matches nobody, so he becomes a third row and a new store record with only the DialPad
    // group.
    ASSERT_GE(cy, 0);
    EXPECT_EQ("Cy", RecordOnRow(cy)->name);
    EXPECT_EQ(kGroupDialPad, RecordOnRow(cy)->groups);
    EXPECT_EQ(3, parties().GetCount());
  });
}

TEST_F(ContactImportTest, TextsAreStoredAsTheCallListShowsThemSoAReImportMerges) {
  // A contact manager's texts may be longer than a stored name or hold line
  // breaks or characters beyond ASCII; the call list must show what the store
  // keeps, and the next start must load it, or the same contact is added a
  // second time.
  const std::string long_name = std::string(200, 'n');
  // At 126 'a' bytes plus the two-byte é, the text is 128 bytes long.
  const std::string long_company = std::string(150, 'c');
  const std::string accented_long =
      std::string(126, 'a') + "\xc3\xa9";  // the cut falls inside the last character
  const ImportedContact contacts[] = {
      Contact({{kContactName, "Ann\r\nLee"}, {kContactCompany, "Acme\nInc"}, {kContactHome, "2125550150"}}),
      Contact({{kContactName, long_name.c_str()},
               {kContactCompany, long_company.c_str()},
               {kContactHome, "2125550151"}}),
      Contact({{kContactName, "Jos\xc3\xa9 N\xc3\xba\xc3\xb1\x65z"},
               {kContactCompany, "Caf\xc3\xa9"},
               {kContactHome, "2125550152"}}),
      Contact({{kContactName, "\xc3\x89mile"}, {kContactHome, "2125550153"}}),
      Contact({{kContactCompany, accented_long.c_str()}, {kContactHome, "2125550154"}}),
  };
  const int count = static_cast<int>(std::size(contacts));
  // The first run starts with no saved list and imports all five contacts. The second run loads
  // what the first saved and imports the same five again. Every one must merge, so both counts
  // stay at five rather than ten.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "the next start");
    RunPanel([&](CTessarovalDlg&, CDialout& panel) {
      // The deferred start loads the list the first start saved.
      ui().Advance(kt::client::kDeferredStartMs);
      // Only the second run finds a saved list to load.
      ASSERT_EQ(run == 1, panel.GroupItemsLoaded());
      ASSERT_EQ(run == 0 ? 0 : count, parties().GetCount());
      ASSERT_EQ(run == 0 ? 0 : count, panel.Store().GetCount());
      for (const ImportedContact& contact : contacts) {
        const int row = panel.ImportContact(contact);
        ASSERT_GE(row, 0);
        std::string name, company;
        parties().GetName(row, name);
        parties().GetCompany(row, company);
        const GroupItem* item = RecordOnRow(row);
        ASSERT_NE(nullptr, item);
        // The row must show exactly the text the store keeps. If the stored text differed from
        // what is shown, the next start could not match the contact and would add it again.
        EXPECT_EQ(item->name, name);
        EXPECT_EQ(item->company, company);
      }
      // Each CR and each LF becomes one space, so "Ann\r\nLee" turns into "Ann  Lee" with two
      // spaces, and "Acme\nInc" into "Acme Inc".
      EXPECT_EQ("Ann  Lee", RecordOnRow(parties().FindParty("Ann  Lee", "Acme Inc"))->name);
      // The name and the company are each cut to kNameMax bytes, and the row shows the cut name.
      const int cut = parties().FindParty(long_name.substr(0, kNameMax), long_company.substr(0, kNameMax));
      ASSERT_GE(cut, 0);
      EXPECT_EQ(long_name.substr(0, kNameMax), std::string(parties().GetItemText(cut, kPartyName)));
      // UTF-8 text that fits is kept whole, accents included.
      EXPECT_GE(parties().FindParty("Jos\xc3\xa9 N\xc3\xba\xc3\xb1\x65z", "Caf\xc3\xa9"), 0);
      EXPECT_GE(parties().FindParty("\xc3\x89mile", ""), 0);
      // The cut drops the whole split é rather than keeping half of it, so 126 bytes remain. There
      // is no name, so the company is also the name, which is why both arguments are the same cut
      // text.
      const std::string cut_accented = accented_long.substr(0, 126);
      EXPECT_GE(parties().FindParty(cut_accented, cut_accented), 0);
      EXPECT_EQ(count, parties().GetCount());
      EXPECT_EQ(count, panel.Store().GetCount());
    });
  }
}
