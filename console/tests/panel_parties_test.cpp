// The conference panel's party commands, quick-dial list, context menu and
// the request of a dial link, on the real panel inside the real main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/SettingsStore.h"
#include "console/GroupItemsFile.h"
#include "panel_fixture.h"
#include "ui/menus.h"
#include "win32/list_controls.h"

using namespace kt::console;
using namespace kt::client;

namespace {

// The party editor as the panel opens it: each call recorded.
struct RecordingEditor : PartyEditorPart {
  std::vector<std::string> calls;
  void InitAddParty(const char* name, const char* number) override {
    calls.push_back(std::string("InitAddParty ") + name + "|" + number);
  }
  void ClearFields() override { calls.push_back("ClearFields"); }
  void LoadParty(int data_id) override { calls.push_back("LoadParty " + std::to_string(data_id)); }
};

// A panel whose Outlook look-up by number answers `lookup` and records what it was asked.
class LookupPanel : public CDialout {
 public:
  using CDialout::CDialout;
  int lookup = -1;
  std::vector<std::string> asked;
  int FindOutlookContactByNumber(const char* written, std::string& eid, std::string& sid) override {
    asked.emplace_back(written);
    if (lookup > 0) {
      eid = "EID";
      sid = "SID";
    }
    return lookup;
  }
};

struct Entry {
  int data_id;
  const char* name;
  const char* company;
  const char* number;
  const char* extension = "";
  const char* groups = kGroupLastDialed;
};

}  // namespace

class PanelPartiesTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    static const kt::ui::DialogTemplate editor{
        .id = 174, .caption = "Add Party", .cx = 200, .cy = 100, .items = {}};
    kt::ui::RegisterDialogTemplates(nullptr, {&editor, 1});
    parts_.party_editor = [this](CTessarovalDlg&) {
      auto dialog = std::make_unique<RecordingEditor>();
      editor_ = dialog.get();
      return dialog;
    };
    make_panel_ = [this](CTessarovalDlg& main,
                         std::unique_ptr<SessionApi> session) -> std::unique_ptr<CDialout> {
      auto panel = std::make_unique<LookupPanel>(&main, std::move(session));
      lookup_ = panel.get();
      return panel;
    };
  }

  std::vector<std::string> EditorCalls() {
    return editor_ ? std::exchange(editor_->calls, {}) : std::vector<std::string>{};
  }
  HWND Control(UINT id) const { return ::GetDlgItem(panel_window(), static_cast<int>(id)); }
  void Type(const char* text) { ASSERT_TRUE(ui().SetText(panel_window(), IDC_QUICK_DIAL, text)); }
  void Add(const char* text) {
    Type(text);
    ASSERT_TRUE(ui().Click(panel_window(), IDC_ADD));
  }
  void Remove() { panel().SendMessage(WM_COMMAND, ID_CONTEXT_REMOVE); }
  std::vector<int> SelectedIds() {
    std::vector<int> ids;
    for (int r = parties().GetNextItem(-1, LVNI_SELECTED); r >= 0;
         r = parties().GetNextItem(r, LVNI_SELECTED)) {
      ids.push_back(parties().GetDataId(r));
    }
    return ids;
  }
  void Store(const Entry& e) {
    GroupItem item;
    item.data_id = e.data_id;
    item.name = e.name;
    item.company = e.company;
    item.def = e.number;
    item.defext = e.extension;
    item.work1 = e.number;
    item.groups = e.groups;
    panel().Store().AddParty(item);
  }
  const GroupItem* Record(int data_id) {
    const int row = panel().Store().FindByDataId(data_id);
    return row >= 0 ? &panel().Store().Item(row) : nullptr;
  }
  // The quick-dial list as a drop-down fills it.
  std::vector<std::string> DropQuickDial() {
    panel().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_QUICK_DIAL, CBN_DROPDOWN),
                        reinterpret_cast<LPARAM>(Control(IDC_QUICK_DIAL)));
    std::vector<std::string> items;
    const HWND combo = Control(IDC_QUICK_DIAL);
    const auto count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[256] = {};
      ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // Picks the quick-dial entry `label` as a person does with the mouse.
  void PickQuickDial(const std::string& label) {
    const std::vector<std::string> items = DropQuickDial();
    const auto at = std::find(items.begin(), items.end(), label);
    ASSERT_NE(items.end(), at) << label;
    ASSERT_TRUE(kt::ui::PickComboItem(Control(IDC_QUICK_DIAL), static_cast<int>(at - items.begin())));
  }
  std::vector<GroupItem> SavedRecords() {
    std::ifstream in(DataFolder() / kGroupItemsFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<GroupItem> records;
    ReadGroupItems(text.str(), [&](GroupItem& item) { records.push_back(item); });
    return records;
  }
  // The context menu's items ("-" for a separator, "~" before a greyed one)
  // with the mouse at `at` (screen).
  std::vector<std::string> ContextMenu(POINT at) {
    ::SetCursorPos(at.x, at.y);
    kt::ui::ClearPopups();
    panel().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(parties().m_hWnd), MAKELPARAM(at.x, at.y));
    const auto shown = kt::ui::ShownPopups();
    if (shown.size() != 1) return {"shown " + std::to_string(shown.size())};
    EXPECT_EQ(panel_window(), shown[0].owner);
    EXPECT_EQ(at.x, shown[0].at.x);
    std::vector<std::string> items;
    for (const auto& item : shown[0].menu.items) {
      items.push_back(item.separator ? "-"
                                     : (item.enabled ? "" : "~") + item.text + " " + std::to_string(item.id));
    }
    return items;
  }
  POINT OverRow(int row) {
    RECT r{};
    parties().GetItemRect(row, &r, LVIR_BOUNDS);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(parties().m_hWnd, &p);
    return p;
  }
  POINT OverAddButton() {
    RECT r{};
    ::GetWindowRect(Control(IDC_ADD), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  RecordingEditor* editor_ = nullptr;
  LookupPanel* lookup_ = nullptr;
};

TEST_F(PanelPartiesTest, AddPutsAValidNumberOnTheListOnceAndOpensTheEditorForAnythingElse) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    Add("(212) 555-0101");
    const int row = parties().FindParty("212-555-0101", "");
    ASSERT_GE(row, 0);
    const int id = parties().GetDataId(row);
    EXPECT_EQ(std::vector<int>{id}, SelectedIds());
    EXPECT_EQ("", ui().Text(panel_window(), IDC_QUICK_DIAL));
    ASSERT_NE(nullptr, Record(id));
    EXPECT_EQ("2125550101", Record(id)->def);
    EXPECT_EQ("2125550101", Record(id)->work1);
    EXPECT_EQ(kGroupDialPad, Record(id)->groups);
    std::vector<GroupItem> saved = SavedRecords();
    ASSERT_EQ(1u, saved.size());
    EXPECT_EQ("212-555-0101", saved[0].name);
    EXPECT_EQ(kGroupDialPad, saved[0].groups);
    EXPECT_TRUE(EditorCalls().empty());
    EXPECT_TRUE(main.IsWindowEnabled());

    // The same number again: the editor, prefilled, and no second party.
    Add("2125550101");
    EXPECT_EQ(std::vector<std::string>{"InitAddParty 212-555-0101|2125550101"}, EditorCalls());
    EXPECT_FALSE(main.IsWindowEnabled());
    EXPECT_EQ(1, parties().GetCount());
    EXPECT_EQ("", ui().Text(panel_window(), IDC_QUICK_DIAL));

    // A name, a digit-led text that is no number, nothing typed.
    main.EnableWindow(TRUE);
    Add("Ann Smith");
    Add("555-12");
    ASSERT_TRUE(ui().Click(panel_window(), IDC_ADD));  // nothing typed
    EXPECT_EQ((std::vector<std::string>{"InitAddParty Ann Smith|", "InitAddParty |555-12", "ClearFields"}),
              EditorCalls());
    EXPECT_EQ(1, parties().GetCount());
    EXPECT_TRUE(SelectedIds().empty());  // the empty editor clears the selection

    // While a party is dialling a typed name opens nothing; a valid number
    // is still added, without taking the selection.
    const int ann = AddParty(10, "Ann", kPartyDialing);
    Select({ann});
    Add("Bob");
    Add("2125550102");
    EXPECT_TRUE(EditorCalls().empty());
    EXPECT_GE(parties().FindParty("212-555-0102", ""), 0);
    EXPECT_EQ(std::vector<int>{10}, SelectedIds());
  });
}

