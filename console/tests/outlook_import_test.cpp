// Outlook contacts onto the call list through the real panel and the Outlook
// host's own objects: the selection of the main window (progress window from
// six items, items that are not contacts skipped, rows selected), the open
// item window and a contact by EntryID with the requested number type, the
// e-mail addresses, and the look-up by name and company or by number.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "console/GroupItemsFile.h"
#include "outlook_fixture.h"

using namespace kt::console;
using namespace kt::client;

namespace {

// The progress window is found by this title with FindWindowA, both while the import runs and
// after it ends.
constexpr char kProgressText[] = "Adding selected Outlook contacts...";

// The panel, noting whether the progress window was up whenever the import
// refreshed the buttons (it does after each contact it selects).
class WatchedPanel : public CDialout {
 public:
  using CDialout::CDialout;
  // Each time the import refreshes the buttons, this records whether the progress window exists at
  // that moment. A window that appears and goes again between two refreshes is never noted.
  void ApplyButtonRule(bool click) override {
    if (::FindWindowA(nullptr, kProgressText)) progress_seen = true;
    CDialout::ApplyButtonRule(click);
  }
  bool progress_seen = false;
};

// For example, ("Ann ", 3) gives "Ann 3".
std::string Numbered(const char* base, int i) { return base + std::to_string(i); }

}  // namespace

class OutlookImportTest : public OutlookPanelTest {
 protected:
  void SetUp() override {
    OutlookPanelTest::SetUp();
    // Every panel in these tests is a WatchedPanel. ProgressSeen's static_cast depends on this
    // factory.
    make_panel_ = [](CTessarovalDlg& main, std::unique_ptr<SessionApi> session) -> std::unique_ptr<CDialout> {
      return std::make_unique<WatchedPanel>(&main, std::move(session));
    };
  }
  bool ProgressSeen() { return static_cast<WatchedPanel&>(panel()).progress_seen; }
};

TEST_F(OutlookImportTest, TheSelectionOfTheMainWindowIsImportedAndSelected) {
  struct Case {
    const char* label;
    int contacts;
    bool mail_first;
    std::vector<std::string> setup;  // after the selection
    bool imported;
    bool progress;
  };
  const Case cases[] = {
      {"five contacts: no progress window", 5, false, {}, true, false},
      {"six contacts: a progress window", 6, false, {}, true, true},
      {"a mail and two contacts: the mail is skipped", 2, true, {}, true, false},
      {"a folder shown as a web view: nothing", 2, false, {"webview on"}, false, false},
      {"a main window without a folder: nothing", 2, false, {"explorer no-folder"}, false, false},
      {"no main window: nothing", 2, false, {"explorer none"}, false, false},
  };
  // Contacts stay in the host's store from case to case. This counter keeps names and business
  // numbers distinct across all the cases. With next = 3 the contact is "Ann 3" with "(212)
  // 555-0103".
  int next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty saved call list. Otherwise the rows imported by earlier cases
    // would come back.
    FreshCallList();
    // This undoes what an earlier case's setup lines changed, the folder, the web view or the
    // missing main window, before the new selection is made.
    Host({"explorer folder Contacts", "webview off"});
    std::string select = "select";
    // The mail's EntryID goes first in the selection, so the import meets an item that is not a
    // contact before any contact.
    if (c.mail_first) select += " " + Host({"add-mail Subject=Hello To=ann@example.com"});
    std::vector<std::string> imported;
    for (int i = 1; i <= c.contacts; ++i) {
      const std::string name = Numbered("Ann ", ++next);
      select += " " + AddContact("FullName=\"" + name + "\" BusinessTelephoneNumber=\"(212) 555-0" +
                                 std::to_string(100 + next) + "\"");
      if (c.imported) imported.push_back(name);
    }
    Host({select});
    // The setup lines run after the selection. A selection exists, and only the state of the main
    // window makes it unusable.
    for (const std::string& line : c.setup) Host({line});
    std::sort(imported.begin(), imported.end());
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      main.m_nPendingAutoDial = 0;
      // An empty EntryID makes the import take the main window's current selection.
      panel.LoadOutlookContact("", "", &main.m_nPendingAutoDial);
      EXPECT_EQ(imported, Names());
      // Every imported row ends selected: the first alone, each later one added.
      EXPECT_EQ(imported, Names(true));
      // Five contacts never raise the progress window, and six always do.
      EXPECT_EQ(c.progress, ProgressSeen());
      // Whatever happens, the progress window is gone once the import returns.
      EXPECT_FALSE(::FindWindowA(nullptr, kProgressText));
    });
  }
}

