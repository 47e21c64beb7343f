// The combo box as the console's quick-dial list and the party editor's
// e-mail chooser use it: sorted items with item data, finding by prefix and
// exact text, the edit field, and the drop-down notifications.
#include <algorithm>
#include <string>
#include <vector>

#include "controls_dialog.h"

namespace ctltest {
namespace {

using Log = std::vector<std::string>;

std::vector<std::string> Items(const CComboBox& combo) {
  std::vector<std::string> out;
  for (int i = 0; i < combo.GetCount(); ++i) {
    std::string text;
    combo.GetLBText(i, text);
    out.push_back(text);
  }
  return out;
}

class ComboBoxTest : public ControlsTest {};

TEST_F(ComboBoxTest, SortedAddsIgnoreCaseKeepEqualTextsInOrderAndCarryTheirData) {
  CComboBox& combo = dlg_.m_quickDial;
  for (const char* text :
       {"smith - 5551234567", "------------ Most Recently Dialed ------------", "Adams - 5559876543",
        "SMITH - 5551234567", "=================================="}) {
    const int at = combo.AddString(text);
    ASSERT_GE(at, 0);
    combo.SetItemData(at, static_cast<DWORD_PTR>(combo.GetCount()));
  }
  EXPECT_EQ((std::vector<std::string>{"------------ Most Recently Dialed ------------",
                                      "==================================", "Adams - 5559876543",
                                      "smith - 5551234567", "SMITH - 5551234567"}),
            Items(combo));
  EXPECT_EQ(2u, combo.GetItemData(0)) << "item data travels with its item";
  EXPECT_EQ(1u, combo.GetItemData(3));
  EXPECT_EQ(4u, combo.GetItemData(4)) << "equal texts stay in the order they were added";
  EXPECT_EQ(1, combo.InsertString(1, "zz")) << "an insert at an index never sorts";
  EXPECT_EQ(CB_ERR, combo.InsertString(9, "past the end"));
  EXPECT_EQ(static_cast<DWORD_PTR>(CB_ERR), combo.GetItemData(99));
  char small[4] = "abc";
  EXPECT_EQ(CB_ERR, combo.GetLBText(99, small));
  EXPECT_STREQ("abc", small) << "a bad index leaves the buffer alone";
}

TEST_F(ComboBoxTest, PrefixSearchIgnoresCaseStartsAfterTheIndexAndWraps) {
  CComboBox& combo = dlg_.m_emails;
  for (const char* text : {"Bob - 1", "alice (Acme) - 2", "Alice - 3", "carol - 4", "ALICE - 5"})
    combo.AddString(text);
  // Unsorted: items stay in the order added.
  struct Case {
    int start;
    const char* text;
    int found;
  };
  const Case cases[] = {
      {-1, "alice", 1},        // from the first item
      {1, "ALICE", 2},         // after index 1
      {2, "alice", 4},         //
      {4, "alice", 1},         // after the last match: wraps round to the first
      {3, "bob", 0},           // wraps past the end
      {0, "Bob", 0},           // back to the start item itself, last
      {-1, "alice -", 2},      // the " -" form of the quick-dial labels
      {-1, "alice(", CB_ERR},  //
      {-1, "dave", CB_ERR},    //
      {-1, "", 0},             // an empty prefix matches any item
      {99, "carol", 3},        // a start past the end searches the whole list
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.found, combo.FindString(c.start, c.text)) << c.start << " " << c.text;
  }
  EXPECT_EQ(2, combo.FindStringExact(-1, "ALICE - 3"));
  EXPECT_EQ(4, combo.FindStringExact(-1, "alice - 5"));
  EXPECT_EQ(CB_ERR, combo.FindStringExact(-1, "alice"));
  EXPECT_EQ(2, combo.FindStringExact(4, "alice - 3")) << "exact finds wrap too";

