// The call list driven as the panel and a person drive it: adding and
// sorting parties, the status rule with its after-call messages and the
// moderator-alone rule, removing with the DialPad rule, the party view, the
// header, and the number chooser.
#include <gtest/gtest.h>

#include <vector>

#include "call_list_fixture.h"
#include "client/MainWindowMessages.h"

namespace {

using namespace kt::console;

TEST_F(CallListTest, AddingSortsByNameThenCompanyAndKeepsOnePartyOnce) {
  Add(1, "bob", "Zeta");
  Add(2, "Alice", "Beta");
  Add(3, "alice", "Acme");
  EXPECT_EQ((std::vector<std::string>{"alice", "Alice", "bob"}), Names());
  // The same name and company again: the row that holds it, its source noted.
  const int row = list().FindByDataId(2);
  EXPECT_EQ(row, list().AddParty("Alice", "3125550100", "", "Beta", 9, "from the browser"));
  EXPECT_EQ(3, list().GetCount());
  std::string source;
  EXPECT_EQ(16, list().GetSource(row, source));
  EXPECT_EQ("from the browser", source);
  EXPECT_EQ("OFF", list().GetItemText(row, kPartyStatusColumn));
  EXPECT_EQ("212-555-0100 (W)", list().GetItemText(row, kPartyNumber));
  // A name or company outside the validators' characters is found as well:
  // a party added again (a second import of a contact) is not listed twice.
  const int jose =
      list().AddParty("Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z", "3125550101", "", "Caf\xC3\xA9", 10, "");
  ASSERT_GE(jose, 0);
  EXPECT_EQ(jose,
            list().AddParty("Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z", "3125550101", "", "Caf\xC3\xA9", 11, ""));
  EXPECT_EQ(jose, list().FindParty("Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z", "Caf\xC3\xA9"));
  EXPECT_EQ(-1, list().FindParty("", ""));
  EXPECT_EQ(4, list().GetCount());
  list().RemoveParty(10);
  // An added party (OFF) stops the moderator-only timer.
  host().Take();
  Add(4, "Dana");
  EXPECT_TRUE(host().Called("StopModeratorOnlyTimer"));
}

// Names sort by letter as a person reads them, case and accents aside:
// "\xC3\x89mile" with the E's, not after "Rick"; as added, and sorted again by
// the name or the company column.
TEST_F(CallListTest, NamesBeyondAsciiSortWithTheirLetters) {
  const std::vector<std::pair<std::string, std::string>> parties = {{"Rick",
                                                                     "\xC3\x89"
                                                                     "ditions"},
                                                                    {"\xC3\x89mile Zola", "acme"},
                                                                    {"Ann", "Zeta"},
                                                                    {"eve", "\xC3\x85ngstr\xC3\xB6m AB"},
                                                                    {"Zo\xC3\xAB", "Beta"},
                                                                    {"\xC3\x85sa", "Caf\xC3\xA9"},
                                                                    {"Emile Zola", "Delta"},
                                                                    {"\xC5\x92uvre",
                                                                     "\xC3\xA9"
                                                                     "cole"}};
  int id = 0;
  for (const auto& [name, company] : parties) Add(++id, name, company);
  const std::vector<std::string> by_name = {"Ann", "\xC3\x85sa",   "Emile Zola", "\xC3\x89mile Zola",
                                            "eve", "\xC5\x92uvre", "Rick",       "Zo\xC3\xAB"};
  EXPECT_EQ(by_name, Names());
  list().SetSortColumn(kPartyCompany);
  list().Resort();
  const std::vector<std::string> by_company = {
      "\xC3\x89mile Zola", "eve", "Zo\xC3\xAB", "\xC3\x85sa", "Emile Zola", "\xC5\x92uvre", "Rick", "Ann"};
  EXPECT_EQ(by_company, Names());
  list().SetSortColumn(kPartyName);
  list().Resort();
  EXPECT_EQ(by_name, Names());
}

TEST_F(CallListTest, NumberTextCarriesTheTypeOfTheNumber) {
  Add(1, "Pat");
  const struct {
    const char* number;
    const char* extension;
    const char* text;
  } cases[] = {{"2125550100", "", "212-555-0100 (W)"},
               {"2125550199", "12", "212-555-0199 x12 (M)"},
               {"3125550100", "", "312-555-0100 (Alt)"}};
  for (const auto& c : cases) {
    list().RedisplayNumber(0, c.number, c.extension);
    EXPECT_EQ(c.text, list().GetItemText(0, kPartyNumber));
  }
  EXPECT_LT(list().GetNumberType(77, "2125550100"), 0);
  // The number of a party in a call stays as dialled.
  list().SetCallId(0, 5);
  list().SetStatus(0, "ON");
  list().RedisplayNumber(0, "2125550100", "");
  EXPECT_EQ("312-555-0100 (Alt)", list().GetItemText(0, kPartyNumber));
}

TEST_F(CallListTest, StatusRuleAfterCallMessagesAndTheModeratorAloneRule) {
  moderator().SetStatus(0, "ON");
  Add(1, "Pat");
  Add(2, "Zed");
  host().recording = true;
  list().SetStatus(list().FindByDataId(1), "Dialing");
  list().SetStatus(list().FindByDataId(1), "ON");
  EXPECT_EQ(1, list().GetRecFlag(list().FindByDataId(1))) << "Dialing to ON while recording";
  list().SetStatus(list().FindByDataId(2), "Dialing");
  host().view = 1;
  host().Take();
  // Dialing to OFF: an attempted call, carrying the DataId.
  list().SetStatus(list().FindByDataId(2), "OFF");
  ASSERT_EQ(1u, host().posted.size());
  EXPECT_EQ((std::pair<UINT, WPARAM>{WM_JOURNAL_ATTEMPTED_CALL, 2}), host().posted[0]);
  EXPECT_TRUE(host().Called("StopModeratorOnlyTimer"));
  // The only other party leaves while recording: completed call, "All
  // Parties", the timer, and the question.
  ui().script().ExpectBox("Stop Recording?", "Do you wish to stop call recording now?", IDYES);
  host().Take();
  list().SetStatus(list().FindByDataId(1), "OFF");
  ASSERT_EQ(2u, host().posted.size());
  EXPECT_EQ((std::pair<UINT, WPARAM>{WM_JOURNAL_COMPLETED_CALL, 1}), host().posted[1]);
  EXPECT_TRUE(host().Called("SetPartyView 0"));
  EXPECT_TRUE(host().Called("StartModeratorOnlyTimer"));
  EXPECT_TRUE(host().Called("StopRecording"));
  EXPECT_EQ(kPartyStatusColumn, list().GetSortColumn());
}

TEST_F(CallListTest, OnlyAnAnsweredCallEndsAsACompletedCall) {
  moderator().SetStatus(0, "ON");
  Add(1, "Pat");
  Add(2, "Zed");
  list().SetStatus(list().FindByDataId(2), "ON");  // keeps the conference from being left to the moderator
  const struct {
    std::vector<const char*> path;
    UINT message;
  } cases[] = {
      {{"Dialing"}, WM_JOURNAL_ATTEMPTED_CALL},
      {{"Dialing", "Busy"}, WM_JOURNAL_ATTEMPTED_CALL},
      {{"Dialing", "Unavailable"}, WM_JOURNAL_ATTEMPTED_CALL},
      {{"Dialing", "ON"}, WM_JOURNAL_COMPLETED_CALL},
      {{"Dialing", "ON", "Hold"}, WM_JOURNAL_COMPLETED_CALL},
      {{"Dialing", "ON", "Mute"}, WM_JOURNAL_COMPLETED_CALL},
  };
  for (const auto& c : cases) {
    for (const char* status : c.path) list().SetStatus(list().FindByDataId(1), status);
    host().posted.clear();
    list().SetStatus(list().FindByDataId(1), "OFF");
    ASSERT_EQ(1u, host().posted.size()) << c.path.back();
    EXPECT_EQ((std::pair<UINT, WPARAM>{c.message, 1}), host().posted[0]) << c.path.back();
  }
}

TEST_F(CallListTest, StartSecsHoldsTheStartThenTheDuration) {
  Add(1, "Pat");
  ui().clock().SetNow(std::chrono::system_clock::from_time_t(1'700'000'000));
  list().SetStatus(0, "Dialing");
  EXPECT_EQ(1'700'000'000, list().GetStartSecs(0));
  list().SetStatus(0, "ON");
  ui().clock().SetNow(std::chrono::system_clock::from_time_t(1'700'000'095));
  list().SetStatus(0, "OFF");
  EXPECT_EQ(95, list().GetStartSecs(0));
  // Dialled again from Timed Out: the duration stays, and is cleared at the end.
  list().SetStatus(0, "Timed Out");
  list().SetStatus(0, "Dialing");
  EXPECT_EQ(95, list().GetStartSecs(0));
  list().SetStatus(0, "OFF");
  EXPECT_EQ("", list().GetItemText(0, kPartyStartSecs));
}

TEST_F(CallListTest, CountsRecordMarksAndTheStatusSort) {
  moderator().SetStatus(0, "ON");
  EXPECT_EQ(0, list().CountActive()) << "no rows: 0 even with the moderator ON";
  Add(1, "Ann");
  EXPECT_EQ(1, list().CountActive());
  Add(2, "Bob");
  Add(3, "Cid");
  list().SetStatus(list().FindByDataId(1), "ON");
  list().SetStatus(list().FindByDataId(3), "Busy");
  EXPECT_TRUE(list().IsDialing());
  // Sorted by STATUS: OFF last, the others by their lower-cased text.
  EXPECT_EQ((std::vector<std::string>{"Cid", "Ann", "Bob"}), Names());
  list().SetStatus(list().FindByDataId(3), "ON");
  host().Take();
  list().SetRecFlag(-1, 1);
  EXPECT_EQ(1, list().GetRecFlag(list().FindByDataId(1)));
  EXPECT_EQ(0, list().GetRecFlag(list().FindByDataId(2)));
  EXPECT_EQ(1, list().GetRecFlag(list().FindByDataId(3)));
  EXPECT_TRUE(host().Called("ShowStop"));
}

TEST_F(CallListTest, RemovingAppliesTheDialPadRuleAndStopsAtAPartyInACall) {
  Add(1, "Ann");                         // DialPad only: the record goes
  Add(2, "Bob", "Co", "Sales,DialPad");  // keeps its record, in Sales only
  Add(3, "Cid");
  list().SetStatus(list().FindByDataId(3), "Busy");
  // Two selected, the first OFF, the second Busy.
  list().SetSortColumn(kPartyName);
  list().Resort();
  Select({list().FindByDataId(1), list().FindByDataId(3)});
  list().RemoveSelected();
  EXPECT_LT(list().FindByDataId(1), 0);
  EXPECT_GE(list().FindByDataId(3), 0) << "a party in a call stays";
  EXPECT_LT(store().FindByDataId(1), 0);

  list().RemoveParty(2);
  EXPECT_LT(list().FindByDataId(2), 0);
  ASSERT_GE(store().FindByDataId(2), 0);
  EXPECT_EQ("Sales", store().Item(store().FindByDataId(2)).groups);

  // The newest party leaves: its DataId is handed out again.
  Add(4, "Dee");
  EXPECT_EQ(4, host().counter);
  list().RemoveParty(4);
  EXPECT_EQ(3, host().counter);
}

TEST_F(CallListTest, RemovingManyWorksOverDataIdsWhileRowsMove) {
  for (int id = 1; id <= 8; ++id) Add(id, "P" + std::to_string(id));
  list().SetStatus(list().FindByDataId(5), "ON");
  std::vector<int> rows;
  for (int r = 0; r < list().GetCount(); ++r) rows.push_back(r);
  for (int r : rows) list().SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  list().RemoveSelected();
  // Row 0 (P5, ON) comes first after the status sort: nothing is removed.
  EXPECT_EQ(8, list().GetCount());
  list().SetStatus(list().FindByDataId(5), "OFF");
  for (int r = 0; r < list().GetCount(); ++r) list().SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  list().RemoveSelected();
  EXPECT_EQ(0, list().GetCount());
  EXPECT_EQ(0, store().GetCount());
}

TEST_F(CallListTest, ConnectedPartiesViewIgnoresHeadersButStatusAndSelectsRowZero) {
  Add(1, "Bob");
  Add(2, "Ann");
  list().SetStatus(list().FindByDataId(1), "ON");
  host().view = 1;
  list().SetSortColumn(kPartyStatusColumn);
  CHeaderCtrl* header = list().GetHeaderCtrl();
  CRect name_item;
  header->GetItemRect(0, name_item);
  header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(name_item.left + 5, 5));
  header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(name_item.left + 5, 5));
  ui().RunUntilIdle();
  EXPECT_EQ(kPartyStatusColumn, list().GetSortColumn());
  host().view = 0;
  header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(name_item.left + 5, 5));
  header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(name_item.left + 5, 5));
  ui().RunUntilIdle();
  EXPECT_EQ(kPartyName, list().GetSortColumn());
  EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), Names());
  // A party going OFF in "Connected Parties" selects row 0.
  host().view = 1;
  list().SetStatus(list().FindByDataId(1), "OFF");
  EXPECT_EQ(0, list().GetSelectedRow());
  // A click on an idle row there: no chooser, call buttons off.
  host().Take();
  Select({list().FindByDataId(2)});
  ClickCell(list(), list().FindByDataId(2), kPartyNumber);
  EXPECT_TRUE(host().Called("DisableCallButtons"));
  EXPECT_FALSE(list().NumberChooser()->IsWindowVisible());
}

