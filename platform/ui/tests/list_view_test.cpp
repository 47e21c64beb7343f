// The list view in report view, driven as the call list uses it: columns and
// header tracking, rows with item data, sorting with a compare function that
// reads the list, selection by clicks with its notifications, owner-drawn
// rows and the notifications reflected to the control.
#include <strings.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/list_ctrl.h"
#include "ui_test_root.h"
#include "win32/scroll_bar.h"

namespace {

// The control ids tie the template's items to the DDX_Control bindings and to the ids the panel's
// ON_NOTIFY entries match.
constexpr UINT IDD_PANEL = 187;
constexpr int IDC_CALLLIST = 1003;
constexpr int IDC_STORE = 1027;

// One dialog with two report lists: the owner-drawn, sorted call list, and a hidden sorted store
// that one test turns unsorted.
const kt::ui::DialogTemplate kTemplates[] = {
    {.id = IDD_PANEL,
     .caption = "Panel",
     .cx = 300,
     .cy = 200,
     .items =
         {
             {.id = IDC_CALLLIST,
              .kind = WC_LISTVIEWA,
              .x = 0,
              .y = 0,
              .cx = 300,
              .cy = 120,
              .style = LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SORTASCENDING | LVS_SHOWSELALWAYS | WS_TABSTOP},
             {.id = IDC_STORE,
              .kind = WC_LISTVIEWA,
              .x = 0,
              .y = 0,
              .cx = 10,
              .cy = 10,
              .style = LVS_REPORT | LVS_SORTASCENDING,
              .hidden = true},
         }},
};

// A call list in the client's style: header notifications keep minimum
// widths and hold the hidden columns at 0; clicks and draws reflected.
class CCallList : public CListCtrl {
 public:
  // Column whose text Compare reads; tests set it before each SortItems.
  int m_nSortColumn = 0;
  // Height OnMeasureItem hands back for every owner-drawn row. SetUp sets it to 18 before the list
  // measures again.
  int m_nRowHeight = 0;
  std::vector<std::string> m_events;
  std::vector<std::string> m_header;  // header notifications: "<what> <column> <width>"
  std::vector<UINT> m_drawn;          // rows drawn, in order

  // SortItems passes item data as a and b, so each is mapped back to its row by an LVFI_PARAM
  // search, and that row's text in m_nSortColumn is compared. Data with no row compares as "?",
  // and case is ignored, so "ACME" equals "acme".
  static int CALLBACK Compare(LPARAM a, LPARAM b, LPARAM self) {
    auto* list = reinterpret_cast<CCallList*>(self);
    std::string text[2];
    LPARAM data[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
      LVFINDINFOA find{};
      find.flags = LVFI_PARAM;
      find.lParam = data[i];
      const int row = list->FindItem(&find, -1);
      text[i] = row < 0 ? "?" : list->GetItemText(row, list->m_nSortColumn);
    }
    return strcasecmp(text[0].c_str(), text[1].c_str());
  }

 protected:
  // Each listed header notification that carries an item is logged with its width before any
  // change below. So "changing 1 10" keeps the asked width even when the list then makes it 40.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* nm = reinterpret_cast<NMHEADERA*>(lParam);
    static const std::pair<UINT, const char*> kNames[] = {{HDN_BEGINTRACKA, "begin"},
                                                          {HDN_TRACKA, "track"},
                                                          {HDN_ENDTRACKA, "end"},
                                                          {HDN_ITEMCHANGINGA, "changing"},
                                                          {HDN_ITEMCHANGEDA, "changed"}};
    for (const auto& [code, name] : kNames) {
      if (nm->hdr.code == code && nm->pitem)
        m_header.push_back(std::string(name) + " " + std::to_string(nm->iItem) + " " +
                           std::to_string(nm->pitem->cxy));
    }
    // A non-zero answer to HDN_BEGINTRACK refuses the drag, so columns 2 and 3 never start
    // tracking.
    if (nm->hdr.code == HDN_BEGINTRACKA && nm->iItem >= 2) {
      *pResult = 1;
      return TRUE;
    }
    // Widths are rewritten in place. Columns 2 and up are held at 0, and a width of 0 to 39
    // becomes 40: 12 turns into 40, 150 stays, and a negative width passes unchanged.
    if ((nm->hdr.code == HDN_ITEMCHANGINGA || nm->hdr.code == HDN_ENDTRACKA) && nm->pitem &&
        (nm->pitem->mask & HDI_WIDTH)) {
      if (nm->iItem >= 2)
        nm->pitem->cxy = 0;
      else if (nm->pitem->cxy >= 0 && nm->pitem->cxy < 40)
        nm->pitem->cxy = 40;
    }
    // Passing on to CListCtrl::OnNotify keeps the usual routing, including reflection into this
    // class's message map.
    return CListCtrl::OnNotify(wParam, lParam, pResult);
  }
  // Records the row id, so tests see which rows were painted and in what order. Only column 0's
  // text is drawn, in the highlight text colour when selected and black otherwise.
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    m_drawn.push_back(dis->itemID);
    CDC* dc = CDC::FromHandle(dis->hDC);
    dc->SetTextColor((dis->itemState & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
    CRect cell(dis->rcItem);
    dc->DrawText(GetItemText(static_cast<int>(dis->itemID), 0), cell,
                 DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  // Reflected NM_CLICK. iItem is -1 for a click below the rows, which the selection test checks.
  afx_msg void OnClick(NMHDR* nm, LRESULT* result) {
    auto* act = reinterpret_cast<NMITEMACTIVATE*>(nm);
    m_events.push_back("click " + std::to_string(act->iItem) + "/" + std::to_string(act->iSubItem));
    *result = 0;
  }
  afx_msg void OnDblClk(NMHDR* nm, LRESULT*) {
    m_events.push_back("dblclk " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem));
  }
  afx_msg void OnColumnClick(NMHDR* nm, LRESULT*) {
    m_events.push_back("column " + std::to_string(reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem));
  }
  afx_msg void OnEndLabelEdit(NMHDR* nm, LRESULT*) {
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(nm);
    // A null pszText, which LVN_ENDLABELEDIT uses for a cancelled edit, is logged as "(none)".
    m_events.push_back(std::string("end ") + (info->item.pszText ? info->item.pszText : "(none)"));
  }
  // The reflected WM_MEASUREITEM answers with m_nRowHeight, the height of every owner-drawn row.
  afx_msg LRESULT OnMeasureItem(WPARAM, LPARAM lParam) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    mi->itemHeight = static_cast<UINT>(m_nRowHeight);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCallList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, &CCallList::OnClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CCallList::OnDblClk)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CCallList::OnColumnClick)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CCallList::OnEndLabelEdit)
