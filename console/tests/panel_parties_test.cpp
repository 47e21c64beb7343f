// The conference panel's party commands, context menu and the request of a
// dial link, on the real panel inside the real main window.
#include "panel_parties_fixture.h"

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

// A party on the list, not in a call, whose record changed after its last
// dial: choosing that dial keeps the party with every value confirmed since,
// dialled on the number the copy was dialled on.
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
      // The contact found is the party (none loads here, without Outlook).
      {"look-up, found", "2125550101", 1, 3, false, false, false, 0},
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
      if (c.lookup > 0) {
        EXPECT_EQ(-1, row) << "the number is not added as well";
        EXPECT_NE(std::string::npos, logged.find("Loading contact from id:"));
        return;
      }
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

// The party of a real group whose five numbers are all in use, none of them
// the copy's: it cannot be dialled on the copy's number, so the copy itself
// goes on the list (as one without a source does) and the party keeps its
// record off the list.
