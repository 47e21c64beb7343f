// The mail lookup: the sender (SMTP and Exchange) or, in "Sent Items", the
// first recipient found among the contacts; no match, several matches, a
// contact without a full name, no address; the mail looked up last; an item
// window taking over the main window's bar; the unsent flag and the dial
// links; the utility objects missing; and the display name's names.
#include "HostClasses.h"
#include "LookupMail.h"
#include "com/failure.h"
#include "lookup_fixture.h"

namespace {

namespace bar = kt::office::bardispid;
using kt::com::Variant;

// The contact selected before each mail. It has no email address, so it matches none of the mails
// below. Its numbers 101 to 105 fill the five number buttons first, and Expected checks what a
// lookup leaves of them.
constexpr char kFirst[] =
    "FullName=\"Al First\" BusinessTelephoneNumber=101 Business2TelephoneNumber=102 "
    "MobileTelephoneNumber=103 HomeTelephoneNumber=104 OtherTelephoneNumber=105";

// Both tables are indexed by button number 1 to 5. Entry 0 is empty only so that index n lines up
// with button n.
const char* const kPrefixes[] = {"", "Business: ", "Business 2: ", "Mobile: ", "Home: ", "Other: "};
const char* const kFirstNumbers[] = {"", "101", "102", "103", "104", "105"};

class MailLookupTest : public LookupTest {
 protected:
  // Each AddContact gets a short name ("A", "J", "N", ...) as its second argument, and the bar
  // text shows that name in place of the contact's entry id. Expected and kMailCases refer to
  // contacts by these names.
  void SetUp() override {
    LookupTest::SetUp();
    Start();
    first_ = AddContact(kFirst, "A");
    AddContact(
        "FullName=\"Jo Smith\" FirstName=Jo LastName=Smith Email1Address=jo@a.example "
        "BusinessTelephoneNumber=201",
        "J");
    AddContact(
        "FullName=\"Ann Lee\" FirstName=Ann LastName=Lee Email2Address=ann@corp.example "
        "MobileTelephoneNumber=202",
        "N");
    AddContact("FullName=\"Bo Tan\" FirstName=Bo LastName=Tan Email1Address=bo@a.example", "B1");
    AddContact("FullName=\"Bo Tan\" Email3Address=bo@a.example HomeTelephoneNumber=203", "B2");
    // This contact has no FullName, so the bar's name must come from the mail's display name or,
    // failing that, from the address.
    AddContact(
        "FirstName=Cy LastName=Ng CompanyName=NgCo Email1Address=cy@a.example OtherTelephoneNumber=204", "Y");
    AddContact(
        "FullName=\"\xC5\x81ukasz \xC5\xBB\x61k\" FirstName=\xC5\x81ukasz LastName=\xC5\xBB\x61k "
        "MobileTelephoneNumber=205",
        "P");
    // The folder tree for the Sent Items cases has three parts. Archive sits one level below Sent
    // Items and is searched by recipient. Old sits two levels below and falls back to the sender.
    // A top-level "sent items" in other letter case also falls back to the sender.
    Script("add-folder Archive parent=\"Sent Items\"");
    Script("add-folder Old parent=Archive");
    Script("add-folder \"sent items\"");
  }

  // The bar of the main window after the first contact, then the mail.
  std::string BarForMail(const std::string& mailFields, std::string* mail) {
    // Al First is selected first so that his numbers are on the bar. A lookup that finds nothing
    // shows whether the bar kept them.
    Script("select " + first_);
    *mail = Script("add-mail " + mailFields);
    // Naming the mail "M" makes the bar's sel= field the same in every case, whatever id the host
    // gave the mail.
    Name(*mail, "M");
    Script("select " + *mail);
    return Bar(Explorer());
  }