ON_REFLECTED_MESSAGE(WM_MEASUREITEM, &CCallList::OnMeasureItem)
END_MESSAGE_MAP()

// The panel records the list's state changes; it can refuse them.
class CPanel : public CDialog {
 public:
  CPanel() : CDialog(IDD_PANEL, nullptr) {}
  CCallList m_list;
  CListCtrl m_store;
  std::vector<std::string> m_changes;
  int m_refuse = -1;                 // a row whose changes are refused
  LRESULT m_rclick_answer = 0;       // what NM_RCLICK answers (non-zero: handled)
  std::vector<std::string> m_menus;  // context menus asked for: "<from> <x>,<y>"

 protected:
  // Subclasses the template's two list controls into the members. That is what routes the call
  // list's reflected notifications to CCallList's message map.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CALLLIST, m_list);
    DDX_Control(pDX, IDC_STORE, m_store);
  }
  // A non-zero result refuses the change. SetItemState on the m_refuse row then fails and the row
  // keeps its state.
  afx_msg void OnItemChanging(NMHDR* nm, LRESULT* result) {
    auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
    *result = lv->iItem == m_refuse;
  }
  // The answer decides what follows the right click: 0 lets the list go on to WM_CONTEXTMENU,
  // non-zero stops it there.
  afx_msg void OnRightClick(NMHDR* nm, LRESULT* result) {
    m_changes.push_back("rclick " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem));
    *result = m_rclick_answer;
  }
  // Records the source window and the screen point. A null source or any window other than the
  // call list logs "other".
  afx_msg void OnContextMenu(CWnd* from, CPoint at) {
    m_menus.push_back(std::string(from && from->m_hWnd == m_list.m_hWnd ? "list" : "other") + " " +
                      std::to_string(at.x) + "," + std::to_string(at.y));
  }
  // Logs "row:old>new" with S for selected and F for focused. For example, "1:-->SF" is row 1
  // going from neither to both.
  afx_msg void OnItemChanged(NMHDR* nm, LRESULT*) {
    auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
    auto bits = [](UINT s) {
      return std::string(s & LVIS_SELECTED ? "S" : "-") + (s & LVIS_FOCUSED ? "F" : "-");
    };
    m_changes.push_back(std::to_string(lv->iItem) + ":" + bits(lv->uOldState) + ">" + bits(lv->uNewState));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPanel, CDialog)
