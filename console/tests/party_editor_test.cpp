// The party editor on the real panel inside the real main window, made
// through the program's own factory: the checks of OK as one table of typed
// forms, accepted forms and their records as "grpitems.dat" holds them, the
// edit mode with its duplicate-name rule and its lock while in a call, and
// Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/DialPermissions.h"
#include "console/AddPDlg.h"
#include "console/ClientParts.h"
#include "console/GroupItemsFile.h"
#include "panel_fixture.h"
#include "skin/skin_control.h"
#include "win32/controls.h"
#include "win32/list_controls.h"

using namespace kt::console;
using namespace kt::client;

namespace {

using Fields = std::map<UINT, std::string>;

constexpr char kNameInUse[] = "That name is already in use. Please choose another.";

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

class PartyEditorTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    RegisterAddPDlgResources();
    parts_.party_editor = [this, make = MakeMainWindowParts().party_editor](CTessarovalDlg& main) {
      auto editor = make(main);
      editor_ = editor.get();
      return editor;
    };
    SetAllowIntl(false);
    SetAllowTollFree(false);
  }

  HWND Editor() const { return editor_->m_hWnd; }
  HWND Control(UINT id) const { return ::GetDlgItem(Editor(), static_cast<int>(id)); }
  bool Shown() const { return ::IsWindowVisible(Editor()) != FALSE; }
  bool Enabled(UINT id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }

  // The add form as the panel opens it (main window disabled).
  void OpenAdd() {
    panel().OpenAddPartyDialog();
    ASSERT_NE(nullptr, editor_);
    ASSERT_TRUE(Shown());
  }
  void OpenEdit(int data_id) {
    panel().EditParty(data_id);
    ASSERT_NE(nullptr, editor_);
    ASSERT_TRUE(Shown());
  }
  void Fill(const Fields& fields) {
    for (const auto& [id, text] : fields)
      ASSERT_TRUE(ui().SetText(Editor(), static_cast<int>(id), text)) << id;
  }
  // Picks chooser index `index` as a person would.
  void ChooseEmailSlot(int index) {
    ::SendMessageA(Control(IDC_PARTY_EMAIL_CHOOSER), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageA(Editor(), WM_COMMAND, MAKEWPARAM(IDC_PARTY_EMAIL_CHOOSER, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(Control(IDC_PARTY_EMAIL_CHOOSER)));
    ui().RunUntilIdle();
  }
  int ChooserIndex() const {
    return static_cast<int>(::SendMessageA(Control(IDC_PARTY_EMAIL_CHOOSER), CB_GETCURSEL, 0, 0));
  }
  // OK, answering the one box it is expected to show.
  void ConfirmRejected(const std::string& caption, const std::string& text) {
    ui().script().ExpectBox(caption, text, IDOK);
    const std::size_t before = ui().script().Boxes().size();
    ASSERT_TRUE(ui().Click(Editor(), IDOK));
    const auto boxes = ui().script().Boxes();
    ASSERT_EQ(before + 1, boxes.size()) << text;
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes.back().icon());
    EXPECT_TRUE(Shown());
  }
  // The focused field holds the focus with all its text selected.
  void ExpectFocused(UINT id) {
    EXPECT_EQ(Control(id), ui().Focus()) << "focus on " << id;
    DWORD start = 1;
    DWORD end = 0;
    ::SendMessageA(Control(id), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(ui().Text(Editor(), static_cast<int>(id)).size(), end);
  }

  std::filesystem::path ItemsFile() const { return DataFolder() / kGroupItemsFile; }
  // The records of "grpitems.dat" as a fresh reader sees them.
  std::vector<GroupItem> SavedItems() const {
    std::vector<GroupItem> items;
    ReadGroupItems(FileText(ItemsFile()), [&](GroupItem& item) { items.push_back(item); });
    return items;
  }
  GroupItem SavedItem(const std::string& name) const {
    for (const GroupItem& item : SavedItems()) {
      if (item.name == name) return item;
    }
    ADD_FAILURE() << name << " not saved";
    return {};
  }
  // A stored party with `groups`, on the call list.
  int StoreParty(int data_id, const std::string& name, const std::string& groups) {
    GroupItem item;
    item.data_id = data_id;
    item.name = name;
    item.company = "Co";
    item.groups = groups;
    item.work1 = "2125550100";
    item.work1ext = "12";
    item.work2 = "3125550111";
    item.mobile = "6465550122";
    item.def = item.work1;
    item.defext = item.work1ext;
    item.email1 = "a@example.com";
    item.email3 = "c@example.com";
    item.defeml = item.email3;
    panel().Store().AddParty(item);
    parties().AddParty(name, item.def, item.defext, "Co", data_id, nullptr);
    return parties().FindByDataId(data_id);
  }

  kt::client::PartyEditorPart* editor_ = nullptr;
};

// Every check of OK in turn: its text, the field that takes the focus, the
// form left open and nothing stored.
TEST_F(PartyEditorTest, EachFaultShowsItsTextFocusesItsFieldAndStoresNothing) {
  struct Case {
    Fields fields;
    std::string text;
    UINT focus;
    int chooser = 0;  // the chooser's index afterwards
  };
  const std::string re_enter = " \nPlease re-enter the phone number.";
  const std::vector<Case> cases = {
      {{{IDC_PARTY_WORK1, "2125550101"}},
       "You must enter a name or company for the contact.",
       IDC_PARTY_NAME},
      {{{IDC_PARTY_NAME, " *** "}, {IDC_PARTY_COMPANY, "--"}, {IDC_PARTY_WORK1, "2125550101"}},
       "You must enter a name or company for the contact.",
       IDC_PARTY_NAME},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK1, "800-555-0100"}},
       "The Business 1 phone number cannot be toll free." + re_enter,
       IDC_PARTY_WORK1},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK2, "011 44 20 7946 0000"}},
       "The Business 2 phone number must be a 10-digit domestic number." + re_enter,
       IDC_PARTY_WORK2},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_MOBILE, "555-0101"}},
       "The Mobile phone number must be 10 digits.",
       IDC_PARTY_MOBILE},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK1, "2125550101"}, {IDC_PARTY_HOME, "212-555-01A1"}},
       "The Home phone number contains some invalid digits." + re_enter,
       IDC_PARTY_HOME},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_OTHER, "(888) 555-0100"}},
       "The Alternate phone number cannot be toll free." + re_enter,
       IDC_PARTY_OTHER},
      {{{IDC_PARTY_NAME, "Ann"}}, "You must enter a least one phone number.", IDC_PARTY_WORK1},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK1, "2125550101"}, {IDC_PARTY_WORK1_EXT, "12x"}},
       "The Business 1 extension number may only contain digits, # or *. \nPlease re-enter the extension "
       "number.",
       IDC_PARTY_WORK1_EXT},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK2, "2125550101"}, {IDC_PARTY_WORK1_EXT, "12"}},
       "You must enter the Business 1 phone number if you have entered a corresponding extension number.",
       IDC_PARTY_WORK1},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK1, "2125550101"}, {IDC_PARTY_WORK2_EXT, "7"}},
       "You must enter the Business 2 phone number if you have entered a corresponding extension number.",
       IDC_PARTY_WORK2},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK1, "2125550101"}, {IDC_PARTY_OTHER_EXT, "#9"}},
       "You must enter the Alternate phone number if you have entered a corresponding extension number.",
       IDC_PARTY_OTHER},
      {{{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK1, "2125550101"}, {IDC_PARTY_EMAIL1, "ann.example.com"}},
       "Email 1 address is invalid. \nPlease re-enter the Email 1 address.",
       IDC_PARTY_EMAIL1},
      // Texts the party list file cannot keep (it would drop the record at the
      // next start): control characters (typing gives no byte that is no
      // UTF-8 character: the edit takes a character whole or not at all).
      {{{IDC_PARTY_NAME, "Jo\xc2\x85s"}, {IDC_PARTY_WORK1, "2125550101"}},
       "The name may only contain letters, digits, punctuation and spaces. \nPlease re-enter the name.",
       IDC_PARTY_NAME},
      {{{IDC_PARTY_COMPANY, "M\xc2\x85ller AG"}, {IDC_PARTY_WORK1, "2125550101"}},
       "The company may only contain letters, digits, punctuation and spaces. \nPlease re-enter the company.",
       IDC_PARTY_COMPANY},
      {{{IDC_PARTY_NAME, "Ann"},
        {IDC_PARTY_WORK1, "2125550101"},
        {IDC_PARTY_EMAIL1, "jos\xc2\x85@example.com"}},
       "Email 1 address is invalid. \nPlease re-enter the Email 1 address.",
       IDC_PARTY_EMAIL1},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      OpenAdd();
      Fill(c.fields);
      ConfirmRejected("New Party", c.text);
      ExpectFocused(c.focus);
      EXPECT_EQ(c.chooser, ChooserIndex());
      EXPECT_FALSE(::IsWindowEnabled(main.m_hWnd));
      EXPECT_EQ(0, panel.Store().GetCount());
      ASSERT_TRUE(ui().Click(Editor(), IDCANCEL));
    }
    // A bad address behind a hidden slot: the chooser moves to it and shows it.
    for (int slot : {1, 2}) {
      OpenAdd();
      Fill({{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK1, "2125550101"}});
      ChooseEmailSlot(slot);
      Fill({{kPartyEmailFields[slot], "nobody"}});
      ChooseEmailSlot(0);
      EXPECT_FALSE(ui().IsVisible(Editor(), static_cast<int>(kPartyEmailFields[slot])));
      const std::string n = std::to_string(slot + 1);
      ConfirmRejected("New Party",
                      "Email " + n + " address is invalid. \nPlease re-enter the Email " + n + " address.");
      EXPECT_EQ(slot, ChooserIndex());
      EXPECT_TRUE(ui().IsVisible(Editor(), static_cast<int>(kPartyEmailFields[slot])));
      EXPECT_FALSE(ui().IsVisible(Editor(), IDC_PARTY_EMAIL1));
      ExpectFocused(kPartyEmailFields[slot]);
      ASSERT_TRUE(ui().Click(Editor(), IDCANCEL));
    }
    EXPECT_FALSE(std::filesystem::exists(ItemsFile()));
  });
}