TEST_F(PanelPartiesTest, RemoveTakesTheSelectedRowsUnlessAPartyIsDialling) {
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    const int ann = AddParty(10, "Ann");
    AddParty(11, "Bob");
    const int cy = AddParty(12, "Cy", kPartyDialing);
    Select({ann});
    Remove();
    EXPECT_EQ(3, parties().GetCount());

    SetStatus(cy, kPartyOff);
    Select({parties().FindByDataId(10), parties().FindByDataId(11)});
    Remove();
    EXPECT_EQ(1, parties().GetCount());
    EXPECT_EQ(-1, parties().FindByDataId(10));
    EXPECT_EQ(nullptr, Record(10));  // a "DialPad"-only record goes with its row
  });
}

TEST_F(PanelPartiesTest, ModeratorSetUpIsRefusedDuringAConference) {
  for (const int status : {kPartyOn, kPartyDialing}) {
    SCOPED_TRACE(status);
    RunPanel([&](CTessarovalDlg& main, CDialout&) {
      const int ann = AddParty(10, "Ann", status);
      Select({ann});
      const std::size_t log_before = Log().size();
      ui().script().ExpectBox(
          "Set Up", "You cannot change moderator preferences while a conference is in progress.", IDOK);
      ASSERT_TRUE(ui().Click(panel_window(), IDC_MODERATOR_BUTTON));
      EXPECT_EQ(std::string::npos, Log().substr(log_before).find("(ShowSetupDlg())"));
      EXPECT_TRUE(main.IsWindowEnabled());
      EXPECT_EQ(std::vector<int>{10}, SelectedIds());
    });
  }
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    Select({AddParty(10, "Ann")});
    ASSERT_TRUE(ui().Click(panel_window(), IDC_MODERATOR_BUTTON));
    EXPECT_TRUE(Logged("(ShowSetupDlg())"));  // asked for; not in this build
    EXPECT_TRUE(SelectedIds().empty());
    EXPECT_TRUE(main.IsWindowEnabled());
  });
}

