// The journal, task and appointment lookups: the contact of the first link,
// a first link that is not a contact, no link, gEnableDL 0 in a main window,
// the item looked up last, a window without the bar; and the StoreID split.
#include "StoreIdSplit.h"
#include "lookup_fixture.h"

namespace {

// This contact is selected before every item, so each bar shows which of its controls an item
// lookup clears and which it keeps.
constexpr char kFirst[] =
    "FullName=\"Al First\" BusinessTelephoneNumber=101 Business2TelephoneNumber=102 "
    "MobileTelephoneNumber=103 HomeTelephoneNumber=104 OtherTelephoneNumber=105";

// Pairs an item class with its lookup. The lookup is called directly where a test presets
// gLastEntryID or gEnableDL.
struct Kind {
  const char* messageClass;
  void (*lookup)(IDispatch*, bool);
};
const Kind kKinds[] = {
    {"IPM.Activity", modGlobals::LookupJournalItem},
    {"IPM.Task", modGlobals::LookupTaskItem},
    {"IPM.Appointment", modGlobals::LookupAppointmentItem},
};

// Every test starts with the add-in running and the first contact saved under the name A.
class LinkedItemTest : public LookupTest {
 protected:
  void SetUp() override {
    LookupTest::SetUp();
    Start();
    first_ = AddContact(kFirst, "A");
  }
  // The bar after the first contact, then the item linking to `links`.
  std::string BarFor(const Kind& kind, const std::vector<std::string>& links) {
    Script("select " + first_);
    const std::string item = AddLinkedItem(kind.messageClass, links);
    Name(item, "I");
    Script("select " + item);
    return Bar(Explorer());
  }
  std::string first_;
};

// Under an item, controls the linked contact does not fill keep tag A but lose the StoreID and are
// hidden. The selection tag stays A, because the item lookup does not write it.
constexpr char kLinkedShown[] =
    "sel=A dial=Dial Jo Smith,on add=Add Jo Smith,C,S,,on launch=off blank=C flag=0 "
    "n1=Business: 101,A,,,off n2=Business 2: 102,A,,,off n3=Mobile: 7,C,S,,on n4=Home: 104,A,,,off "
    "n5=Other: 105,A,,,off";
// With no contact found, dialling is hidden and launching is shown. The number buttons keep the
// first contact's captions and tag A, without StoreID, and stay visible.
constexpr char kNoContact[] =
    "sel=A dial=Dial Al First,off add=Add Al First,A,,,off launch=on blank=A flag=0 "
    "n1=Business: 101,A,,,on n2=Business 2: 102,A,,,on n3=Mobile: 103,A,,,on n4=Home: 104,A,,,on "
    "n5=Other: 105,A,,,on";

TEST_F(LinkedItemTest, TheFirstLinksContactIsShownForEveryKind) {
  const std::string contact = AddContact("FullName=\"Jo Smith\" MobileTelephoneNumber=7", "C");
  const std::string noNumber = AddContact("CompanyName=Acme", "N");
  const std::string list = Script("add-item IPM.DistList folder=Contacts Subject=Team");
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.messageClass);
    // Only the first link counts: the contact C is shown although A is linked second.
    EXPECT_EQ(kLinkedShown, BarFor(kind, {contact, first_}));
    // A contact without a number keeps its reference on the Add button and control 5.
    EXPECT_EQ(
        "sel=A dial=Dial Acme,off add=Add Acme,N,S,,off launch=on blank=N flag=0 "
        "n1=Business: 101,A,,,off n2=Business 2: 102,A,,,off n3=Mobile: 103,A,,,off "
        "n4=Home: 104,A,,,off n5=Other: 105,A,,,off",
        BarFor(kind, {noNumber}));
    // A distribution list as first link gives no contact, even with a contact linked after it.
    EXPECT_EQ(kNoContact, BarFor(kind, {list, contact})) << "a first link that is no contact";
    EXPECT_EQ(kNoContact, BarFor(kind, {})) << "no link";
  }
}

TEST_F(LinkedItemTest, AnItemWindowShowsTheContactToo) {
  const std::string contact = AddContact("FullName=\"Jo Smith\" MobileTelephoneNumber=7", "C");
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.messageClass);
    Script("open " + AddLinkedItem(kind.messageClass, {contact}));
    const std::string bar = Bar(Inspector());
    EXPECT_NE(std::string::npos,
              bar.find("dial=Dial Jo Smith,on add=Add Jo Smith,C,S,,on launch=off blank=C flag=0 "))
        << bar;
    EXPECT_NE(std::string::npos, bar.find("n3=Mobile: 7,C,S,,on")) << bar;
    // Each kind opens its own item window.
    Script("close-inspector");
  }
}