ON_NOTIFY(LVN_ITEMCHANGING, IDC_CALLLIST, &CPanel::OnItemChanging)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_CALLLIST, &CPanel::OnItemChanged)
ON_NOTIFY(NM_RCLICK, IDC_CALLLIST, &CPanel::OnRightClick)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class ListViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Templates must be registered before Create, which builds the panel from IDD_PANEL.
    kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
    ASSERT_TRUE(panel_.Create(IDD_PANEL));
    panel_.ShowWindow(SW_SHOW);
    list().m_nRowHeight = 18;
    // Setting m_nRowHeight first is what gives the re-measured rows the 18 pixels the geometry
    // tests count on.
    list().SendMessage(WM_WINDOWPOSCHANGED, 0, 0);  // asks for the row height again
    const char* names[] = {"NAME", "COMPANY", "STATUS", "DataId"};
    const int widths[] = {100, 80, 60, 0};
    // Widths add up to 240 pixels across the four columns, with DataId inserted 0 wide.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(i, list().InsertColumn(i, names[i], LVCFMT_LEFT, widths[i]));
  }
  CCallList& list() { return panel_.m_list; }
  // Adds a row (placed by the sorted style) and gives it its data.
  int Add(const char* name, const char* company, LPARAM data) {
    // The index passed is only a request. The sorted style places the row by its name and returns
    // where it went, which the later calls must use.
    const int row = list().InsertItem(0, name);
    list().SetItemText(row, 1, company);
    list().SetItemData(row, static_cast<DWORD_PTR>(data));
    return row;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < list().GetItemCount(); ++i) names.push_back(list().GetItemText(i, 0));
    return names;
  }
  // A point x pixels in and 1 pixel below the row's top, in list client coordinates, packed as a
  // mouse message's lParam.
  LPARAM RowPoint(int row, int x = 5) {
    CRect r;
    list().GetItemRect(row, r, LVIR_BOUNDS);
    return MAKELPARAM(x, r.top + 1);
  }
  // Both messages carry the same modifier keys. MK_LBUTTON is set only on the press, since the
  // button is up at the release.
  void ClickRow(int row, WPARAM keys = 0) {
    list().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, RowPoint(row));
    list().SendMessage(WM_LBUTTONUP, keys, RowPoint(row));
  }
  CPanel panel_;
};

TEST_F(ListViewTest, SortedInsertionTextsAndItemData) {
  Add("bob", "Zeta", 1);
  Add("Alice", "Acme", 2);
  Add("alice", "Beta", 3);  // equal without case: after the first
  Add("", "", 4);
  // Sorting ignores case, and the empty name sorts first.
  EXPECT_EQ((std::vector<std::string>{"", "Alice", "alice", "bob"}), Names());
  EXPECT_EQ(3u, list().GetItemData(2));
  EXPECT_EQ("Beta", list().GetItemText(2, 1));
  EXPECT_EQ("", list().GetItemText(2, 3));
  // Only columns 0 to 3 exist, so setting text in column 4 fails.
  EXPECT_FALSE(list().SetItemText(2, 4, "no such column"));

  char small[4] = "xyz";
  // A 4-byte buffer holds 3 characters and the terminator, so "Beta" becomes "Bet" with a count of
  // 3. A zero-size buffer or a missing row gives 0.
  EXPECT_EQ(3, list().GetItemText(2, 1, small, 4));
  EXPECT_STREQ("Bet", small);
  EXPECT_EQ(0, list().GetItemText(2, 1, small, 0));
  EXPECT_EQ(0, list().GetItemText(9, 0, small, 4));

  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = 1;
  // Data 1 belongs to "bob", which sorting put at row 3.
  EXPECT_EQ(3, list().FindItem(&find));
  find.lParam = 99;
  EXPECT_EQ(-1, list().FindItem(&find));
  // LVFI_STRING matches whole text ignoring case, starting after the given row. From row 1 "ALICE"
  // finds row 2; from row 2, LVFI_WRAP goes round to row 1.
  find = LVFINDINFOA{LVFI_STRING | LVFI_WRAP, "ALICE", 0, {}, 0};
  EXPECT_EQ(2, list().FindItem(&find, 1));
  EXPECT_EQ(1, list().FindItem(&find, 2));

  // An unsorted list keeps the index asked for.
  CListCtrl& store = panel_.m_store;
  // Without LVS_SORTASCENDING the index asked for is kept. Index 0 puts "a" before "b", and 7,
  // past the end, appends "c" at 2.
  store.ModifyStyle(LVS_SORTASCENDING, 0);
  store.InsertColumn(0, "Name", LVCFMT_LEFT, 90);
  EXPECT_EQ(0, store.InsertItem(0, "b"));
  EXPECT_EQ(0, store.InsertItem(0, "a"));
  EXPECT_EQ(2, store.InsertItem(7, "c"));
  EXPECT_TRUE(store.DeleteItem(0));
  EXPECT_EQ("b", store.GetItemText(0, 0));
  EXPECT_TRUE(store.DeleteAllItems());
  EXPECT_EQ(0, store.GetItemCount());
}