  // The bar a mail leaves: the contact `contact` under `name` with number
  // button `button` showing `number`; or, with no contact, the Launch button.
  static std::string Expected(const char* contact, const std::string& name, int button, const char* number) {
    // With no contact, the dial popup keeps Al First's caption but is hidden, and Launch shows.
    // All five buttons stay visible with his numbers and empty further fields.
    if (!contact) {
      std::string out = "sel=M dial=Dial Al First,off add=Add Al First,,,,off launch=on blank= flag=0";
      for (int n = 1; n <= 5; ++n)
        out += " n" + std::to_string(n) + "=" + kPrefixes[n] + kFirstNumbers[n] + ",,,,on";
      return out;
    }
    // Worked example: Expected("J", "Jo Smith", 1, "201") gives "sel=M dial=Dial Jo Smith,on
    // add=Add Jo Smith,J,S,,on launch=off blank=J flag=0 n1=Business: 201,J,S,,on n2=Business 2:
    // 102,,,,off ...". Buttons 2 to 5 keep Al First's numbers but are hidden.
    const std::string c = contact;
    std::string out = "sel=M dial=Dial " + name + ",on add=Add " + name + "," + c +
                      ",S,,on launch=off blank=" + c + " flag=0";
    for (int n = 1; n <= 5; ++n) {
      out += " n" + std::to_string(n) + "=" + kPrefixes[n] +
             (n == button ? std::string(number) + "," + c + ",S,,on"
                          : std::string(kFirstNumbers[n]) + ",,,,off");
    }
    return out;
  }