// A later contact's box runs the message loop; a status change there
// re-sorts the call list. The party loaded last is still the one selected
// at the end, found by its DataId, not by the row it had.
TEST_F(OutlookImportTest, TheLastLoadedPartyIsSelectedAfterALaterBoxReSortsTheList) {
  FreshCallList();
  Host({"explorer folder Contacts", "webview off"});
  const std::string bo = AddContact("FullName=\"Bo\" BusinessTelephoneNumber=\"(212) 555-0140\"");
  const std::string zed = AddContact("FullName=\"Zed\"");
  Host({"select " + bo + " " + zed});
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    // Cy, with DataId 50, is listed first, ahead of the imported Bo.
    AddParty(50, "Cy");
    main.m_nPendingAutoDial = 0;
    ui().script().ExpectBox("Import Contacts",
                            "Zed could not be added because they did not have a valid phone number.", IDOK,
                            [&](HWND) {
                              // While the box is up, Bo is at row 0. Changing Cy's status re-sorts
                              // the list and moves Bo to row 1. The row Bo had before the box is
                              // then out of date.
                              ASSERT_EQ(0, parties().FindParty("Bo", ""));
                              SetStatus(parties().FindByDataId(50), kPartyTimedOut);
                              ASSERT_EQ(1, parties().FindParty("Bo", ""));
                            });
    panel.LoadOutlookContact("", "", &main.m_nPendingAutoDial);
    EXPECT_EQ((std::vector<std::string>{"Bo", "Cy"}), Names());
    // Only Bo ends selected. Zed was never added, and Cy was not part of the import.
    EXPECT_EQ(std::vector<std::string>{"Bo"}, Names(true));
  });
}

// A selection goes into grpitems.dat once and the call list is sorted once,
// at the end, not once a contact; a box on the way (a contact without a
// number) lets the rest of the program run, so the contacts before it are
// written and sorted first.
TEST_F(OutlookImportTest, ASelectionIsSavedAndSortedOnceAndBeforeABoxOnTheWay) {
  FreshCallList();
  Host({"explorer folder Contacts", "webview off"});
  std::string select = "select";
  for (const char* name : {"Cy", "Ann", "Bo"})
    select += " " + AddContact(std::string("FullName=") + name + " BusinessTelephoneNumber=\"212-555-0150\"");
  select += " " + AddContact("FullName=Zed");
  select += " " + AddContact("FullName=Al BusinessTelephoneNumber=\"212-555-0151\"");
  Host({select});
  // These are the call list's names in row order, unsorted, so they show whether the list itself
  // was sorted.
  const auto rows = [&] {
    std::vector<std::string> names;
    for (int row = 0; row < parties().GetCount(); ++row)
      names.push_back(parties().GetItemText(row, kPartyName));
    return names;
  };
  // These are the names stored in grpitems.dat: each NAME= line with its \r removed, sorted so
  // that the file's order does not matter.
  const auto saved = [] {
    std::ifstream in(kt::client::DataFolder() / kGroupItemsFile, std::ios::binary);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("NAME=", 0) == 0) names.push_back(line.substr(5, line.find('\r') - 5));
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // Each write of the call list logs "numitems=" once, so this counts the writes so far.
  const auto saves = [&] {
    const std::string log = Log();
    std::size_t count = 0;
    for (std::size_t at = log.find("numitems="); at != std::string::npos; at = log.find("numitems=", at + 1))
      ++count;
    return count;
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    main.m_nPendingAutoDial = 0;
    const std::size_t saves_before = saves();
    ui().script().ExpectBox("Import Contacts",
                            "Zed could not be added because they did not have a valid phone number.", IDOK,
                            [&](HWND) {
                              // When the box for Zed comes up, the three contacts before Zed are
                              // already written and sorted in the list. Al is not yet.
                              EXPECT_EQ((std::vector<std::string>{"Ann", "Bo", "Cy"}), saved());
                              EXPECT_EQ((std::vector<std::string>{"Ann", "Bo", "Cy"}), rows());
                            });
    panel.LoadOutlookContact("", "", &main.m_nPendingAutoDial);
    EXPECT_EQ((std::vector<std::string>{"Al", "Ann", "Bo", "Cy"}), saved());
    EXPECT_EQ((std::vector<std::string>{"Al", "Ann", "Bo", "Cy"}), rows());
    EXPECT_EQ((std::vector<std::string>{"Al", "Ann", "Bo", "Cy"}), Names(true));
    // The import writes twice: once before Zed's box and once at the end. Zed adds nothing, and
    // the contacts do not get one write each.
    EXPECT_EQ(saves_before + 2, saves()) << "one save before the box, one at the end";
  });
}

