// The contact item lookup: what the bar shows for a contact with numbers,
// without, without a name, not yet saved, without popup support, and with a
// number that cannot be read; and that a window without the bar is left alone.
#include "com/failure.h"
#include "lookup_fixture.h"

namespace {

using kt::com::Variant;

// The contact selected first in every case, so that each case shows what
// the lookup clears and what it keeps.
constexpr char kFirst[] =
    "FullName=\"Al First\" BusinessTelephoneNumber=101 Business2TelephoneNumber=102 "
    "MobileTelephoneNumber=103 HomeTelephoneNumber=104 OtherTelephoneNumber=105";
constexpr char kFirstBar[] =
    "sel=A dial=Dial Al First,on add=Add Al First,A,S,,on launch=off blank=A flag=0 "
    "n1=Business: 101,A,S,,on n2=Business 2: 102,A,S,,on n3=Mobile: 103,A,S,,on n4=Home: 104,A,S,,on "
    "n5=Other: 105,A,S,,on";

struct ContactCase {
  const char* what;
  const char* fields;
  const char* bar;  // after kFirst, then this contact (named C)
};

const ContactCase kContactCases[] = {
    {"two of the five numbers",
     "FullName=\"Jo Smith\" MobileTelephoneNumber=\"(555) 010-2000\" OtherTelephoneNumber=9",
     "sel=C dial=Dial Jo Smith,on add=Add Jo Smith,C,S,,on launch=off blank=C flag=0 "
     "n1=Business: 101,,,,off n2=Business 2: 102,,,,off n3=Mobile: (555) 010-2000,C,S,,on "
     "n4=Home: 104,,,,off n5=Other: 9,C,S,,on"},
    {"a company name without a full name", "CompanyName=Acme HomeTelephoneNumber=44",
     "sel=C dial=Dial Acme,on add=Add Acme,C,S,,on launch=off blank=C flag=0 "
     "n1=Business: 101,,,,off n2=Business 2: 102,,,,off n3=Mobile: 103,,,,off n4=Home: 44,C,S,,on "
     "n5=Other: 105,,,,off"},
    {"a name and no number", "FullName=\"No Number\" CompanyName=Acme",
     "sel=C dial=Dial No Number,off add=Add No Number,,,,off launch=on blank= flag=0 "
     "n1=Business: 101,,,,off n2=Business 2: 102,,,,off n3=Mobile: 103,,,,off n4=Home: 104,,,,off "
     "n5=Other: 105,,,,off"},
    {"neither name: the numbers are not examined", "BusinessTelephoneNumber=7",
     "sel=C dial=Dial Al First,off add=Add Al First,,,,off launch=on blank= flag=0 "
     "n1=Business: 101,,,,on n2=Business 2: 102,,,,on n3=Mobile: 103,,,,on n4=Home: 104,,,,on "
     "n5=Other: 105,,,,on"},
};

TEST_F(LookupTest, AContactSelectedInAMainWindowFillsTheBar) {
  Start();
  const std::string first = AddContact(kFirst, "A");
  for (const ContactCase& c : kContactCases) {
    SCOPED_TRACE(c.what);
    const std::string id = AddContact(c.fields, "C");
    Script("select " + first);
    ASSERT_EQ(kFirstBar, Bar(Explorer()));
    Script("select " + id);
    EXPECT_EQ(c.bar, Bar(Explorer()));
  }
}

TEST_F(LookupTest, AContactOpenedInAnItemWindowFillsThatWindowsBar) {
  Start();
  const std::string first = AddContact(kFirst, "A");
  Script("open " + first);
  EXPECT_EQ(kFirstBar, Bar(Inspector()));
}

TEST_F(LookupTest, AnUnsavedContactsNumberButtonsCarryTheActiveItemAndItsAddButtonNothing) {
  Start();
  OpenUnsaved("IPM.Contact", {{"FullName", "New One"}, {"BusinessTelephoneNumber", "55"}});
  const std::string bar = Bar(Inspector());
  EXPECT_NE(std::string::npos,
            bar.find("sel= dial=Dial New One,on add=Add New One,,,,on launch=off blank= flag=0 "
                     "n1=Business: 55,6,,,on"))
      << bar;
}

TEST_F(LookupTest, WithoutPopupSupportTheDialControlStaysHiddenAndAddIsShown) {
  Start("9.0.0.2711");
  ASSERT_FALSE(modGlobals::gPopupMenusSupported);
  const std::string id = AddContact("FullName=\"Jo Smith\" MobileTelephoneNumber=3", "C");
  Script("select " + id);
  const std::string bar = Bar(Explorer());
  EXPECT_NE(std::string::npos, bar.find("dial=Dial Jo Smith,off add=Add Jo Smith,C,S,,on launch=off blank=C"))
      << bar;
}

TEST_F(LookupTest, TheFlatLayoutIsFilledLikeThePopup) {
  PutUser("UsePopupMenus", 0);
  Start();
  ASSERT_EQ(0, modGlobals::gUsePopupMenus);
  const std::string id = AddContact("FullName=\"Jo Smith\" MobileTelephoneNumber=3", "C");
  Script("select " + id);
  const std::string bar = Bar(Explorer());
  EXPECT_NE(std::string::npos, bar.find("dial=Dial Jo Smith,on add=Add Jo Smith,C,S,,on launch=off blank=C"))
      << bar;
  EXPECT_NE(std::string::npos, bar.find("n3=Mobile: 3,C,S,,on")) << bar;
}

TEST_F(LookupTest, ANumberThatCannotBeReadCountsAsPresent) {
  Start();
  const std::string id = AddContact("FullName=\"Jo Smith\"", "C");
  kt::com::FailNext(
      kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(kt::outlook::dispid::kHomeTelephoneNumber));
  Script("select " + id);
  const std::string bar = Bar(Explorer());
  // Its caption cannot be written; the rest of its button's steps are.
  EXPECT_NE(std::string::npos, bar.find("dial=Dial Jo Smith,on add=Add Jo Smith,C,S,,on launch=off blank=C"))
      << bar;
  EXPECT_NE(std::string::npos, bar.find("n4=Home,C,S,,on")) << bar;
}

TEST_F(LookupTest, AWindowWithoutTheBarIsLeftAlone) {
  Start();
  const std::string id = AddContact("FullName=\"Jo Smith\" MobileTelephoneNumber=3", "C");
  const std::string before = Bar(Explorer());
  modGlobals::gLastEntryID = "L";
  modGlobals::gAppName = "Another";
  Script("select " + id);
  modGlobals::gAppName = "Tessaroval";
  EXPECT_EQ(before, Bar(Explorer()));
  EXPECT_EQ("L", modGlobals::gLastEntryID);
}

}  // namespace

// The contact's buttons share its EntryID as their Tag, and Office fires a
// click on every button with the clicked one's Tag: clicking Add must not
// also dial each number (nor launch).
#include "client_stand_in.h"

namespace {

TEST_F(LookupTest, AClickOnOneOfAContactsButtonsSendsOnlyThatButtonsRequest) {
  Start();
  const std::string first = AddContact(kFirst, "A");
  Script("select " + first);
  ClientStandIn client;
  Script("click 1 Tessaroval 2.3");    // Add
  Script("click 1 Tessaroval 2.2.3");  // Mobile
  const std::vector<std::string> requests = client.Requests();
  ASSERT_EQ(2u, requests.size());
  const QV_COPYDATA_COMMAND add = QvReadCopyData(requests[0].data(), requests[0].size());
  const QV_COPYDATA_COMMAND dial = QvReadCopyData(requests[1].data(), requests[1].size());
  EXPECT_EQ(CMD_ADD_CONTACT, add.cmdtype);
  EXPECT_EQ(first, add.eid);
  EXPECT_EQ(CMD_START_SESSION, dial.cmdtype);
  EXPECT_EQ(3, dial.autodialtype);
  EXPECT_EQ(first, dial.eid);
}

}  // namespace