// Forms that pass, each added and read back from "grpitems.dat": numbers as
// ten plain digits, extensions with their symbols, the default number and
// the default address as the rules pick them.
TEST_F(PartyEditorTest, AcceptedFormsAreStoredAsTheRulesSay) {
  struct Case {
    Fields fields;
    UINT default_button = 0;
    int chooser = 0;
    GroupItem want;  // name, company, numbers, def, defext, defeml
  };
  const auto item = [](std::string name, std::string company, std::string work1, std::string work1ext,
                       std::string work2, std::string mobile, std::string home, std::string other,
                       std::string otherext, std::string def, std::string defext, std::string defeml) {
    GroupItem g;
    g.name = std::move(name);
    g.company = std::move(company);
    g.work1 = std::move(work1);
    g.work1ext = std::move(work1ext);
    g.work2 = std::move(work2);
    g.mobile = std::move(mobile);
    g.home = std::move(home);
    g.other = std::move(other);
    g.otherext = std::move(otherext);
    g.def = std::move(def);
    g.defext = std::move(defext);
    g.defeml = std::move(defeml);
    return g;
  };
  const std::vector<Case> cases = {
      // Written forms of one number; the first filled is the default.
      {{{IDC_PARTY_NAME, "  Ann"}, {IDC_PARTY_WORK1, "(212) 555-0101"}, {IDC_PARTY_WORK2, "1-212-555-0102"}},
       0,
       0,
       item("Ann", "", "2125550101", "", "2125550102", "", "", "", "", "2125550101", "", "")},
      // Only a company: it is the name too. Extensions take #, * and ;.
      {{{IDC_PARTY_COMPANY, "Acme"},
        {IDC_PARTY_OTHER, "212 555 0103"},
        {IDC_PARTY_OTHER_EXT, "12#*;3"},
        {IDC_PARTY_WORK2, "2125550104"},
        {IDC_PARTY_WORK2_EXT, "*9"}},
       IDC_PARTY_DEF_OTHER,
       0,
       item("Acme", "Acme", "", "", "2125550104", "", "", "2125550103", "12#*;3", "2125550103", "12#*;3",
            "")},
      // Home chosen but empty: the first filled (Business 2) with its extension.
      {{{IDC_PARTY_NAME, "Bob"},
        {IDC_PARTY_WORK2, "2125550105"},
        {IDC_PARTY_WORK2_EXT, "55"},
        {IDC_PARTY_MOBILE, "2125550106"}},
       IDC_PARTY_DEF_HOME,
       0,
       item("Bob", "", "", "", "2125550105", "2125550106", "", "", "", "2125550105", "55", "")},
      // Mobile chosen and filled: no extension goes with it.
      {{{IDC_PARTY_NAME, "Cy"},
        {IDC_PARTY_WORK1, "2125550107"},
        {IDC_PARTY_WORK1_EXT, "4"},
        {IDC_PARTY_MOBILE, "2125550108"}},
       IDC_PARTY_DEF_MOBILE,
       0,
       item("Cy", "", "2125550107", "4", "", "2125550108", "", "", "", "2125550108", "", "")},
      // Chooser on "Email 2", Email2 empty: Email1 when filled, else Email3.
      {{{IDC_PARTY_NAME, "Di"},
        {IDC_PARTY_WORK1, "2125550109"},
        {IDC_PARTY_EMAIL1, "di@one.example"},
        {IDC_PARTY_EMAIL3, "di@three.example"}},
       0,
       1,
       item("Di", "", "2125550109", "", "", "", "", "", "", "2125550109", "", "di@one.example")},
      {{{IDC_PARTY_NAME, "Ed"}, {IDC_PARTY_WORK1, "2125550110"}, {IDC_PARTY_EMAIL3, "ed@three.example"}},
       0,
       1,
       item("Ed", "", "2125550110", "", "", "", "", "", "", "2125550110", "", "ed@three.example")},
      // The shown slot's address wins when filled.
      {{{IDC_PARTY_NAME, "Flo"},
        {IDC_PARTY_WORK1, "2125550111"},
        {IDC_PARTY_EMAIL1, "flo@one.example"},
        {IDC_PARTY_EMAIL3, "flo@three.example"}},
       0,
       2,
       item("Flo", "", "2125550111", "", "", "", "", "", "", "2125550111", "", "flo@three.example")},
      // Characters beyond ASCII are kept, a leading one too.
      {{{IDC_PARTY_NAME, "\xc3\x89mile Jos\xc3\xa9"},
        {IDC_PARTY_COMPANY, "M\xc3\xbcller AG"},
        {IDC_PARTY_WORK1, "2125550112"},
        {IDC_PARTY_EMAIL1, "jos\xc3\xa9@example.com"}},
       0,
       0,
       item("\xc3\x89mile Jos\xc3\xa9", "M\xc3\xbcller AG", "2125550112", "", "", "", "", "", "",
            "2125550112", "", "jos\xc3\xa9@example.com")},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.want.name);
      OpenAdd();
      for (const auto& [id, text] : c.fields) {
        if (id == IDC_PARTY_EMAIL2 || id == IDC_PARTY_EMAIL3) ChooseEmailSlot(id == IDC_PARTY_EMAIL2 ? 1 : 2);
        Fill({{id, text}});
      }
      ChooseEmailSlot(c.chooser);
      if (c.default_button) {
        ASSERT_TRUE(ui().Click(Editor(), static_cast<int>(c.default_button)));
      }
      ASSERT_TRUE(ui().Click(Editor(), IDOK));
      EXPECT_FALSE(Shown());
      EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));

      const GroupItem saved = SavedItem(c.want.name);
      EXPECT_EQ(c.want.company, saved.company);
      EXPECT_EQ(c.want.work1, saved.work1);
      EXPECT_EQ(c.want.work1ext, saved.work1ext);
      EXPECT_EQ(c.want.work2, saved.work2);
      EXPECT_EQ(c.want.mobile, saved.mobile);
      EXPECT_EQ(c.want.home, saved.home);
      EXPECT_EQ(c.want.other, saved.other);
      EXPECT_EQ(c.want.otherext, saved.otherext);
      EXPECT_EQ(c.want.def, saved.def);
      EXPECT_EQ(c.want.defext, saved.defext);
      EXPECT_EQ(c.want.defeml, saved.defeml);
      EXPECT_EQ("DialPad", saved.groups);
      // The new party is on the call list, selected.
      const int row = parties().FindByDataId(saved.data_id);
      ASSERT_GE(row, 0);
      EXPECT_EQ(row, parties().GetSelectedRow());
    }
    EXPECT_EQ(static_cast<int>(cases.size()), panel.Store().GetCount());
  });
}