TEST_F(OutlookImportTest, TheRequestedNumberTypeOfTheItemWindowAndOfAnEntryId) {
  const std::string no_mobile = AddContact("FullName=\"Bo Work\" BusinessTelephoneNumber=\"212-555-0120\"");
  const std::string with_mobile = AddContact(
      "FullName=\"Cy Mobile\" BusinessTelephoneNumber=\"212-555-0130\" MobileTelephoneNumber=\"(212) "
      "555-0131\"");
  struct Case {
    const char* label;
    std::string open;  // the item window's contact, or none
    // With "6", the request goes through a separate `requested` of 3, the mobile type, and the
    // contact comes from the item window. Any other value is looked up as an EntryID, with the
    // pending dial as the request.
    std::string eid;   // "6", an EntryID, or an unknown one
    int pending_before;
    int pending_after;
    const char* name;    // the imported party, or null
    const char* number;  // its number dialled
  };
  const Case cases[] = {
      {"item window, no mobile: the pending dial is cleared", no_mobile, "6", 0, 0, "Bo Work", "2125550120"},
      {"item window with a mobile: it is dialled", with_mobile, "6", 0, 3, "Cy Mobile", "2125550131"},
      {"by EntryID, no mobile: the pending dial stays", "", no_mobile, 3, 3, "Bo Work", "2125550120"},
      {"by EntryID with a mobile", "", with_mobile, 3, 3, "Cy Mobile", "2125550131"},
      {"no item window: nothing, and no dial left pending", "", "6", 3, 0, nullptr, nullptr},
      {"an unknown EntryID: nothing, and no dial left pending", "", "00AB", 3, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.open.empty()) {
      while (host_->ActiveInspector()) Host({"close-inspector"});
    } else {
      Host({"open " + c.open});
    }
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      // As at start-up: the request's type is the pending one.
      main.m_nPendingAutoDial = c.pending_before;
      int requested = 3;
      panel.LoadOutlookContact(c.eid.c_str(), "", c.eid == "6" ? &requested : &main.m_nPendingAutoDial);
      // The item window changes the pending dial: without a mobile it becomes 0, and with one it
      // becomes 3. A known EntryID leaves the pending dial as it was, and a failed look-up clears
      // it.
      EXPECT_EQ(c.pending_after, main.m_nPendingAutoDial);
      if (!c.name) {
        EXPECT_TRUE(Names().empty());
        return;
      }
      EXPECT_EQ(std::vector<std::string>{c.name}, Names(true));
      const GroupItem* record = Record(c.name);
      ASSERT_TRUE(record);
      // A mobile number, when there is one, is the default that gets dialled. Otherwise it is the
      // business number.
      EXPECT_EQ(c.number, record->def);
    });
  }
}

