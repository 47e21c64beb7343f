// A sample panel with a list view, a combo box and a context menu, used
// headless under the harness the way a person would: pick from the combo,
// click rows, right-click and pick "Remove" from the menu.
#include <string>
#include <vector>

#include "afx/afxcmn.h"
#include "afx/afxwin.h"
#include "ui/menus.h"
#include "ui_test_root.h"

namespace {

// These ids tie the template, the menu resource, the DDX calls and the message map together. They
// must agree.
constexpr UINT IDD_SAMPLE = 9187;
constexpr UINT IDR_CONTEXT = 9131;
constexpr int IDC_LIST = 1003;
constexpr int IDC_QUICKDIAL = 1315;
constexpr UINT ID_REMOVE = 32795;

// The list is a sorted report view and the combo sorts its strings. So "Cat", "Abe", "Bea" are
// listed as Abe, Bea, Cat.
const kt::ui::DialogTemplate kTemplates[] = {
    {.id = IDD_SAMPLE,
     .caption = "Conference",
     .cx = 240,
     .cy = 160,
     .items =
         {
             {.id = IDC_LIST,
              .kind = WC_LISTVIEWA,
              .x = 0,
              .y = 0,
              .cx = 240,
              .cy = 120,
              .style = LVS_REPORT | LVS_SORTASCENDING | LVS_SHOWSELALWAYS | WS_TABSTOP},
             {.id = IDC_QUICKDIAL,
              .kind = "ComboBox",
              .x = 0,
              .y = 130,
              .cx = 120,
              .cy = 80,
              .style = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
         }},
};

const kt::ui::MenuResource kMenus[] = {
    {.id = IDR_CONTEXT, .items = {{.text = "Context", .items = {{.id = ID_REMOVE, .text = "Remove"}}}}},
};

// Rows enter through the combo's selection handler and leave through the context menu's Remove
// command.
class CSamplePanel : public CDialog {
 public:
  CSamplePanel() : CDialog(IDD_SAMPLE) {}
  CListCtrl m_list;
  CComboBox m_quickDial;

 protected:
  // Subclasses the template's two controls onto the members, so the members can be used in
  // OnInitDialog.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Control(pDX, IDC_QUICKDIAL, m_quickDial);
  }
  BOOL OnInitDialog() override {
    // The base call runs the data exchange first; m_list and m_quickDial are unattached before it.
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, "NAME", LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, "NUMBER", LVCFMT_LEFT, 100);
    for (const char* name : {"Cat", "Abe", "Bea"}) m_quickDial.AddString(name);
    return TRUE;
  }
  // A name taken from the quick-dial list becomes a row.
  afx_msg void OnQuickDialPicked() {
    std::string name;
    m_quickDial.GetLBText(m_quickDial.GetCurSel(), name);
    // The insert is at index 0, but the list sorts itself, so the returned row index is the one to
    // fill in. Every row gets the same number.
    const int row = m_list.InsertItem(0, name.c_str());
    m_list.SetItemText(row, 1, "555-0100");
  }
  afx_msg void OnListRightClick(NMHDR* nm, LRESULT* result) {
    auto* act = reinterpret_cast<NMITEMACTIVATE*>(nm);
    CMenu menu;
    // iItem is negative when the click hits no row, so no menu is shown.
    if (act->iItem >= 0 && menu.LoadMenu(IDR_CONTEXT)) {
      CPoint at(act->ptAction);
      // ptAction is in list client coordinates, and TrackPopupMenu takes screen coordinates.
      m_list.ClientToScreen(&at);
      menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
    }
    *result = 0;
  }
  afx_msg void OnRemove() {
    // The search restarts from -1 after each delete, because deleting shifts the later rows'
    // indexes.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_list.GetNextItem(-1, LVNI_SELECTED)) {
      m_list.DeleteItem(row);
    }
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSamplePanel, CDialog)
ON_CBN_SELENDOK(IDC_QUICKDIAL, &CSamplePanel::OnQuickDialPicked)
ON_NOTIFY(NM_RCLICK, IDC_LIST, &CSamplePanel::OnListRightClick)
ON_COMMAND(ID_REMOVE, &CSamplePanel::OnRemove)
END_MESSAGE_MAP()

class SampleDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // This has to run before the panel is created, because Create and LoadMenu look up these ids.
    kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
    kt::ui::RegisterMenuResources(nullptr, kMenus);
  }
};

TEST_F(SampleDialogTest, RowsComeFromTheComboAndLeaveThroughTheContextMenu) {
  CSamplePanel panel;
  ASSERT_TRUE(panel.Create(IDD_SAMPLE));
  panel.ShowWindow(SW_SHOW);
  // The CWnd member converts to its HWND once DDX has attached it.
  HWND combo = panel.m_quickDial;

  // Drop the list, move down twice ("Abe", then "Bea") and take it; then "Cat".
  for (int downs : {2, 3}) {
    ASSERT_TRUE(ui().Click(combo));
    for (int i = 0; i < downs; ++i) ASSERT_TRUE(ui().PressKey(VK_DOWN));
    ASSERT_TRUE(ui().PressKey(VK_RETURN));
  }
  // The sorted list puts "Bea" ahead of "Cat", whatever order they were picked in.
  ASSERT_EQ(2, panel.m_list.GetItemCount());
  EXPECT_EQ("Bea", panel.m_list.GetItemText(0, 0));
  EXPECT_EQ("Cat", panel.m_list.GetItemText(1, 0));
  EXPECT_EQ("555-0100", panel.m_list.GetItemText(1, 1));

  // Right-click "Cat" and pick "Remove".
  CRect row;
  ASSERT_TRUE(panel.m_list.GetItemRect(1, row, LVIR_BOUNDS));
  // Ten pixels in, two below the top of row 1, lands on "Cat" in the NAME column.
  const LPARAM at = MAKELPARAM(10, row.top + 2);
  // Queued before the clicks, so the menu the right click opens returns Remove. That sends
  // ID_REMOVE to OnRemove, which deletes the row the right click selected.
  kt::ui::QueuePopupPick(ID_REMOVE);
  panel.m_list.PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
  panel.m_list.PostMessage(WM_RBUTTONUP, 0, at);
  ui().RunUntilIdle();
  ASSERT_EQ(1, panel.m_list.GetItemCount());
  EXPECT_EQ("Bea", panel.m_list.GetItemText(0, 0));

  // A right click below the rows shows no menu and removes nothing.
  panel.m_list.PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, row.bottom + 30));
  panel.m_list.PostMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, row.bottom + 30));
  ui().RunUntilIdle();
  EXPECT_EQ(1, panel.m_list.GetItemCount());
}

}  // namespace