TEST_F(CallListTest, HeaderKeepsHiddenColumnsClosedAndMinimumWidths) {
  CRect client;
  list().GetClientRect(client);
  EXPECT_TRUE(kt::ui::DragColumnDivider(list(), kPartyName, 3));
  EXPECT_EQ(static_cast<int>(0.12 * client.right), list().GetColumnWidth(kPartyName));
  kt::ui::DragColumnDivider(list(), kPartyCallId, 60);
  EXPECT_EQ(0, list().GetColumnWidth(kPartyCallId));
  list().ResizeColumns();
  EXPECT_EQ(static_cast<int>(0.34 * (client.Width() - 1)), list().GetColumnWidth(kPartyName));
}

TEST_F(CallListTest, NumberChooserChoosesNewOrANumberAndEscChangesNothing) {
  Add(1, "Pat");
  const int row = list().FindByDataId(1);
  Select({row});
  ClickCell(list(), row, kPartyNumber);
  CInPlaceList* chooser = list().NumberChooser();
  ASSERT_TRUE(chooser->IsWindowVisible());
  std::vector<std::string> entries;
  for (int i = 0; i < chooser->GetCount(); ++i) {
    std::string text;
    chooser->GetLBText(i, text);
    entries.push_back(text);
  }
  EXPECT_EQ((std::vector<std::string>{"212-555-0100 - Work", "212-555-0199 - Mobile", "New..."}), entries);
  EXPECT_EQ(0, chooser->GetCurSel());

  // Esc: nothing changes.
  chooser->SetFocus();
  host().Take();
  ui().PressKey(VK_ESCAPE);
  EXPECT_FALSE(chooser->IsWindowVisible());
  EXPECT_EQ("212-555-0100 (W)", list().GetItemText(row, kPartyNumber));
  EXPECT_FALSE(host().Called("EditParty 1"));

  // A number: shown and made the default (saved with the next save).
  ClickCell(list(), row, kPartyNumber);
  chooser->SetFocus();
  ui().PressKey(VK_DOWN);
  EXPECT_EQ("212-555-0199 (M)", list().GetItemText(row, kPartyNumber));
  EXPECT_EQ("2125550199", store().Item(store().FindByDataId(1)).def);

  // Enter takes the entry shown when the editor loses the focus.
  ClickCell(list(), row, kPartyNumber);
  chooser->SetCurSel(0);
  chooser->SetFocus();
  ui().PressKey(VK_RETURN);
  EXPECT_FALSE(chooser->IsWindowVisible());
  EXPECT_EQ("212-555-0100 (W)", list().GetItemText(row, kPartyNumber));

  // The pointer over the NUMBER cell of another row opens the chooser there;
  // elsewhere it goes.
  Add(2, "Zed");
  CRect cell;
  list().GetSubItemRect(list().FindByDataId(2), kPartyNumber, LVIR_BOUNDS, cell);
  list().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cell.left + 3, cell.top + 2));
  EXPECT_TRUE(chooser->IsWindowVisible());
  list().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, cell.top + 2));
  EXPECT_FALSE(chooser->IsWindowVisible());

  // "New...": the party editor.
  Select({row});
  ClickCell(list(), row, kPartyNumber);
  chooser->SetCurSel(chooser->GetCount() - 2);
  chooser->SetFocus();
  ui().PressKey(VK_DOWN);
  EXPECT_TRUE(host().Called("EditParty 1"));
}