TEST_F(OutlookImportTest, TheDefaultEmailIsTheFirstAddressWithAnAtSign) {
  struct Case {
    const char* label;
    std::string fields;
    // The expected addresses: each of the three is emptied only if it comes before the first
    // address containing "@". The default is that first address, or empty.
    std::vector<std::string> expected;  // email1, email2, email3, default
  };
  const Case cases[] = {
      {"the first has one",
       "Email1Address=a@x.example Email2Address=b@x.example",
       {"a@x.example", "b@x.example", "", "a@x.example"}},
      {"the second has one: the first is emptied, a third without one stays",
       "Email1Address=nobody Email2Address=b@x.example Email3Address=third",
       {"", "b@x.example", "third", "b@x.example"}},
      {"none has one: all empty",
       "Email1Address=one Email2Address=two Email3Address=three",
       {"", "", "", ""}},
      {"an address of another type is read in its SMTP form",
       "Email1Address=\"/o=Org/cn=ann\" Email1AddressType=EX Email1SmtpAddress=ann@x.example",
       {"ann@x.example", "", "", "ann@x.example"}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = Numbered("Mail ", ++i);
    const std::string eid =
        AddContact("FullName=\"" + name + "\" BusinessTelephoneNumber=212-555-0140 " + c.fields);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      // The request "0" is passed here, while the other tests pass an empty one.
      panel.LoadOutlookContact(eid.c_str(), "0", &main.m_nPendingAutoDial);
      const GroupItem* record = Record(name);
      ASSERT_TRUE(record);
      EXPECT_EQ(c.expected,
                (std::vector<std::string>{record->email1, record->email2, record->email3, record->defeml}));
    });
  }
}