TEST_F(PanelPartiesTest, QuickDialListLabelsTheLastDialedEntriesNewestFirst) {
  const std::string header = kQuickDialHeader;
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> items;  // as the sorted combo box holds them
  };
  const std::vector<Case> cases = {
      {"empty store", {}, {}},
      {"no Last Dialed entry", {{5, "Ann", "Acme", "2125550101", "", kGroupDialPad}}, {}},
      {"one entry with extension and one named by its number",
       {{5, "Ann", "Acme", "2125550101", "12"}, {6, "212-555-0199", "", "2125550199"}},
       {header, "212-555-0199", "Ann - 212-555-0101 x12"}},
      // The store keeps one "Last Dialed" copy of a name and company: entries of
      // one name differ by company.
      {"two of one name: the older names its company",
       {{5, "Ann", "Acme", "2125550101"}, {6, "Ann", "Beta", "2125550102"}},
       {header, "Ann (Acme) - 212-555-0101", "Ann - 212-555-0102"}},
      {"no company or a label past 40 characters: a count that goes on",
       {{5, "Ann", "Consolidated Widgets of America", "2125550101"},
        {6, "Ann", "", "2125550102"},
        {7, "Ann", "Amalgamated Sprockets Incorporated", "2125550103"}},
       {header, "Ann (2) - 212-555-0102", "Ann (3) - 212-555-0101", "Ann - 212-555-0103"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunPanel([&](CTessarovalDlg&, CDialout&) {
      for (const Entry& e : c.entries) Store(e);
      Type("typed");
      EXPECT_EQ(c.items, DropQuickDial());
      EXPECT_EQ("", ui().Text(panel_window(), IDC_QUICK_DIAL));
    });
  }
}

TEST_F(PanelPartiesTest, ChoosingAQuickDialEntryPutsItsPartyOnTheList) {
  // The party is on the list and connected: its row is selected, nothing added.
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    AddParty(10, "Ann", kPartyOn, "Acme");
    Store({11, "Ann", "Acme", "2125550101"});
    PickQuickDial("Ann - 212-555-0101");
    EXPECT_EQ(1, parties().GetCount());
    EXPECT_EQ(std::vector<int>{10}, SelectedIds());
    EXPECT_EQ(2, panel().Store().GetCount());
    EXPECT_EQ(CB_ERR, ::SendMessageA(Control(IDC_QUICK_DIAL), CB_GETCURSEL, 0, 0));
  });
  // A copy of a party of a real group: that party comes back, dialled on the copy's number.
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    GroupItem source;
    source.data_id = 10;
    source.name = "Bob";
    source.company = "Acme";
    source.work1 = source.def = "2125550101";
    source.mobile = "2125550103";
    source.groups = "Sales";
    panel().Store().AddParty(source);
    Store({11, "Bob", "Acme", "2125550103"});
    PickQuickDial("Bob - 212-555-0103");
    const int row = parties().FindByDataId(10);
    ASSERT_GE(row, 0);
    EXPECT_EQ(1, parties().GetCount());
    EXPECT_EQ(std::vector<int>{10}, SelectedIds());
    EXPECT_EQ("2125550103", Record(10)->def);
    EXPECT_EQ("Sales,DialPad", Record(10)->groups);
    EXPECT_NE(std::string::npos, std::string(parties().GetItemText(row, kPartyNumber)).find("(M)"));
    EXPECT_EQ(2, panel().Store().GetCount());
  });
  // A copy without a source: a "DialPad" copy of it joins the list; the "Last Dialed" one stays.
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    Store({11, "Cy", "", "2125550104"});
    PickQuickDial("Cy - 212-555-0104");
    ASSERT_EQ(1, parties().GetCount());
    const int id = parties().GetDataId(0);
    EXPECT_NE(11, id);
    EXPECT_EQ(kGroupDialPad, Record(id)->groups);
    EXPECT_EQ("2125550104", Record(id)->def);
    EXPECT_EQ(kGroupLastDialed, Record(11)->groups);
    EXPECT_EQ(std::vector<int>{id}, SelectedIds());
  });
}

// A party on the list, not in a call, whose record changed after its last
// dial: choosing that dial keeps the party with every value confirmed since,
// dialled on the number the copy was dialled on.
TEST_F(PanelPartiesTest, ChoosingARecentDialOfAListedPartyKeepsItsRecord) {
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    AddParty(10, "Ann", kPartyOff, "Acme");
    GroupItem ann = *Record(10);
    ann.mobile = "6465550122";
    ann.email1 = "ann@example.com";
    panel().Store().UpdateParty(ann);
    GroupItem copy = ann;  // the copy the last dial made, before the mobile number
    copy.data_id = 11;
    copy.mobile.clear();
    copy.email1.clear();
    copy.groups = kGroupLastDialed;
    panel().Store().AddParty(copy);

    PickQuickDial("Ann - 212-555-0100");
    ASSERT_EQ(1, parties().GetCount());
    EXPECT_EQ(std::vector<int>{10}, SelectedIds());
    ASSERT_NE(nullptr, Record(10));
    EXPECT_EQ("6465550122", Record(10)->mobile);
    EXPECT_EQ("ann@example.com", Record(10)->email1);
    EXPECT_EQ(2, panel().Store().GetCount());

    // A dial of it on its mobile number makes that the number it is dialled on.
    GroupItem mobile_copy = *Record(11);
    mobile_copy.def = mobile_copy.mobile = "6465550122";
    panel().Store().UpdateParty(mobile_copy);
    PickQuickDial("Ann - 646-555-0122");
    ASSERT_EQ(1, parties().GetCount());
    EXPECT_EQ("6465550122", Record(10)->def);
    EXPECT_EQ("ann@example.com", Record(10)->email1);
  });
}