// The chooser is open on Ann's row when Bob starts ringing: the re-sort puts
// Bob on that row, and the pick (a number, or "New...") is still Ann's.
TEST_F(CallListTest, NumberChooserPickGoesToItsPartyAfterTheListReSorts) {
  for (const bool pick_new : {false, true}) {
    SCOPED_TRACE(pick_new ? "New..." : "a number");
    const int ann = pick_new ? 3 : 1;
    const int bob = ann + 1;
    list().DeleteAllItems();
    list().SetSortColumn(kPartyName);
    Add(ann, "Ann");
    Add(bob, "Bob");
    const int ann_row = list().FindByDataId(ann);
    Select({ann_row});
    ClickCell(list(), ann_row, kPartyNumber);
    CInPlaceList* chooser = list().NumberChooser();
    ASSERT_TRUE(chooser->IsWindowVisible());
    list().SetStatus(list().FindByDataId(bob), "Dialing");
    ASSERT_EQ(ann_row, list().FindByDataId(bob)) << "Bob now sits on Ann's former row";

    host().Take();
    chooser->SetCurSel(pick_new ? chooser->GetCount() - 2 : 0);
    chooser->SetFocus();
    ui().PressKey(VK_DOWN);
    if (pick_new) {
      EXPECT_TRUE(host().Called("EditParty " + std::to_string(ann)));
      EXPECT_FALSE(host().Called("EditParty " + std::to_string(bob)));
    } else {
      EXPECT_EQ("2125550199", store().Item(store().FindByDataId(ann)).def);
      EXPECT_EQ("212-555-0199 (M)", list().GetItemText(list().FindByDataId(ann), kPartyNumber));
    }
    EXPECT_EQ("2125550100", store().Item(store().FindByDataId(bob)).def);
    EXPECT_EQ("212-555-0100 (W)", list().GetItemText(list().FindByDataId(bob), kPartyNumber));
  }
}

