// The quick-dial list of the number box: its labels, and a recent dial
// chosen from it put on the call list, dialled on the number it was dialled
// on, on the real panel inside the real main window.
#include "panel_parties_fixture.h"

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
      {"names and companies beyond ASCII: named whole, sorted with their letters",
       {{5, "\xC3\x89mile", "Caf\xC3\xA9", "2125550101"},
        {6, "\xC3\x89mile", "\xC3\x86r\xC3\xB8", "2125550102"},
        {7, "Rick", "", "2125550103"},
        {8, "eve", "", "2125550104"}},
       {header, "\xC3\x89mile (Caf\xC3\xA9) - 212-555-0101", "\xC3\x89mile - 212-555-0102",
        "eve - 212-555-0104", "Rick - 212-555-0103"}},
      {"one name in two cases of another script: the older names its company",
       {{5, "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0", "Acme", "2125550101"},   // Дима
        {6, "\xD0\x94\xD0\x98\xD0\x9C\xD0\x90", "Beta", "2125550102"}},  // ДИМА
       {header, "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0 (Acme) - 212-555-0101",
        "\xD0\x94\xD0\x98\xD0\x9C\xD0\x90 - 212-555-0102"}},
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

TEST_F(PanelPartiesTest, QuickDialEntryKeepsAnIdleNamesakeAndOneStillInACall) {
  // An idle listed party of the entry's name and company keeps its record
  // (values saved since the dial stay); the copy's number is no longer one of
  // its own, so it takes an empty slot and is the number dialled.
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    AddParty(10, "Ann", kPartyOff, "Acme");
    Store({11, "Ann", "Acme", "2125550109"});
    PickQuickDial("Ann - 212-555-0109");
    ASSERT_EQ(1, parties().GetCount());
    EXPECT_EQ(10, parties().GetDataId(0));
    ASSERT_NE(nullptr, Record(10));
    EXPECT_EQ("2125550100", Record(10)->work1);
    EXPECT_EQ("2125550109", Record(10)->work2);
    EXPECT_EQ("2125550109", Record(10)->def);
    EXPECT_EQ("212-555-0109 (Alt)", std::string(parties().GetItemText(0, kPartyNumber)));
    EXPECT_EQ(std::vector<int>{10}, SelectedIds());
    // Saved: the next start dials it too.
    const std::vector<GroupItem> saved = SavedRecords();
    const auto ann =
        std::find_if(saved.begin(), saved.end(), [](const GroupItem& r) { return r.data_id == 10; });
    ASSERT_NE(saved.end(), ann);
    EXPECT_EQ("2125550109", ann->work2);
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
  // A copy dialled on the source's Alternate number: used with the same
  // extension; with another one it is a number of its own, which takes the
  // first empty slot that keeps an extension.
  struct Case {
    const char* extension;
    const char* work2;
    const char* work2ext;
  };
  for (const Case& c : {Case{"5", "", ""}, Case{"6", "2125550107", "6"}}) {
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
      EXPECT_EQ("2125550107", Record(10)->def);
      EXPECT_EQ(c.extension, Record(10)->defext);
      EXPECT_EQ(c.work2, Record(10)->work2);
      EXPECT_EQ(c.work2ext, Record(10)->work2ext);
      EXPECT_EQ("5", Record(10)->otherext);
      EXPECT_EQ("Sales,DialPad", Record(10)->groups);
    });
  }
}

TEST_F(PanelPartiesTest, QuickDialEntryOfAPartyWithNoFreeNumberSlotListsTheCopy) {
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "the party is listed" : "the party is off the list");
    RunPanel([&](CTessarovalDlg&, CDialout&) {
      GroupItem bob;
      bob.data_id = 10;
      bob.name = "Bob";
      bob.company = "Acme";
      bob.work1 = bob.def = "2125550101";
      bob.work2 = "2125550102";
      bob.mobile = "2125550103";
      bob.home = "2125550104";
      bob.other = "2125550105";
      bob.groups = "Sales";
      panel().Store().AddParty(bob);
      if (listed) {
        parties().AddParty("Bob", bob.def, "", "Acme", 10, nullptr);
        panel().EnsureDialPadGroup(10);
      }
      Store({11, "Bob", "Acme", "2125550109"});
      PickQuickDial("Bob - 212-555-0109");
      ASSERT_EQ(1, parties().GetCount());
      const int id = parties().GetDataId(0);
      EXPECT_NE(10, id);
      EXPECT_NE(11, id);
      EXPECT_EQ("2125550109", Record(id)->def);
      EXPECT_EQ(kGroupDialPad, Record(id)->groups);
      EXPECT_EQ(std::vector<int>{id}, SelectedIds());
      ASSERT_NE(nullptr, Record(10));
      EXPECT_EQ("Sales", Record(10)->groups);
      EXPECT_EQ("2125550101", Record(10)->def);
      EXPECT_EQ("2125550105", Record(10)->other);
    });
  }
}