TEST_F(PanelPartiesTest, ContextMenuFollowsTheButtonsAndTheMouse) {
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    // Nothing selected, idle.
    const std::vector<std::string> idle = {"Add New Party\tCtrl+A 32791", "-", "Setup\tCtrl+S 32800"};
    EXPECT_EQ(idle, ContextMenu(OverAddButton()));
    // One idle party selected, the mouse on it: its own commands.
    const int ann = AddParty(10, "Ann");
    Select({ann});
    EXPECT_EQ((std::vector<std::string>{"Dial\tCtrl+D 32796", "-", "Edit 32841", "Remove\tDEL 32795"}),
              ContextMenu(OverRow(ann)));
    // Off the rows: "Add New Party" takes the first place and "Setup" follows.
    Select({ann});
    EXPECT_EQ((std::vector<std::string>{"Add New Party\tCtrl+A 32791", "-", "Edit 32841", "Remove\tDEL 32795",
                                        "-", "Setup\tCtrl+S 32800"}),
              ContextMenu(OverAddButton()));
    // A party dialling: Cancel Dial, and no "Setup".
    SetStatus(ann, kPartyDialing);
    Select({ann});
    const std::vector<std::string> dialling = ContextMenu(OverRow(ann));
    ASSERT_FALSE(dialling.empty());
    EXPECT_EQ("Cancel Dial\tESC 32797", dialling[0]);
    EXPECT_EQ(dialling.end(), std::find(dialling.begin(), dialling.end(), "Setup\tCtrl+S 32800"));
    // In a conference with a connected party selected.
    SetStatus(ann, kPartyOn);
    Select({ann});
    const std::vector<std::string> conference = ContextMenu(OverRow(ann));
    const std::vector<std::string> head = {"Drop\tCtrl+R 32793",  "-", "~Mute\tCtrl+M 32844",
                                           "~Hold\tCtrl+H 32845", "-", "Edit 32841"};
    ASSERT_GE(conference.size(), head.size() + 2);
    EXPECT_EQ(head, std::vector<std::string>(conference.begin(), conference.begin() + 6));
    EXPECT_EQ((std::vector<std::string>{"-", "End Call\tCtrl+E 32794"}),
              std::vector<std::string>(conference.end() - 2, conference.end()));
  });
}