TEST_F(PartyEditorTest, AddOfANameAndCompanyAlreadyListedIsRefused) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    AddParty(10, "Ann", kPartyOff, "Co");
    const std::string before = FileText(ItemsFile());
    OpenAdd();
    Fill({{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_COMPANY, "Co"}, {IDC_PARTY_WORK1, "2125550101"}});
    ConfirmRejected("Add Party", kNameInUse);
    ExpectFocused(IDC_PARTY_NAME);
    EXPECT_EQ(1, panel.Store().GetCount());
    EXPECT_EQ(before, FileText(ItemsFile()));
  });
}

// Edit mode: the party's values in the fields, its record rewritten into
// "DialPad" alone, a rename onto another listed party refused.
TEST_F(PartyEditorTest, EditRewritesTheRecordIntoDialPadAndRefusesAnotherPartysName) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    StoreParty(10, "Ann", "Sales,Friends");
    StoreParty(11, "Bob", "DialPad");
    OpenEdit(10);
    EXPECT_EQ("Edit Party", ui().Text(Editor()));
    EXPECT_EQ("Ann", ui().Text(Editor(), IDC_PARTY_NAME));
    EXPECT_EQ("212-555-0100", ui().Text(Editor(), IDC_PARTY_WORK1));
    EXPECT_EQ("12", ui().Text(Editor(), IDC_PARTY_WORK1_EXT));
    EXPECT_EQ("646-555-0122", ui().Text(Editor(), IDC_PARTY_MOBILE));
    EXPECT_EQ("10", ui().Text(Editor(), IDC_PARTY_DATA_ID));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), ui().Checked(Editor(), IDC_PARTY_DEF_WORK1));
    // The default address is Email3's: the chooser shows it.
    EXPECT_EQ(2, ChooserIndex());
    EXPECT_TRUE(ui().IsVisible(Editor(), IDC_PARTY_EMAIL3));

    // Bob's name and company belong to another listed party.
    const std::string before = FileText(ItemsFile());
    Fill({{IDC_PARTY_NAME, "Bob"}});
    ConfirmRejected("Add Party", kNameInUse);
    ExpectFocused(IDC_PARTY_NAME);
    EXPECT_EQ(before, FileText(ItemsFile()));

    // Its own name is fine; the new number replaces the old.
    Fill({{IDC_PARTY_NAME, "Ann"}, {IDC_PARTY_WORK2, "1 (312) 555-0199"}});
    ASSERT_TRUE(ui().Click(Editor(), IDC_PARTY_DEF_WORK2));
    ASSERT_TRUE(ui().Click(Editor(), IDOK));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    const GroupItem saved = SavedItem("Ann");
    EXPECT_EQ(10, saved.data_id);
    EXPECT_EQ("DialPad", saved.groups);
    EXPECT_EQ("3125550199", saved.work2);
    EXPECT_EQ("3125550199", saved.def);
    EXPECT_EQ("", saved.defext);
    EXPECT_EQ("c@example.com", saved.defeml);
    EXPECT_EQ(2u, SavedItems().size());

    // A rename to a name no one has goes through too.
    OpenEdit(10);
    Fill({{IDC_PARTY_NAME, "Annie"}});
    ASSERT_TRUE(ui().Click(Editor(), IDOK));
    EXPECT_EQ(10, SavedItem("Annie").data_id);
    EXPECT_GE(parties().FindParty("Annie", "Co"), 0);
  });
}