TEST_F(CallListTest, DialNumberTellsWhyANumberCannotBeDialled) {
  const struct {
    const char* number;
    const char* message;
  } cases[] = {{"8005550100", "The called phone number cannot be toll free."},
               {"01144207946000", "The called phone number must be a 10-digit domestic number."},
               {"555", "The called phone number is invalid."},
               {"2125550100", nullptr}};
  int id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    Add(id, "P" + std::to_string(id));
    store().SetDefaultNumber(store().FindByDataId(id), c.number, "12");
    if (c.message) ui().script().ExpectBox("Invalid Phone Number", c.message, IDOK);
    std::string number, extension;
    list().GetDialNumber(list().FindByDataId(id), number, extension);
    EXPECT_EQ(c.message ? "" : c.number, number);
    EXPECT_EQ(c.message ? "" : "12", extension);
    ++id;
  }
}

TEST_F(CallListTest, LoadingPutsDialPadMembersOnTheList) {
  kt::console::GroupItem a;
  a.data_id = 4;
  a.name = "Pad";
  a.groups = "Sales,DialPad";
  a.work1 = "2125550100";
  a.def = a.work1;
  kt::console::GroupItem b = a;
  b.data_id = 5;
  b.name = "Other";
  b.groups = "Sales";
  store().AddParty(a);
  store().AddParty(b);
  CallListPanel fresh(root_ / "data", root_ / "install");
  ASSERT_TRUE(fresh.Create(187));
  fresh.store.LoadItems();
  EXPECT_EQ(2, fresh.store.GetCount());
  ASSERT_EQ(1, fresh.parties.GetCount());
  EXPECT_EQ(4, fresh.parties.GetDataId(0));
}