  // Entry id of the Al First contact, which BarForMail selects before each mail.
  std::string first_;
};

struct MailCase {
  const char* what;
  const char* fields;
  // Short contact name from SetUp, expected on the bar's tags.
  const char* contact;  // null: none
  const char* name;
  // Number button (1 to 5) the found contact fills, or 0 with no contact.
  int button;
  const char* number;
  // True when a search runs, which the test checks by modGlobals::gLastEntryID becoming the mail's
  // id.
  bool searched;
};

// In the fourth case the Exchange sender's address belongs to Jo Smith, yet nothing is found. The
// sender name "Someone" matches no contact, and the address is not used for the search. The last
// case has a name that would match but no address, so no search runs at all.
const MailCase kMailCases[] = {
    {"an SMTP sender by address", "SenderName=\"Smith, Jo (Sales)\" SenderEmailAddress=jo@a.example", "J",
     "Jo Smith", 1, "201", true},
    {"an SMTP sender by given name and surname", "SenderName=\"Ann Lee\" SenderEmailAddress=other@x.example",
     "N", "Ann Lee", 3, "202", true},
    {"an Exchange sender by the names alone",
     "SenderName=\"Ann Lee\" SenderEmailType=EX SenderEmailAddress=\"/o=Corp/cn=ann\"", "N", "Ann Lee", 3,
     "202", true},
    {"an Exchange sender whose address a contact has",
     "SenderName=Someone SenderEmailType=EX "
     "SenderEmailAddress=jo@a.example",
     nullptr, "", 0, "", true},
    {"a mail in Sent Items: its first recipient",
     "folder=\"Sent Items\" SenderName=Me SenderEmailAddress=jo@a.example recipient=\"Ann Lee "
     "<ann@corp.example>\" "
     "recipient=\"Jo Smith <jo@a.example>\"",
     "N", "Ann Lee", 3, "202", true},
    {"a folder directly below Sent Items",
     "folder=Archive SenderEmailAddress=me@x.example "
     "recipient=\"Jo <jo@a.example>\"",
     "J", "Jo Smith", 1, "201", true},
    {"two levels below Sent Items: the sender",
     "folder=Old SenderName=Zed SenderEmailAddress=jo@a.example "
     "recipient=\"Ann Lee <ann@corp.example>\"",
     "J", "Jo Smith", 1, "201", true},
    {"a folder named Sent Items in another case: the sender",
     "folder=\"sent items\" SenderName=Zed SenderEmailAddress=jo@a.example recipient=\"Ann Lee "
     "<ann@corp.example>\"",
     "J", "Jo Smith", 1, "201", true},
    {"names beyond Windows-1252 by given name and surname",
     "SenderName=\"\xC5\x81ukasz \xC5\xBB\x61k\" SenderEmailAddress=lz@x.example", "P",
     "\xC5\x81ukasz \xC5\xBB\x61k", 3, "205", true},
    {"no match", "SenderName=\"Zed Zed\" SenderEmailAddress=zz@a.example", nullptr, "", 0, "", true},
    {"several matches: the first with a number", "SenderName=Bo SenderEmailAddress=bo@a.example", "B2",
     "Bo Tan", 4, "203", true},
    {"no full name: the cleaned display name", "SenderName=\"Cy Ng.\" SenderEmailAddress=cy@a.example", "Y",
     "Cy Ng", 5, "204", true},
    {"no full name nor display name: the address", "SenderEmailAddress=cy@a.example", "Y", "cy@a.example", 5,
     "204", true},
    {"no address: no search", "SenderName=\"Jo Smith\"", nullptr, "", 0, "", false},
};

TEST_F(MailLookupTest, TheOtherPartyOfASelectedMailIsFoundAmongTheContacts) {
  for (const MailCase& c : kMailCases) {
    SCOPED_TRACE(c.what);
    // The marker "L" is reset before each case. A case with no search must leave it, while a
    // search replaces it with the mail's id.
    modGlobals::gLastEntryID = "L";
    std::string mail;
    EXPECT_EQ(Expected(c.contact, c.name, c.button, c.number), BarForMail(c.fields, &mail));
    EXPECT_EQ(c.searched ? mail : "L", modGlobals::gLastEntryID);
  }
}

// The caption is changed by hand after the first lookup. Selecting the same mail again must keep
// "Dial Kept", because the mail id already equals modGlobals::gLastEntryID and no new search
// rewrites the bar.
TEST_F(MailLookupTest, TheMailLookedUpLastIsNotSearchedAgainInAMainWindow) {
  std::string mail;
  BarForMail("SenderEmailAddress=jo@a.example", &mail);
  ComPtr<IDispatch> dial = tessaroval_addin::LayoutControl(Explorer(), tessaroval_addin::kPosDial);
  Put(dial.Get(), bar::kCaption, Variant("Dial Kept"));
  Script("select " + mail);
  EXPECT_NE(std::string::npos, Bar(Explorer()).find("dial=Dial Kept,on")) << Bar(Explorer());
}

// Opening the mail the main window shows copies that window's bar, hand-changed caption included,
// instead of searching again.
TEST_F(MailLookupTest, AnItemWindowTakesOverTheMainWindowsBarForTheSameMail) {
  std::string mail;
  const std::string shown = BarForMail("SenderEmailAddress=jo@a.example", &mail);
  // A search would write the contact's own caption.
  ComPtr<IDispatch> dial = tessaroval_addin::LayoutControl(Explorer(), tessaroval_addin::kPosDial);
  Put(dial.Get(), bar::kCaption, Variant("Dial Copied"));
  Script("open " + mail);
  std::string expected = shown;
  // 13 is the length of "Dial Jo Smith", so only that text is swapped for the copied caption.
  expected.replace(expected.find("Dial Jo Smith"), 13, "Dial Copied");
  EXPECT_EQ(expected, Bar(Inspector()));

  // Another mail than the main window shows: reset and searched.
  const std::string other = Script("add-mail SenderName=\"Ann Lee\" SenderEmailAddress=ann@corp.example");
  Name(other, "O");
  Script("open " + other);
  const std::string bar = Bar(Inspector());
  EXPECT_NE(std::string::npos,
            bar.find("sel=O dial=Dial Ann Lee,on add=Add Ann Lee,N,S,,on launch=off blank=N flag=0"))
      << bar;
  EXPECT_EQ(other, modGlobals::gLastEntryID);
}

TEST_F(MailLookupTest, DialLinksGoOnlyIntoReceivedMailsInItemWindows) {
  // Setting gEnableZL to 1 turns the dial links on. A linked body contains "qvc:", which the
  // linked lambda looks for in the stored HTMLBody.
  modGlobals::gEnableZL = 1;
  const std::string fields =
      "SenderEmailAddress=jo@a.example BodyFormat=2 HTMLBody=\"<p>Call 212-555-0100</p>\"";
  const std::string received = Script("add-mail " + fields);
  const std::string draft = Script("add-mail folder=Drafts " + fields);
  // The stored body (the item window saves a mail the lookup changed).
  auto linked = [&](const std::string& id) {
    return state_->LoadItem(id)->Field("HTMLBody").find("qvc:") != std::string::npos;
  };

  Script("select " + received);
  EXPECT_FALSE(linked(received)) << "never in a main window";

  // The draft lives in Drafts. After opening it the test expects modGlobals::gMailUnsent to be
  // false and, after closing, the draft's stored body to have no link.
  Script("open " + draft);
  EXPECT_FALSE(modGlobals::gMailUnsent) << "the flag is cleared instead";
  Script("close-inspector");
  EXPECT_FALSE(linked(draft));

  Script("open " + received);
  EXPECT_TRUE(linked(received)) << state_->LoadItem(received)->Field("HTMLBody");
  Script("close-inspector");
}

// Every COM object creation fails with "class not registered" for as long as the failure stays
// set. The lookup must then show the Launch button and leave "L" in modGlobals::gLastEntryID. The
// failures are cleared before the checks so the assertions themselves run normally.
TEST_F(MailLookupTest, WithoutTheUtilityObjectsTheLaunchButtonShowsAndNothingIsRemembered) {
  modGlobals::gLastEntryID = "L";
  kt::com::FailNext(
      kt::com::Failure(kt::com::Call::Create, REGDB_E_CLASSNOTREG).Times(kt::com::Failure::kForever));
  std::string mail;
  const std::string bar = BarForMail("SenderEmailAddress=jo@a.example", &mail);
  kt::com::ClearFailures();
  EXPECT_EQ(Expected(nullptr, "", 0, ""), bar);
  EXPECT_EQ("L", modGlobals::gLastEntryID);

  // Only the table object missing: no contact, and the last mail kept.
  kt::com::FailNext(
      kt::com::Failure(kt::com::Call::Create, REGDB_E_CLASSNOTREG).Guid(kt::outlookhost::kMapiTableClsid));
  EXPECT_EQ(Expected(nullptr, "", 0, ""), BarForMail("SenderEmailAddress=jo@a.example", &mail));
  EXPECT_EQ("L", modGlobals::gLastEntryID);
}

TEST_F(MailLookupTest, AWindowWithoutTheBarClearsTheMailState) {
  const std::string mail = Script("add-mail SenderEmailAddress=jo@a.example");
  modGlobals::gLastEntryID = "L";
  modGlobals::gMailUnsent = true;
  // With another application name the selected window is treated as one without the add-in's bar.
  // The select must clear both the last entry id and the unsent flag. The name is restored before
  // the checks.
  modGlobals::gAppName = "Another";
  Script("select " + mail);
  modGlobals::gAppName = "Tessaroval";
  EXPECT_EQ("", modGlobals::gLastEntryID);
  EXPECT_FALSE(modGlobals::gMailUnsent);
}

TEST(MailPartyNames, TheDisplayNameIsCleanedAndSplitAtItsFirstAndLastBlank) {
  struct Case {
    const char* display;
    const char* cleaned;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"Smith, John (Sales)", "Smith John Sales", "Smith", "Sales"},
      {"Jo Smith", "Jo Smith", "Jo", "Smith"},
      {"Madonna", "Madonna", "Madonna", ""},
      {"jo.smith@a.example", "josmithaexample", "josmithaexample", ""},
      {"[Team] A. B. Cee", "Team A B Cee", "Team", "Cee"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    const tessaroval_addin::PartyNames names = tessaroval_addin::SplitDisplayName(c.display);
    EXPECT_EQ(c.cleaned, names.cleaned);
    EXPECT_EQ(c.first, names.first);
    EXPECT_EQ(c.last, names.last);
  }
}

}  // namespace