TEST_F(ListViewTest, SortItemsGivesTheCompareFunctionAConsistentListAndIsStable) {
  Add("Dan", "acme", 10);
  Add("Bea", "Zeta", 11);
  Add("Cat", "ACME", 12);
  Add("Abe", "beta", 13);
  list().SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);  // "Cat"

  // By company, then by name, as the call list re-sorts.
  list().m_nSortColumn = 1;
  // Rows are Abe(beta), Bea(Zeta), Cat(ACME), Dan(acme). By company ignoring case, the order is
  // ACME = acme, beta, Zeta, and the stable sort keeps Cat ahead of Dan.
  ASSERT_TRUE(list().SortItems(&CCallList::Compare, reinterpret_cast<DWORD_PTR>(&list())));
  EXPECT_EQ((std::vector<std::string>{"Cat", "Dan", "Abe", "Bea"}), Names())
      << "equal companies keep their order";
  list().m_nSortColumn = 0;
  ASSERT_TRUE(list().SortItems(&CCallList::Compare, reinterpret_cast<DWORD_PTR>(&list())));
  EXPECT_EQ((std::vector<std::string>{"Abe", "Bea", "Cat", "Dan"}), Names());
  // Cat is back at row 2 after the name sort, and its selected and focused states and its data 12
  // moved with it.
  EXPECT_EQ(2, list().GetNextItem(-1, LVNI_SELECTED)) << "the selection moves with its row";
  EXPECT_EQ(2, list().GetNextItem(-1, LVNI_FOCUSED));
  EXPECT_EQ(12u, list().GetItemData(2));

  // A compare function that changes the list: the sort gives up.
  static CCallList* target;
  target = &list();
  // A compare callback must be a plain function pointer, so the lambda captures nothing and
  // reaches the list through the static.
  auto changing = [](LPARAM, LPARAM, LPARAM) -> int {
    if (target->GetItemCount() == 4) target->DeleteItem(3);
    return 0;
  };
  // Deleting row 3 mid-sort makes SortItems return FALSE, and the three rows left keep their
  // order.
  EXPECT_FALSE(list().SortItems(changing, 0));
  EXPECT_EQ((std::vector<std::string>{"Abe", "Bea", "Cat"}), Names());
}

TEST_F(ListViewTest, ARowDeselectedAndReselectedWithItsNotifications) {
  Add("Abe", "", 1);
  Add("Bea", "", 2);
  Add("Cat", "", 3);
  // A plain click selects and focuses row 1.
  ClickRow(1);
  EXPECT_EQ((std::vector<std::string>{"1:-->SF"}), panel_.m_changes);
  panel_.m_changes.clear();
  // Ctrl toggles the clicked row: the first Ctrl-click clears its selection but keeps the focus,
  // and the second brings the selection back.
  ClickRow(1, MK_CONTROL);
  EXPECT_EQ((std::vector<std::string>{"1:SF>-F"}), panel_.m_changes);
  EXPECT_EQ(0u, list().GetSelectedCount());
  ClickRow(1, MK_CONTROL);
  EXPECT_EQ((std::vector<std::string>{"1:SF>-F", "1:-F>SF"}), panel_.m_changes);
  // Every click, Ctrl or not, is also reflected to the list as NM_CLICK on row 1, column 0.
  EXPECT_EQ((std::vector<std::string>{"click 1/0", "click 1/0", "click 1/0"}), list().m_events);

  // Shift extends from the mark; a plain click selects one row again.
  ClickRow(2, MK_SHIFT);
  // Shift selects from the last clicked row, 1, through row 2.
  EXPECT_EQ(2u, list().GetSelectedCount());
  POSITION pos = list().GetFirstSelectedItemPosition();
  EXPECT_EQ(1, list().GetNextSelectedItem(pos));
  EXPECT_EQ(2, list().GetNextSelectedItem(pos));
  // After the last selected row, GetNextSelectedItem sets pos to null, ending the walk.
  EXPECT_EQ(nullptr, pos);
  ClickRow(0);
  EXPECT_EQ(1u, list().GetSelectedCount());
  EXPECT_EQ(0, list().GetNextItem(-1, LVNI_SELECTED));

  // A right click on a selected row keeps the selection; the arrow keys move it.
  panel_.m_changes.clear();
  // Only NM_RCLICK reaches the panel; no LVN_ITEMCHANGED is logged, because the selection stays.
  list().SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, RowPoint(0));
  list().SendMessage(WM_RBUTTONUP, 0, RowPoint(0));
  EXPECT_EQ((std::vector<std::string>{"rclick 0"}), panel_.m_changes);
  // The down arrow moves both selection and focus to row 1, and the up arrow takes them back.
  list().SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(1, list().GetNextItem(-1, LVNI_SELECTED));
  EXPECT_EQ(1, list().GetNextItem(-1, LVNI_FOCUSED));
  list().SendMessage(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(0, list().GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED));

  // A refused change leaves the row as it was.
  panel_.m_refuse = 2;
  // The panel answers LVN_ITEMCHANGING for row 2 with 1, so the call fails.
  EXPECT_FALSE(list().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(0u, list().GetItemState(2, LVIS_SELECTED));

  // A double click, a click below the rows and the reflected end of an edit.
  list().m_events.clear();
  list().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(0));
  CRect last;
  list().GetItemRect(2, last, LVIR_BOUNDS);
  // Forty pixels below the last row hits no row. The click reports row -1 and clears the
  // selection.
  list().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, last.bottom + 40));
  list().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, last.bottom + 40));
  EXPECT_EQ(0u, list().GetSelectedCount());
  NMLVDISPINFOA info{};
  info.hdr = NMHDR{list().m_hWnd, IDC_CALLLIST, LVN_ENDLABELEDIT};
  info.item.pszText = const_cast<LPSTR>("555-0100 - Work");
  // Sent straight to the panel as a WM_NOTIFY from the list's id. The framework reflects it to the
  // call list's LVN_ENDLABELEDIT handler.
  panel_.SendMessage(WM_NOTIFY, IDC_CALLLIST, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ((std::vector<std::string>{"dblclk 0", "click -1/0", "end 555-0100 - Work"}), list().m_events);
}