TEST_F(LinkedItemTest, AMainWindowLooksNoFurtherWhileLookupsAreOffOrForTheItemLookedUpLast) {
  const std::string contact = AddContact("FullName=\"Jo Smith\" MobileTelephoneNumber=7", "C");
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.messageClass);
    const std::string item = AddLinkedItem(kind.messageClass, {contact});
    Script("select " + first_);
    Script("select " + item);  // the wrapper's lookup
    const std::string shown = Bar(Explorer());
    ASSERT_EQ(kLinkedShown, shown);

    // The same item as the one looked up last: nothing changes.
    Script("select " + first_);
    const std::string firstBar = Bar(Explorer());
    // With gLastEntryID equal to the item, the lookup changes nothing: the first contact's bar
    // stays and gLastEntryID keeps its value.
    modGlobals::gLastEntryID = item;
    kind.lookup(Explorer(), true);
    EXPECT_EQ(firstBar, Bar(Explorer()));
    EXPECT_EQ(item, modGlobals::gLastEntryID);

    // gEnableDL 0: no contact in a main window; an item window still looks.
    modGlobals::gLastEntryID.clear();
    modGlobals::gEnableDL = 0;
    kind.lookup(Explorer(), true);
    EXPECT_EQ(kNoContact, Bar(Explorer()));
    // Restored so the next kind starts with lookups on.
    modGlobals::gEnableDL = 1;
  }
}

// With gAppName not matching the bar, the lookup finds no bar and empties gLastEntryID instead of
// keeping "L".
TEST_F(LinkedItemTest, AWindowWithoutTheBarForgetsTheMailLookedUpLast) {
  const std::string item = AddLinkedItem("IPM.Task", {first_});
  Script("select " + item);
  modGlobals::gLastEntryID = "L";
  modGlobals::gAppName = "Another";
  modGlobals::LookupTaskItem(Explorer(), true);
  EXPECT_EQ("", modGlobals::gLastEntryID);
}

// Expected split of a StoreID of `length` characters under `version`. `helpFile` counts the
// characters after the description part.
struct SplitCase {
  std::size_t length;
  std::optional<std::string> version;
  std::size_t description;  // characters of the StoreID in DescriptionText, or 0 for "0"
  std::size_t helpFile;
};

TEST(StoreIdSplit, ALongStoreIdIsSplitOrBecomesZeroUnderOutlook2003) {
  // Up to 255 characters stay whole in DescriptionText. Longer IDs become "0" under 11.x and with
  // no version. Under other versions they split at 255; for example, 600 under 12.0 gives 255 +
  // 345.
  const SplitCase cases[] = {
      {0, "11.0.6568", 0, 0},     {40, "11.0.6568", 40, 0},    {255, "11.0.6568", 255, 0},
      {255, "10.0.2627", 255, 0}, {256, "11.0.6568", 0, 0},    {600, "11.0.5608", 0, 0},
      {256, "10.0.2627", 255, 1}, {256, "9.0.0.4527", 255, 1}, {600, "12.0.4518", 255, 345},
      {300, std::nullopt, 0, 0},
  };
  for (const SplitCase& c : cases) {
    std::string storeId;
    // Builds a StoreID of the wanted length by repeating the sixteen characters.
    for (std::size_t i = 0; i < c.length; ++i) storeId += "0123456789ABCDEF"[i % 16];
    SCOPED_TRACE(std::to_string(c.length) + " " + c.version.value_or("(none)"));
    const tessaroval_addin::StoreIdParts parts = tessaroval_addin::SplitStoreId(storeId, c.version);
    // "0" is expected only for a non-empty ID that is not kept. A length of 0 expects an empty
    // DescriptionText.
    if (c.length > 0 && c.description == 0) {
      EXPECT_EQ("0", parts.descriptionText);
    } else {
      EXPECT_EQ(storeId.substr(0, c.description), parts.descriptionText);
    }
    EXPECT_EQ(storeId.substr(c.description, c.helpFile), parts.helpFile);
    // Whenever the ID is not replaced by "0", its two parts joined give back the whole StoreID.
    if (c.description != 0) {
      EXPECT_EQ(storeId, parts.descriptionText + parts.helpFile);
    }
  }
}

}  // namespace