  // The quick-dial list counts labels that begin with a name by walking the
  // prefix search until it comes round again.
  int count = 0;
  const int first = combo.FindString(-1, "alice");
  for (int at = first; at != CB_ERR;) {
    ++count;
    at = combo.FindString(at, "alice");
    if (at == first) break;
  }
  EXPECT_EQ(3, count);
}

TEST_F(ComboBoxTest, TheSelectionFollowsDeletesAndTheListShowsItsText) {
  CComboBox& combo = dlg_.m_emails;
  for (const char* text : {"Email", "Email 2", "Email 3"}) combo.AddString(text);
  EXPECT_EQ(CB_ERR, combo.GetCurSel());
  EXPECT_EQ(2, combo.SetCurSel(2));
  EXPECT_EQ("Email 3", combo.GetWindowTextString()) << "a drop-down list shows its selected item";
  EXPECT_EQ(2, combo.DeleteString(0));
  EXPECT_EQ(1, combo.GetCurSel()) << "the selection moves with its item";
  EXPECT_EQ(1, combo.DeleteString(1));
  EXPECT_EQ(CB_ERR, combo.GetCurSel()) << "deleting the selected item leaves none selected";
  EXPECT_EQ("", combo.GetWindowTextString());
  EXPECT_EQ(CB_ERR, combo.SetCurSel(5));
  EXPECT_EQ(CB_ERR, combo.GetCurSel());
  EXPECT_EQ(0, combo.SelectString(-1, "em"));
  EXPECT_TRUE(dlg_.TakeLog().empty()) << "the program's own changes notify nobody";
  combo.ResetContent();
  EXPECT_EQ(0, combo.GetCount());
  EXPECT_EQ(CB_ERR, combo.GetCurSel());
}

TEST_F(ComboBoxTest, TheEditFieldTakesTypingAndIsClearedBySelectAllAndClear) {
  CComboBox& combo = dlg_.m_quickDial;
  ASSERT_TRUE(ui().Type(combo, "555-1234"));
  EXPECT_EQ("555-1234", combo.GetWindowTextString());
  const Log log = dlg_.TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "1315:5"), 8) << "CBN_EDITCHANGE per character";
  EXPECT_EQ(MAKELONG(8, 8), static_cast<LONG>(combo.GetEditSel()));
  combo.SetEditSel(4, -1);
  EXPECT_EQ(MAKELONG(4, 8), static_cast<LONG>(combo.GetEditSel()));
  combo.LimitText(6);
  for (char c : std::string("xyz")) ::SendMessageA(combo, WM_CHAR, static_cast<unsigned char>(c), 1);
  EXPECT_EQ("555-xy", combo.GetWindowTextString()) << "typing over the selection stops at the limit";
  // A character of several bytes, typed a byte at a time, goes in whole or not
  // at all; Backspace takes it whole.
  combo.SetEditSel(0, -1);
  for (char c : std::string("\xC3\xA9\xE2\x82\xAC\xC3\xA9"))
    ::SendMessageA(combo, WM_CHAR, static_cast<unsigned char>(c), 1);
  EXPECT_EQ("\xC3\xA9\xE2\x82\xAC", combo.GetWindowTextString());
  ::SendMessageA(combo, WM_CHAR, '\b', 1);
  EXPECT_EQ("\xC3\xA9", combo.GetWindowTextString());
  // How the console clears the field: select everything, then clear.
  combo.SetEditSel(0, -1);
  combo.Clear();
  EXPECT_EQ("", combo.GetWindowTextString());
  EXPECT_EQ(CB_ERR, dlg_.m_emails.SetEditSel(0, -1)) << "a drop-down list has no edit field";
  // Taking the focus selects the whole text: typed characters replace it.
  combo.SetWindowText("555-1234");
  ::SetFocus(dlg_.m_emails);
  ::SetFocus(combo);
  EXPECT_EQ(MAKELONG(0, 8), static_cast<LONG>(combo.GetEditSel()));
  ::SendMessageA(combo, WM_CHAR, '7', 1);
  EXPECT_EQ("7", combo.GetWindowTextString());
}