TEST_F(CallListTest, AnImportOfAPartyOnTheListKeepsItsRecord) {
  Add(1, "Pat");
  list().SetStatus(0, "ON");
  kt::console::GroupItem import;
  import.data_id = 1;
  import.name = "Pat";
  import.company = "Co";
  import.home = "2125550103";
  import.def = import.home;
  const int row = store().EditParty(import, true);
  EXPECT_EQ(list().FindByDataId(1), row);
  ASSERT_GE(store().FindByDataId(1), 0);
  EXPECT_EQ("DialPad", store().Item(store().FindByDataId(1)).groups);
  EXPECT_EQ(kt::client::kPartyOn, list().GetStatus(row));
}

TEST_F(CallListTest, ModeratorRowKeepsItsStatusAndChoosesItsCallbackNumber) {
  moderator().SetStatus(0, "ON");
  moderator().SetModerator("Mod", "Co", "2125550001", "123456789012");
  EXPECT_EQ(kt::client::kPartyOn, moderator().GetStatus(0));
  EXPECT_EQ("212-555-0001 x1234567890", moderator().GetItemText(0, 2));

  host().moderator_numbers.work1 = "2125550001";
  host().moderator_numbers.mobile = "2125550002";
  host().moderator_index = 1;
  moderator().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  ClickCell(moderator(), 0, 2);
  EXPECT_FALSE(moderator().NumberChooser()->IsWindowVisible()) << "the moderator is ON";

  moderator().SetStatus(0, "OFF");
  ClickCell(moderator(), 0, 2);
  CInPlaceList* chooser = moderator().NumberChooser();
  ASSERT_TRUE(chooser->IsWindowVisible());
  ASSERT_EQ(3, chooser->GetCount());
  std::string last;
  chooser->GetLBText(2, last);
  EXPECT_EQ("New...", last);
  chooser->SetFocus();
  ui().PressKey(VK_DOWN);
  EXPECT_TRUE(host().Called("SetModeratorCallback 2125550002 x DEF=3"));

  // Esc changes nothing; "New..." opens the moderator set-up.
  host().Take();
  ClickCell(moderator(), 0, 2);
  chooser->SetFocus();
  ui().PressKey(VK_ESCAPE);
  EXPECT_FALSE(chooser->IsWindowVisible());
  EXPECT_EQ((std::vector<std::string>{"UpdateHint"}), host().Take());
  host().moderator_index = 3;  // the call-back number is the mobile now: preselected
  ClickCell(moderator(), 0, 2);
  EXPECT_EQ(1, chooser->GetCurSel());
  chooser->SetFocus();
  ui().PressKey(VK_DOWN);
  EXPECT_TRUE(host().Called("ModeratorSetup"));

  // A double click on the row opens the set-up; beside it, nothing.
  CRect row;
  moderator().GetItemRect(0, row, LVIR_BOUNDS);
  host().Take();
  moderator().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 2, row.top + 2));
  ui().RunUntilIdle();
  EXPECT_TRUE(host().Called("ModeratorSetup"));
  host().Take();
  moderator().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 2, row.bottom + 3));
  ui().RunUntilIdle();
  EXPECT_FALSE(host().Called("ModeratorSetup"));

  // While a party dials, a click only hides an open chooser.
  Add(1, "Pat");
  list().SetStatus(0, "Dialing");
  host().Take();
  ClickCell(moderator(), 0, 2);
  EXPECT_FALSE(chooser->IsWindowVisible());
  EXPECT_FALSE(host().Called("UpdateHint"));
}

}  // namespace