// A right click, on a row or below the rows, that the parent leaves alone
// (NM_RCLICK answered 0) asks the parent for its context menu at the click's
// screen point; one the parent handled asks for nothing more.
TEST_F(ListViewTest, ARightClickTheParentLeavesAloneAsksForTheContextMenu) {
  Add("Abe", "", 1);
  Add("Bea", "", 2);
  // Moving the panel off the screen origin makes screen and client points differ. The expected
  // menu point is therefore computed with ClientToScreen.
  panel_.SetWindowPos(nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  CRect last;
  list().GetItemRect(1, last, LVIR_BOUNDS);
  struct Case {
    LPARAM at;
    LRESULT answer;
    const char* rclick;
    bool menu;
  };
  // Answering 0, on a row or below the rows, leads to a menu request; answering 1 on row 0 leads
  // to none.
  const Case cases[] = {
      {RowPoint(1, 7), 0, "rclick 1", true},
      {MAKELPARAM(9, last.bottom + 30), 0, "rclick -1", true},
      {RowPoint(0, 7), 1, "rclick 0", false},
  };
  for (const Case& c : cases) {
    panel_.m_changes.clear();
    panel_.m_menus.clear();
    panel_.m_rclick_answer = c.answer;
    list().SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, c.at);
    list().SendMessage(WM_RBUTTONUP, 0, c.at);
    ASSERT_FALSE(panel_.m_changes.empty());
    EXPECT_EQ(c.rclick, panel_.m_changes.back());
    CPoint screen(GET_X_LPARAM(c.at), GET_Y_LPARAM(c.at));
    list().ClientToScreen(&screen);
    // The request names the call list as its source and carries the click converted to screen
    // coordinates.
    EXPECT_EQ(
        c.menu ? std::vector<std::string>{"list " + std::to_string(screen.x) + "," + std::to_string(screen.y)}
               : std::vector<std::string>{},
        panel_.m_menus)
        << panel_.m_changes.back();
  }
}

TEST_F(ListViewTest, ColumnWidthsGoThroughTheHeaderWhichMayChangeOrRefuseThem) {
  CHeaderCtrl* header = list().GetHeaderCtrl();
  ASSERT_NE(nullptr, header);
  EXPECT_EQ(4, header->GetItemCount());
  EXPECT_EQ(0, list().GetColumnWidth(3)) << "a column may be inserted 0 wide";
  struct Case {
    int column, drag_to, width;
  } cases[] = {{0, 150, 150}, {0, 12, 40}, {1, 0, 40}, {2, 90, 60}, {3, 50, 0}};
  for (const Case& c : cases) {
    kt::ui::DragColumnDivider(list(), c.column, c.drag_to);
    EXPECT_EQ(c.width, list().GetColumnWidth(c.column)) << c.column << " dragged to " << c.drag_to;
  }
  // SetColumnWidth reports success even though the header notification turned the 70 into 0.
  EXPECT_TRUE(list().SetColumnWidth(3, 70));
  EXPECT_EQ(0, list().GetColumnWidth(3)) << "the program's widths pass the same checks";
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  ASSERT_TRUE(header->GetItem(0, &item));
  EXPECT_EQ(40, item.cxy);

  // A click on a header item is the list's column click.
  CRect r;
  ASSERT_TRUE(header->GetItemRect(1, r));
  // After the drags column 0 is 40 wide, so column 1 spans 40 to 80 in a 20-high header, and (50,
  // 5) falls inside it.
  EXPECT_EQ(CRect(40, 0, 80, 20), r);
  header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
  header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 5));
  EXPECT_EQ((std::vector<std::string>{"column 1"}), list().m_events);
}