TEST_F(PartyEditorTest, CancelLeavesTheStoreAndTheCallListAsTheyWere) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    StoreParty(10, "Ann", "DialPad");
    const std::string before = FileText(ItemsFile());
    OpenEdit(10);
    Fill({{IDC_PARTY_NAME, "Zed"}, {IDC_PARTY_WORK1, "2125550999"}});
    ASSERT_TRUE(ui().Click(Editor(), IDCANCEL));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    EXPECT_EQ(before, FileText(ItemsFile()));
    EXPECT_EQ("Ann", panel.Store().Item(0).name);
    EXPECT_GE(parties().FindParty("Ann", "Co"), 0);
    EXPECT_LT(parties().FindParty("Zed", "Co"), 0);
    // The next show starts from the party again, nothing of the typing left.
    OpenEdit(10);
    EXPECT_EQ("Ann", ui().Text(Editor(), IDC_PARTY_NAME));
    ASSERT_TRUE(ui().Click(Editor(), IDCANCEL));
    OpenAdd();
    EXPECT_EQ("Add Party", ui().Text(Editor()));
    EXPECT_EQ("", ui().Text(Editor(), IDC_PARTY_NAME));
    EXPECT_EQ("-1", ui().Text(Editor(), IDC_PARTY_DATA_ID));
  });
}