TEST_F(OutlookImportTest, AContactIsFoundByNameAndCompanyOrByNumber) {
  const std::string three_words = AddContact(
      "FullName=\"Ann Marie Lee\" FirstName=Ann LastName=Lee CompanyName=Acme "
      "BusinessTelephoneNumber=\"(212) 555-0150\"");
  const std::string by_words = AddContact(
      "FullName=\"Dr. Bo Stone\" FirstName=Dr. LastName=Stone CompanyName=Brick "
      "HomeTelephoneNumber=\"(212) 555-0160\"");
  const std::string company_only = AddContact("CompanyName=Solo OtherTelephoneNumber=\"(212) 555-0170\"");
  const std::string two_numbers = AddContact(
      "FullName=\"Di Two\" MobileTelephoneNumber=\"(212) 555-0180\" HomeTelephoneNumber=\"(212) 555-0180\"");
  struct Case {
    const char* label;
    const char* name;
    const char* company;
    const char* number;
    int mode;
    int expected;
    std::string eid;
  };
  const Case cases[] = {
      {"three words with a company, as the display name", "Ann Marie Lee", "Acme", "", 1, 1, three_words},
      {"the same company required", "Ann Marie Lee", "Other", "", 1, 0, ""},
      {"first and last word as given name and surname", "Dr. Jo Stone", "Brick", "", 1, 1, by_words},
      {"no name: the company alone", "", "Solo", "", 1, 1, company_only},
      {"no company: the display name", "Di Two", "", "", 1, 1, two_numbers},
      {"neither name nor company", "", "", "", 1, 0, ""},
      {"a business number is type 1", "", "", "(212) 555-0150", 2, 1, three_words},
      {"a home number is type 4", "", "", "(212) 555-0160", 2, 4, by_words},
      {"an other number is type 5", "", "", "(212) 555-0170", 2, 5, company_only},
      {"mobile before home: type 3", "", "", "555-0180", 2, 3, two_numbers},
      {"a number nobody has", "", "", "(212) 555-0199", 2, 0, ""},
      {"another mode", "Di Two", "", "", 3, 0, ""},
  };
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    kt::outlook::_Application app;
    ASSERT_EQ(S_OK, kt::outlook::_Application::Create(&app));
    const ComPtr<IDispatch> items =
        app.GetNamespace("MAPI").GetDefaultFolder(kt::outlook::kFolderContacts).Items();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      // "left over" starts in both outputs. A miss must then be seen clearing them, and a hit
      // replacing them.
      std::string eid = "left over";
      std::string sid = "left over";
      // Mode 1 matches on name and company, and mode 2 matches on number. The answer is the
      // matched number's type: 1 business, 3 mobile, 4 home, 5 other. 0 means no match, and mode 3
      // always gives 0. For example, "Dr. Jo Stone" matches Stone's contact because its first and
      // last words equal the given name and surname.
      EXPECT_EQ(c.expected,
                panel.FindOutlookContactByNumber(c.name, c.company, c.number, c.mode, eid, sid, items.Get()));
      EXPECT_EQ(c.eid, eid);
      // The second output is filled exactly when an EntryID is found, and emptied when none is.
      EXPECT_EQ(c.eid.empty(), sid.empty());
    }
    // The main window's look-up: Outlook's contacts, by number.
    std::string eid;
    std::string sid;
    // The two-argument look-up searches Outlook's own contacts by number. It finds Stone's home
    // number, type 4.
    EXPECT_EQ(4, panel.FindOutlookContactByNumber("(212) 555-0160", eid, sid));
    EXPECT_EQ(by_words, eid);
    // When creating the Outlook object fails once with class-not-registered, the look-up returns
    // -1 and clears the EntryID.
    kt::com::FailNext(kt::com::Call::Create, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(-1, panel.FindOutlookContactByNumber("(212) 555-0160", eid, sid));
    EXPECT_EQ("", eid);
  });
}

// The call list and the store keep a name and a company of 127 characters;
// a longer text from Outlook is cut to that before anything looks it up, so
// that loading the contact again finds its party.
TEST_F(OutlookImportTest, LongTextsFromOutlookAreCutToWhatTheStoreKeepsSoAReloadMerges) {
  const std::string long_name = "Ann " + std::string(4000, 'n');
  const std::string long_company = std::string(3000, 'c');
  const std::string eid = AddContact("FullName=\"" + long_name + "\" CompanyName=\"" + long_company +
                                     "\" BusinessTelephoneNumber=\"212-555-0190\"");
  // kNameMax is the length the call list and the store keep. The expected name and company are the
  // first kNameMax characters of the long texts.
  const std::string name = long_name.substr(0, kNameMax);
  const std::string company = long_company.substr(0, kNameMax);
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    for (const char* load : {"first load", "loaded again"}) {
      SCOPED_TRACE(load);
      panel.LoadOutlookContact(eid.c_str(), "", &main.m_nPendingAutoDial);
      // The second load finds the party under the cut name and company and merges with it. Still
      // only one row and one store record exist.
      ASSERT_EQ(1, parties().GetCount()) << Log();
      ASSERT_EQ(1, panel.Store().GetCount());
    }
    EXPECT_EQ(name, std::string(parties().GetItemText(0, kPartyName)));
    EXPECT_EQ(company, std::string(parties().GetItemText(0, kPartyCompany)));
    const GroupItem& record = panel.Store().Item(0);
    EXPECT_EQ(name, record.name);
    EXPECT_EQ(company, record.company);
    EXPECT_EQ("2125550190", record.def);
    EXPECT_TRUE(Logged("Successfully added contact to call list [" + name + " | " + company + "]"));
    // Not even the log holds more of the name than the cut length.
    EXPECT_FALSE(Logged(long_name.substr(0, kNameMax + 1)));
  });
}