TEST_F(ListViewTest, ADividerDraggedWithTheMouseTracksThroughTheListWhichMayRefuseIt) {
  CHeaderCtrl* header = list().GetHeaderCtrl();
  ASSERT_NE(nullptr, header);
  ASSERT_TRUE(list().SetColumnWidth(0, 100));
  ASSERT_TRUE(list().SetColumnWidth(1, 50));
  ASSERT_EQ(0, list().GetColumnWidth(3));
  // The column's width after each move, while the button is still down.
  std::vector<int> live;
  // Presses at from and moves through each point, reading the column's width after every move. It
  // then releases at the last point and returns the header log. The column comes from character 6
  // of "begin N w", which holds a single-digit N; it is -1 when nothing began.
  const auto drag = [&](int from, std::initializer_list<int> moves) {
    list().m_header.clear();
    live.clear();
    header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 5));
    const int column = list().m_header.empty() ? -1 : list().m_header[0][6] - '0';
    int x = from;
    for (int to : moves) {
      header->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x = to, 5));
      live.push_back(list().GetColumnWidth(column));
    }
    header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    return list().m_header;
  };
  list().m_events.clear();
  // Column 0 is 100 wide, so its divider is at x 100. Pressing at 101 and moving to 121 and 131
  // gives widths 120 and 130, keeping the pointer's 1-pixel offset.
  EXPECT_EQ((std::vector<std::string>{"begin 0 100", "track 0 120", "changing 0 120", "changed 0 120",
                                      "track 0 130", "changing 0 130", "changed 0 130", "end 0 130"}),
            drag(101, {121, 131}))
      << "the column follows the divider; where the drag ends it stays";
  EXPECT_EQ((std::vector<int>{120, 130}), live);
  EXPECT_EQ(130, list().GetColumnWidth(0));
  // Column 1 spans 130 to 180. Pressing at 179 and moving to 139 asks for 50 - 40 = 10, logged as
  // 10 but held at 40.
  EXPECT_EQ(
      (std::vector<std::string>{"begin 1 50", "track 1 10", "changing 1 10", "changed 1 40", "end 1 10"}),
      drag(179, {139}))
      << "the list's rules hold while it follows and at the end";
  EXPECT_EQ((std::vector<int>{40}), live);
  EXPECT_EQ(40, list().GetColumnWidth(1));
  const int column2 = list().GetColumnWidth(2);
  const int hidden_edge = 130 + 40 + column2;  // column 3's too: it is 0 wide
  // Pressing just left of column 2's right edge picks column 2, whose begin is refused, so only
  // that entry is logged.
  EXPECT_EQ((std::vector<std::string>{"begin 2 " + std::to_string(column2)}), drag(hidden_edge - 1, {300}))
      << "refused at its start, nothing follows";
  EXPECT_EQ(column2, list().GetColumnWidth(2));
  EXPECT_EQ((std::vector<std::string>{"begin 3 0"}), drag(hidden_edge + 2, {300}))
      << "right of a divider over a hidden column drags the hidden column";
  EXPECT_EQ(0, list().GetColumnWidth(3));
  // m_events was cleared before the drags, so none of the divider presses produced a column click.
  EXPECT_EQ(std::vector<std::string>{}, list().m_events) << "a press on a divider is no column click";
}

// The toolkit may lose the mouse mid-drag (another window takes it) and the
// release never comes: the next move without the button, or the next press,
// ends the drag where it left the column, and nothing resizes it after.
TEST_F(ListViewTest, ADragWhoseReleaseNeverCameEndsThere) {
  CHeaderCtrl* header = list().GetHeaderCtrl();
  ASSERT_NE(nullptr, header);
  ASSERT_TRUE(list().SetColumnWidth(0, 100));
  // Resets column 0 to 100 and empties the logs. It then leaves a drag in progress at width 120
  // whose release never comes.
  const auto lost_drag = [&] {
    ASSERT_TRUE(list().SetColumnWidth(0, 100));
    list().m_header.clear();
    list().m_events.clear();
    header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, 5));
    header->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(121, 5));
  };
  const std::vector<std::string> lost{"begin 0 100", "track 0 120", "changing 0 120", "changed 0 120",
                                      "end 0 120"};

  lost_drag();
  // The move without the button logs "end 0 120". The later move with the button finds no drag and
  // changes nothing.
  header->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(200, 5));
  header->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(220, 5));
  EXPECT_EQ(lost, list().m_header) << "a move without the button ends it";
  EXPECT_EQ(120, list().GetColumnWidth(0));

  lost_drag();
  // The press at 50 first ends the lost drag. It then counts as a press on item 0, which its
  // release turns into a column click.
  header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
  header->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 5));
  header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 5));
  EXPECT_EQ(lost, list().m_header) << "a press on an item ends it";
  EXPECT_EQ(120, list().GetColumnWidth(0));
  EXPECT_EQ((std::vector<std::string>{"column 0"}), list().m_events) << "and is a click of its own";
}

// Esc during a drag (WM_CANCELMODE to the header, which holds the capture
// while it tracks): the column goes back to its width when the drag began,
// the resize never completes (no HDN_ENDTRACK), and the release and moves
// that follow change nothing.
TEST_F(ListViewTest, ACancelledDragPutsTheColumnBackWithoutEndingTheResize) {
  CHeaderCtrl* header = list().GetHeaderCtrl();
  ASSERT_NE(nullptr, header);
  ASSERT_TRUE(list().SetColumnWidth(0, 100));
  list().m_header.clear();
  header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, 5));
  // The header holds the capture while it tracks, which WM_CANCELMODE then releases.
  EXPECT_EQ(header->m_hWnd, GetCapture());
  header->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(151, 5));
  EXPECT_EQ(150, list().GetColumnWidth(0));
  header->SendMessage(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(nullptr, GetCapture());
  header->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(171, 5));
  header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(171, 5));
  // Cancelling sends changing and changed again with the start width 100 and logs no end. The move
  // and release that follow are ignored.
  EXPECT_EQ((std::vector<std::string>{"begin 0 100", "track 0 150", "changing 0 150", "changed 0 150",
                                      "changing 0 100", "changed 0 100"}),
            list().m_header);
  EXPECT_EQ(100, list().GetColumnWidth(0));
  header->SendMessage(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(100, list().GetColumnWidth(0)) << "no drag: nothing to cancel";
}