// A party in a call keeps its default number, that number's extension and
// the default buttons; the rest stays editable.
TEST_F(PartyEditorTest, PartyInACallHasItsDefaultNumberLocked) {
  struct Case {
    int status;
    int call_id;
    std::string def;  // the record's default number
    std::vector<UINT> locked;
  };
  const std::vector<UINT> all_numbers = {IDC_PARTY_WORK1,     IDC_PARTY_WORK1_EXT, IDC_PARTY_WORK2,
                                         IDC_PARTY_WORK2_EXT, IDC_PARTY_MOBILE,    IDC_PARTY_HOME,
                                         IDC_PARTY_OTHER,     IDC_PARTY_OTHER_EXT};
  const std::vector<Case> cases = {
      {kPartyOn, 5, "2125550100", {IDC_PARTY_WORK1, IDC_PARTY_WORK1_EXT}},
      {kPartyHold, 5, "6465550122", {IDC_PARTY_MOBILE}},
      {kPartyOn, 5, "9175550000", all_numbers},  // the default matches none of the five
      {kPartyOn, 0, "2125550100", {}},           // no call id
      {kPartyOff, 5, "2125550100", {}},          // off the call
  };
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    int data_id = 10;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.def + " status " + std::to_string(c.status) + " call " + std::to_string(c.call_id));
      const std::string name = "P" + std::to_string(data_id);
      StoreParty(data_id, name, "DialPad");
      GroupItem item = panel.Store().Item(panel.Store().FindByDataId(data_id));
      item.def = c.def;
      panel.Store().UpdateParty(item);
      SetStatus(parties().FindByDataId(data_id), c.status);
      parties().SetCallId(parties().FindByDataId(data_id), c.call_id);
      OpenEdit(data_id);
      for (UINT id : all_numbers) {
        const bool locked = std::find(c.locked.begin(), c.locked.end(), id) != c.locked.end();
        EXPECT_EQ(!locked, Enabled(id)) << id;
      }
      for (const PartyNumberField& field : kPartyNumberFields) {
        EXPECT_EQ(c.locked.empty(), Enabled(field.default_button)) << field.default_button;
      }
      EXPECT_TRUE(Enabled(IDC_PARTY_NAME));
      ASSERT_TRUE(ui().Click(Editor(), IDCANCEL));
      ++data_id;
    }
    // The next party opens unlocked.
    OpenAdd();
    for (UINT id : all_numbers) EXPECT_TRUE(Enabled(id)) << id;
  });
}