namespace {

struct Drawn {
  std::vector<std::string> texts;
  std::vector<int> images;
  std::vector<kt::ui::DrawOp> text_ops;
  std::vector<RECT> highlights;  // fills in the highlight colour
};

Drawn Paint(kt::ui::Harness& ui, CWnd& window) {
  kt::ui::ClearDrawnOps(window.m_hWnd);
  window.Invalidate();
  ui.RunUntilIdle();
  Drawn drawn;
  for (const auto& op : kt::ui::DrawnOps(window.m_hWnd)) {
    if (op.kind == "text") drawn.texts.push_back(op.text);
    if (op.kind == "text") drawn.text_ops.push_back(op);
    if (op.kind == "image") drawn.images.push_back(op.image);
    if (op.kind == "fill" && op.color == GetSysColor(COLOR_HIGHLIGHT)) drawn.highlights.push_back(op.rect);
  }
  return drawn;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(CallListTest, RowsDrawTheirTextsAndStatusPicturesAndConnectedViewBlanksIdleRows) {
  Add(1, "Ann");
  Add(2, "Bob");
  Add(3, "Cid");
  list().SetStatus(list().FindByDataId(1), "ON");
  list().SetStatus(list().FindByDataId(3), "Busy");
  Select({list().FindByDataId(1)});
  Drawn all = Paint(ui(), list());
  EXPECT_TRUE(Has(all.texts, "Ann"));
  EXPECT_TRUE(Has(all.texts, "Bob"));
  EXPECT_FALSE(Has(all.texts, "ON")) << "the status is a picture, not a text";
  // Busy (BUSY), the selected ON row (white ON), the OFF row (empty picture).
  EXPECT_EQ((std::vector<int>{5, 6, 2}), all.images);
  // The selected row's fill lies under the whole of its NAME text.
  ASSERT_EQ(1u, all.highlights.size());
  for (const kt::ui::DrawOp& op : all.text_ops) {
    if (op.text != "Ann") continue;
    EXPECT_LE(all.highlights[0].left, op.rect.left) << "the name's first letters lie outside the highlight";
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), op.color);
  }

  host().view = 1;
  Drawn connected = Paint(ui(), list());
  EXPECT_TRUE(Has(connected.texts, "Ann"));
  EXPECT_FALSE(Has(connected.texts, "Bob"));
  EXPECT_EQ((std::vector<int>{5, 6}), connected.images);

  // The moderator row: Busy shows DIALING there; texts are white.
  moderator().SetStatus(0, "Busy");
  Drawn row = Paint(ui(), moderator());
  EXPECT_TRUE(Has(row.texts, "Mod"));
  EXPECT_EQ(std::vector<int>{0}, row.images);
}

}  // namespace