TEST_F(ListViewTest, GeometryHitTestsScrollingAndOwnerDrawnRows) {
  for (int i = 0; i < 30; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "P%02d", i);
    // Names P00 to P29 sort in insertion order; each row's data is i + 1.
    Add(name, "", i + 1);
  }
  CImageList images;
  // The images are 38 wide and 16 high, so in report view each label starts 38 pixels in.
  ASSERT_TRUE(images.Create(38, 16, ILC_COLOR | ILC_MASK, 9, 9));
  list().SetImageList(&images, LVSIL_SMALL);
  EXPECT_EQ(images.m_hImageList, list().GetImageList(LVSIL_SMALL));
  // SetExtendedStyle returns the previous extended style, 0 here.
  EXPECT_EQ(0, list().SetExtendedStyle(LVS_EX_SUBITEMIMAGES));
  EXPECT_EQ(LVS_EX_SUBITEMIMAGES, list().GetExtendedStyle());

  CRect bounds, label, cell;
  ASSERT_TRUE(list().GetItemRect(1, bounds, LVIR_BOUNDS));
  // The right edge 240 is the sum of the column widths, 100 + 80 + 60 + 0.
  EXPECT_EQ(CRect(0, 20 + 18, 240, 20 + 36), bounds) << "header 20, rows 18 as measured";
  ASSERT_TRUE(list().GetItemRect(1, label, LVIR_LABEL));
  EXPECT_EQ(38, label.left) << "the label begins after the small image";
  ASSERT_TRUE(list().GetSubItemRect(1, 2, LVIR_BOUNDS, cell));
  // Column 2 starts after the 100 + 80 of the columns before it and ends at 240.
  EXPECT_EQ(CRect(180, 38, 240, 56), cell);
  // Row 30 does not exist, since rows run 0 to 29.
  EXPECT_FALSE(list().GetItemRect(30, bounds, LVIR_BOUNDS));

  LVHITTESTINFO hit{};
  // (190, 40) lies in row 1 (38 to 56) and column 2 (180 to 240). (5, 40) is over the image, which
  // spans 0 to 38, and x 300 is past the last column's edge at 240.
  hit.pt = POINT{190, 40};
  EXPECT_EQ(1, list().SubItemHitTest(&hit));
  EXPECT_EQ(2, hit.iSubItem);
  EXPECT_EQ(LVHT_ONITEMLABEL, hit.flags);
  UINT flags = 0;
  EXPECT_EQ(1, list().HitTest(CPoint(5, 40), &flags));
  EXPECT_EQ(LVHT_ONITEMICON, flags);
  EXPECT_EQ(-1, list().HitTest(CPoint(300, 40), &flags));

  const int per_page = list().GetCountPerPage();
  ASSERT_GT(per_page, 2);
  ASSERT_LT(per_page, 30);
  EXPECT_TRUE(list().EnsureVisible(29, FALSE));
  // Showing row 29 makes it the last visible row, so the top becomes 30 - per_page and row 29 sits
  // per_page - 1 rows under the header.
  EXPECT_EQ(30 - per_page, list().GetTopIndex());
  ASSERT_TRUE(list().GetItemRect(29, bounds, LVIR_BOUNDS));
  EXPECT_EQ(20 + (per_page - 1) * 18, bounds.top);
  // Scrolling up to row 3 puts it at the top, just under the header at y 20, where the hit test
  // finds it.
  EXPECT_TRUE(list().EnsureVisible(3, FALSE));
  EXPECT_EQ(3, list().GetTopIndex());
  EXPECT_EQ(3, list().HitTest(CPoint(5, 21)));

  list().SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
  kt::ui::ClearDrawnOps(list());
  list().Invalidate();
  // Painting runs when the harness dispatches the pending paint. It starts at top row 3, and the
  // selected row 4 is drawn highlighted.
  ui().RunUntilIdle();
  ASSERT_GE(list().m_drawn.size(), static_cast<std::size_t>(per_page));
  EXPECT_EQ(3u, list().m_drawn.front());
  auto ops = kt::ui::DrawnOps(list());
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ("P03", ops[0].text);
  EXPECT_EQ("P04", ops[1].text);
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), ops[1].color) << "the selected row drawn highlighted";
  // Detaches the local image list before it is destroyed at the end of the test, while the list
  // lives on until the fixture's teardown.
  list().SetImageList(nullptr, LVSIL_SMALL);
}