// A party in a call keeps the number it is called on through a saved edit:
// its row and its record's default stay, whatever the form picked.
TEST_F(PartyEditorTest, SavedEditOfAPartyInACallKeepsTheNumberItIsCalledOn) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    const auto in_call = [&](int data_id) {
      SetStatus(parties().FindByDataId(data_id), kPartyOn);
      parties().SetCallId(parties().FindByDataId(data_id), 5);
    };
    // The number shown on the row, without its type.
    const auto row_number = [&](int data_id) {
      const std::string text = parties().GetItemText(parties().FindByDataId(data_id), kPartyNumber);
      return text.substr(0, text.find(" ("));
    };
    const auto stored = [&](int data_id) { return panel.Store().Item(panel.Store().FindByDataId(data_id)); };

    // Called on a number that is none of its five: every number locked, and
    // OK picks Business 1 as the default.
    StoreParty(10, "Ann", "DialPad");
    GroupItem item = panel.Store().Item(panel.Store().FindByDataId(10));
    item.def = "9175550000";
    item.defext = "";
    panel.Store().UpdateParty(item);
    parties().RedisplayNumber(parties().FindByDataId(10), item.def, "");
    in_call(10);
    OpenEdit(10);
    ASSERT_TRUE(ui().Click(Editor(), IDOK));
    EXPECT_FALSE(Shown());
    EXPECT_EQ("917-555-0000", row_number(10));
    EXPECT_EQ("9175550000", stored(10).def);

    // Dialled by a request while its form was open: the new Business 1 is
    // kept as Business 1, not as the number of the call.
    StoreParty(11, "Bob", "DialPad");
    OpenEdit(11);
    in_call(11);
    Fill({{IDC_PARTY_WORK1, "2125550999"}});
    ASSERT_TRUE(ui().Click(Editor(), IDOK));
    EXPECT_EQ("212-555-0100 x12", row_number(11));
    EXPECT_EQ("2125550100", stored(11).def);
    EXPECT_EQ("12", stored(11).defext);
    EXPECT_EQ("2125550999", SavedItem("Bob").work1);
  });
}