TEST_F(PanelPartiesTest, DialLinkNumberBecomesASelectedDialPadPartyToDial) {
  struct Case {
    const char* what;
    const char* number;
    DWORD dlzl;
    int lookup;
    bool listed;    // the party is on the list already
    bool dialling;  // another party is dialling
    bool added;
    int pending;  // the pending auto-dial afterwards (7 before)
  };
  const Case cases[] = {
      {"invalid: dropped", "555-0101", 0, -1, false, false, false, 7},
      {"valid", "(212) 555-0101", 0, -1, false, false, true, 1},
      {"already listed", "2125550101", 0, -1, true, false, false, 1},
      {"while dialling", "2125550101", 0, -1, false, true, true, 0},
      {"look-up, Outlook unavailable", "2125550101", 1, -1, false, false, true, 1},
      {"look-up, not found", "2125550101", 1, 0, false, false, true, 1},
      {"look-up, found", "2125550101", 1, 3, false, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutUserDword("EnableDLZL", c.dlzl);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      lookup_->lookup = c.lookup;
      if (c.listed)
        panel.AddNewParty("212-555-0101", "2125550101", "", "2125550101", "", "", "", "", "", "", "", "",
                          kGroupDialPad, 1, "", "", "", "", nullptr);
      if (c.dialling) AddParty(10, "Ann", kPartyDialing);
      const int before = parties().GetCount();
      const std::size_t log_before = Log().size();
      main.m_pendingRequest.kind = kDialNumber;
      CopyField(main.m_pendingRequest.number, c.number);
      main.m_nPendingAutoDial = 7;
      panel.RunExternalRequest();
      EXPECT_EQ(kNoRequest, main.m_pendingRequest.kind);
      EXPECT_EQ(c.pending, main.m_nPendingAutoDial);
      EXPECT_EQ(before + (c.added ? 1 : 0), parties().GetCount());
      const int row = parties().FindParty("212-555-0101", "");
      const std::string logged = Log().substr(log_before);
      if (c.pending == 7) {
        EXPECT_EQ(-1, row);
        EXPECT_EQ(std::string::npos, logged.find("Zentrimax invoked from outlook browser:"));
        EXPECT_TRUE(lookup_->asked.empty());
        return;
      }
      ASSERT_GE(row, 0);
      EXPECT_NE(std::string::npos, logged.find("Zentrimax invoked from outlook browser: 2125550101"));
      const std::vector<int> selected = SelectedIds();
      const bool row_selected =
          std::find(selected.begin(), selected.end(), parties().GetDataId(row)) != selected.end();
      EXPECT_EQ(!c.dialling, row_selected);
      EXPECT_EQ(c.dlzl ? std::vector<std::string>{"(212) 555-0101"} : std::vector<std::string>{},
                lookup_->asked);
    });
  }
}

TEST_F(PanelPartiesTest, RequestsOfOtherKindsClearTheirKindExceptTheRecordingsPage) {
  struct Case {
    int kind;
    int kind_after;
    int pending_after;  // 5 before
  };
  // A contact dial that loads nothing (no Outlook here) leaves no dial pending.
  for (const Case& c : {Case{kAddContact, kNoRequest, 0}, Case{kDialContact, kNoRequest, 0},
                        Case{kActSelection, kNoRequest, 5}, Case{kViewRecordings, kViewRecordings, 5}}) {
    SCOPED_TRACE(c.kind);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      main.m_pendingRequest.kind = c.kind;
      main.m_nPendingAutoDial = 5;
      panel.RunExternalRequest();
      EXPECT_EQ(c.kind_after, main.m_pendingRequest.kind);
      EXPECT_EQ(c.pending_after, main.m_nPendingAutoDial);
      EXPECT_EQ(0, parties().GetCount());
    });
  }
}

TEST_F(PanelPartiesTest, UsePartyNumberChangesTheDialledNumberOfAPartyNotInACall) {
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    const int ann = AddParty(10, "Ann", kPartyOn);
    panel.Store().SetDefaultNumber(panel.Store().FindByDataId(10), "2125550100", "");
    GroupItem item = *Record(10);
    item.mobile = "2125550103";
    panel.Store().UpdateParty(item);
    panel.UsePartyNumber(kNumMobile, 10);
    EXPECT_EQ("2125550100", Record(10)->def);  // in a call: only the hint

    SetStatus(ann, kPartyOff);
    panel.UsePartyNumber(kNumWork2, 10);  // no such number
    EXPECT_EQ("2125550100", Record(10)->def);
    panel.UsePartyNumber(kNumMobile, 10);
    EXPECT_EQ("2125550103", Record(10)->def);
    EXPECT_NE(std::string::npos, std::string(parties().GetItemText(ann, kPartyNumber)).find("(M)"));
  });
}