// The list keeps its top row within its rows and tells its window's bar: the
// bar shows while the rows pass a page, taking its width from the client
// area and the header; the wheel (on the list or its header) and each of
// the bar's requests move the top row, and rows going put it back.
TEST_F(ListViewTest, TheBarShowsWhileRowsPassAPageAndTheWheelAndBarMoveTheTopRow) {
  // Summarises the vertical bar as "shown max/page@pos". With 40 rows and the first row at the top
  // this reads "1 39/" then per_page and "@0".
  const auto bar = [&] {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(list(), SB_VERT, &si));
    kt::ui::WindowSnapshot snap;
    EXPECT_TRUE(kt::ui::GetWindowSnapshot(list(), &snap));
    return std::to_string(snap.vscroll_shown) + " " + std::to_string(si.nMax) + "/" +
           std::to_string(si.nPage) + "@" + std::to_string(si.nPos);
  };
  const auto width = [](HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    // The client rectangle starts at 0, so its right edge is the width.
    return static_cast<int>(r.right);
  };
  const int per_page = list().GetCountPerPage();
  const int full_width = width(list());
  HWND header = list().GetHeaderCtrl()->m_hWnd;
  for (int i = 0; i < per_page; ++i) Add(("P" + std::to_string(100 + i)).c_str(), "", i + 1);
  // With exactly a page of rows the bar stays hidden, and the range 0 to per_page - 1 fits the
  // page.
  EXPECT_EQ("0 " + std::to_string(per_page - 1) + "/" + std::to_string(per_page) + "@0", bar());
  EXPECT_EQ(full_width, width(list()));

  for (int i = per_page; i < 40; ++i) Add(("P" + std::to_string(100 + i)).c_str(), "", i + 1);
  // The highest top row that still leaves a full last page: 40 - per_page.
  const int last = 40 - per_page;
  EXPECT_EQ("1 39/" + std::to_string(per_page) + "@0", bar());
  EXPECT_EQ(full_width - GetSystemMetrics(SM_CXVSCROLL), width(list())) << "the bar takes its width";
  EXPECT_EQ(width(list()), width(header)) << "the header spans the client area beside the bar";

  // A notch away from the person: three rows down; on the header too.
  list().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(3, list().GetTopIndex());
  SendMessageA(header, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(6, list().GetTopIndex());
  // Half a notch twice makes the same three rows (a smooth wheel).
  for (int i = 0; i < 2; ++i) list().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), 0);
  // Two half notches up add up to one notch, taking the top back three rows from 6 to 3.
  EXPECT_EQ(3, list().GetTopIndex());
  // Three notches up from 3 would reach -6, but the top is held at 0.
  for (int i = 0; i < 3; ++i) list().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(0, list().GetTopIndex()) << "no higher than the first row";
  EXPECT_EQ("1 39/" + std::to_string(per_page) + "@0", bar());

  struct Step {
    WORD request;
    int thumb;  // the dragged thumb's position (SB_THUMBTRACK, SB_THUMBPOSITION)
    int top;
  };
  // Steps run in order, each from the top the one before left. SB_LINEDOWN at the bottom and
  // SB_LINEUP at the top change nothing, and thumb position 500 is held to last.
  const Step steps[] = {
      {SB_LINEDOWN, 0, 1},
      {SB_PAGEDOWN, 0, 1 + per_page},
      {SB_BOTTOM, 0, last},
      {SB_LINEDOWN, 0, last},
      {SB_THUMBTRACK, 7, 7},
      {SB_LINEUP, 0, 6},
      {SB_THUMBPOSITION, 500, last},
      {SB_PAGEUP, 0, last - per_page},
      {SB_TOP, 0, 0},
      {SB_LINEUP, 0, 0},
      {SB_ENDSCROLL, 0, 0},
  };
  for (const Step& step : steps) {
    if (step.request == SB_THUMBTRACK || step.request == SB_THUMBPOSITION) {
      // SetScrollTrackPos puts the dragged thumb where the list reads it; the same value also goes
      // in the high word of wParam.
      ASSERT_TRUE(kt::ui::SetScrollTrackPos(list(), SB_VERT, step.thumb));
    }
    list().SendMessage(WM_VSCROLL, MAKEWPARAM(step.request, step.thumb), 0);
    EXPECT_EQ(step.top, list().GetTopIndex()) << "request " << step.request;
    EXPECT_EQ("1 39/" + std::to_string(per_page) + "@" + std::to_string(step.top), bar());
  }
  CRect first;
  list().SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  ASSERT_TRUE(list().GetItemRect(last, first, LVIR_BOUNDS));
  EXPECT_EQ(20, first.top) << "the top row shows first, under the header";

  // Rows going: the last page stays full, and with one page the bar goes.
  for (int i = 0; i < 10; ++i) list().DeleteItem(0);
  // Deleting 10 rows from the top leaves 30. The top is pulled back to 30 - per_page so the last
  // page stays full.
  EXPECT_EQ(30 - per_page, list().GetTopIndex());
  while (list().GetItemCount() > per_page) list().DeleteItem(0);
  // With only a page of rows left, the top is 0 and the bar hides, giving the list and its header
  // the full width back.
  EXPECT_EQ(0, list().GetTopIndex());
  EXPECT_EQ("0 " + std::to_string(per_page - 1) + "/" + std::to_string(per_page) + "@0", bar());
  EXPECT_EQ(full_width, width(list()));
  EXPECT_EQ(full_width, width(header));
}

}  // namespace