TEST_F(PartyEditorTest, UnknownDataIdOpensAnEmptyAddForm) {
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    StoreParty(10, "Ann", "DialPad");
    OpenEdit(10);
    ASSERT_TRUE(ui().Click(Editor(), IDCANCEL));
    OpenEdit(99);
    EXPECT_EQ("Add Party", ui().Text(Editor()));
    EXPECT_EQ("-1", ui().Text(Editor(), IDC_PARTY_DATA_ID));
    EXPECT_EQ("", ui().Text(Editor(), IDC_PARTY_NAME));
    EXPECT_EQ("", ui().Text(Editor(), IDC_PARTY_WORK1));
    EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), ui().Checked(Editor(), IDC_PARTY_DEF_WORK1));
    EXPECT_EQ(0, ChooserIndex());
    EXPECT_EQ(Control(IDC_PARTY_NAME), ui().Focus());
    ASSERT_TRUE(ui().Click(Editor(), IDCANCEL));
  });
}

// The form as made: its edits skinned, the chooser's slots, the limits of
// every show, and a name and number handed in for a new party.
TEST_F(PartyEditorTest, FormOpensWithSkinsLimitsAndTheValuesHandedIn) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    kt::skin::ClearSkinCalls();
    ASSERT_TRUE(main.ShowAddPartyDlg("Ann Lee", "2125550101"));
    int skinned = 0;
    for (const kt::skin::SkinCall& call : kt::skin::SkinCalls()) {
      if (call.dispid == 21 && call.args.size() == 3 && call.args[1].ToAnsi() == "EditLgt") ++skinned;
    }
    EXPECT_EQ(13, skinned);
    EXPECT_EQ(3, ::SendMessageA(Control(IDC_PARTY_EMAIL_CHOOSER), CB_GETCOUNT, 0, 0));
    const auto limit = [&](UINT id) { return ::SendMessageA(Control(id), EM_GETLIMITTEXT, 0, 0); };
    EXPECT_EQ(127, limit(IDC_PARTY_NAME));
    EXPECT_EQ(20, limit(IDC_PARTY_OTHER));
    EXPECT_EQ(7, limit(IDC_PARTY_WORK2_EXT));
    EXPECT_EQ(127, limit(IDC_PARTY_EMAIL3));
    EXPECT_EQ(19, limit(IDC_PARTY_DATA_ID));
    EXPECT_EQ("Add Party", ui().Text(Editor()));
    EXPECT_EQ("2125550101", ui().Text(Editor(), IDC_PARTY_WORK1));
    ExpectFocused(IDC_PARTY_NAME);
    EXPECT_FALSE(ui().IsVisible(Editor(), IDC_PARTY_DATA_ID));
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_PARTY_DATA_ID)));
  });
}