TEST_F(PanelPartiesTest, LeavingTheNumberBoxClearsItUnlessForAddAndTheKeyboardChoosesAnEntry) {
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    Type("Ann");
    parties().SetFocus();
    ui().RunUntilIdle();
    EXPECT_EQ("", ui().Text(panel_window(), IDC_QUICK_DIAL));

    Type("Bob");
    ::SetFocus(Control(IDC_ADD));
    ui().RunUntilIdle();
    EXPECT_EQ("Bob", ui().Text(panel_window(), IDC_QUICK_DIAL));

    // The list dropped: arrows only move its selection (the header first);
    // Enter closes it and the entry joins the call list.
    Store({11, "Cy", "", "2125550104"});
    ::SetFocus(Control(IDC_QUICK_DIAL));
    ASSERT_TRUE(ui().PressKey(VK_F4));
    ASSERT_TRUE(ui().PressKey(VK_DOWN));
    ASSERT_TRUE(ui().PressKey(VK_DOWN));
    EXPECT_EQ(0, parties().GetCount());
    ASSERT_TRUE(ui().PressKey(VK_RETURN));
    ASSERT_EQ(1, parties().GetCount());
    EXPECT_EQ("Cy", std::string(parties().GetItemText(0, kPartyName)));
  });
}

TEST_F(PanelPartiesTest, QuickDialEntryKeepsAnIdleNamesakeAndOneStillInACall) {
  // An idle listed party of the entry's name and company keeps its record
  // (values saved since the dial stay); the copy's number is not one of its
  // own, so its dialled number stays too.
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    AddParty(10, "Ann", kPartyOff, "Acme");
    Store({11, "Ann", "Acme", "2125550109"});
    const std::string def = Record(10)->def;
    PickQuickDial("Ann - 212-555-0109");
    ASSERT_EQ(1, parties().GetCount());
    EXPECT_EQ(10, parties().GetDataId(0));
    ASSERT_NE(nullptr, Record(10));
    EXPECT_EQ(def, Record(10)->def);
    EXPECT_EQ(std::vector<int>{10}, SelectedIds());
  });
  // Off the call but still holding a call id: kept and selected, nothing added.
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    const int ann = AddParty(10, "Ann", kPartyOff, "Acme");
    parties().SetCallId(ann, 7);
    Store({11, "Ann", "Acme", "2125550109"});
    PickQuickDial("Ann - 212-555-0109");
    EXPECT_EQ(1, parties().GetCount());
    EXPECT_EQ(std::vector<int>{10}, SelectedIds());
    EXPECT_EQ(2, panel().Store().GetCount());
  });
  // A copy dialled on the source's Alternate number: used only with the same extension.
  struct Case {
    const char* extension;
    const char* def;
    const char* defext;
  };
  for (const Case& c : {Case{"5", "2125550107", "5"}, Case{"6", "2125550101", ""}}) {
    SCOPED_TRACE(c.extension);
    RunPanel([&](CTessarovalDlg&, CDialout&) {
      GroupItem source;
      source.data_id = 10;
      source.name = "Bob";
      source.company = "Acme";
      source.work1 = source.def = "2125550101";
      source.other = "2125550107";
      source.otherext = "5";
      source.groups = "Sales";
      panel().Store().AddParty(source);
      Store({11, "Bob", "Acme", "2125550107", c.extension});
      PickQuickDial(std::string("Bob - 212-555-0107 x") + c.extension);
      ASSERT_EQ(1, parties().GetCount());
      EXPECT_EQ(std::vector<int>{10}, SelectedIds());
      EXPECT_EQ(c.def, Record(10)->def);
      EXPECT_EQ(c.defext, Record(10)->defext);
      EXPECT_EQ("Sales,DialPad", Record(10)->groups);
    });
  }
}