TEST_F(ComboBoxTest, PickingFromTheListDropsSelectsAndClosesInOrder) {
  CComboBox& combo = dlg_.m_quickDial;
  for (const char* text : {"Carol - 555-000-0003", "Alice - 555-000-0001", "Bob - 555-000-0002"})
    combo.AddString(text);
  ASSERT_TRUE(kt::ui::PickComboItem(combo, 1));
  EXPECT_EQ((Log{"1001:512", "1315:3", "1315:7", "1315:1", "1315:9", "1315:8"}), dlg_.TakeLog())
      << "focus moves, then CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP";
  EXPECT_EQ(1, combo.GetCurSel());
  EXPECT_EQ("Bob - 555-000-0002", combo.GetWindowTextString());
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_FALSE(kt::ui::PickComboItem(combo, 3));

  // Dropped with a click; arrows move the selection; Esc puts it back.
  ASSERT_TRUE(ui().Click(combo));
  EXPECT_TRUE(combo.GetDroppedState());
  ASSERT_TRUE(ui().PressKey(VK_DOWN));
  EXPECT_EQ(2, combo.GetCurSel());
  ASSERT_TRUE(ui().PressKey(VK_ESCAPE));
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(1, combo.GetCurSel());
  EXPECT_EQ((Log{"1315:7", "1315:1", "1315:10", "1315:8"}), dlg_.TakeLog());
  EXPECT_TRUE(::IsWindow(dlg_)) << "Esc in the dropped list does not cancel the dialog";

  // An arrow on the closed list selects at once.
  ASSERT_TRUE(ui().PressKey(VK_UP));
  EXPECT_EQ(0, combo.GetCurSel());
  EXPECT_EQ((Log{"1315:1"}), dlg_.TakeLog());

  // Alt+Down drops the list as F4 does; Alt+Up closes it.
  ASSERT_TRUE(ui().PressKey(VK_DOWN, {VK_MENU}));
  EXPECT_TRUE(combo.GetDroppedState());
  EXPECT_EQ(0, combo.GetCurSel());
  ASSERT_TRUE(ui().PressKey(VK_UP, {VK_MENU}));
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ((Log{"1315:7", "1315:9", "1315:8"}), dlg_.TakeLog());

  // Losing the focus closes the list, then tells the parent.
  combo.ShowDropDown(TRUE);
  ::SetFocus(::GetDlgItem(dlg_, IDC_EDIT));
  EXPECT_FALSE(combo.GetDroppedState());
  const Log log = dlg_.TakeLog();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ((Log{"1315:7", "1315:10", "1315:8", "1315:4"}), Log(log.begin(), log.begin() + 4));
}

TEST_F(ComboBoxTest, TypingInADropDownListSelectsByFirstLetterRoundTheList) {
  CComboBox& combo = dlg_.m_emails;
  for (const char* text : {"Email", "Email 2", "Fax", "email 3"}) combo.AddString(text);
  combo.SetFocus();
  dlg_.TakeLog();
  for (int expected : {0, 1, 3, 0}) {
    ::SendMessageA(combo, WM_CHAR, 'e', 1);
    EXPECT_EQ(expected, combo.GetCurSel());
  }
  EXPECT_EQ(4u, dlg_.TakeLog().size()) << "one CBN_SELCHANGE each";
}

TEST_F(ComboBoxTest, ItemHeightsAndTheDroppedWidth) {
  CComboBox& combo = dlg_.m_quickDial;
  CRect window;
  combo.GetWindowRect(&window);
  EXPECT_EQ(window.Width(), combo.GetDroppedWidth()) << "never narrower than the control";
  EXPECT_EQ(400, combo.SetDroppedWidth(400));
  EXPECT_EQ(400, combo.GetDroppedWidth());
  combo.SetDroppedWidth(10);
  EXPECT_EQ(window.Width(), combo.GetDroppedWidth());
  EXPECT_EQ(CB_OKAY, combo.SetItemHeight(-1, 20));
  EXPECT_EQ(CB_OKAY, combo.SetItemHeight(0, 16));
  EXPECT_EQ(20, combo.GetItemHeight(-1));
  EXPECT_EQ(16, combo.GetItemHeight(0));
  EXPECT_EQ(CB_ERR, combo.SetItemHeight(0, 0));
}

// The in-place editor of the lists derives from CComboBox and takes its own
// notifications back by reflection.
class CInPlaceChooser : public CComboBox {
 public:
  std::vector<std::string> m_seen;

 protected:
  afx_msg void OnSelchange() { m_seen.push_back("selchange"); }
  afx_msg void OnDropdown() { m_seen.push_back("dropdown"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CInPlaceChooser, CComboBox)
ON_CONTROL_REFLECT(CBN_SELCHANGE, &CInPlaceChooser::OnSelchange)
ON_CONTROL_REFLECT(CBN_DROPDOWN, &CInPlaceChooser::OnDropdown)
END_MESSAGE_MAP()

TEST_F(ComboBoxTest, ADerivedComboTakesItsOwnNotificationsByReflection) {
  CInPlaceChooser chooser;
  ASSERT_TRUE(chooser.Create(CBS_DROPDOWNLIST | WS_VSCROLL | WS_BORDER | WS_VISIBLE, CRect(0, 0, 100, 200),
                             &dlg_, 101));
  chooser.AddString("Business 1");
  chooser.AddString("Mobile");
  ASSERT_TRUE(kt::ui::PickComboItem(chooser, 1));
  EXPECT_EQ((std::vector<std::string>{"dropdown", "selchange"}), chooser.m_seen);
  EXPECT_EQ(1, chooser.GetCurSel());
  chooser.DestroyWindow();
}

}  // namespace
}  // namespace ctltest
