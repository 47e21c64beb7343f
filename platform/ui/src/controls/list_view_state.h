// The list view's state, shared by the list's and its header's procedures.
#pragma once

#include <string>
#include <vector>

#include "control_procs.h"
#include "win32/list_view.h"

namespace kt::ui::detail {

struct ListColumn {
  std::string text;
  int width = 0;
  int format = LVCFMT_LEFT;
};

struct ListRow {
  std::vector<std::string> texts;  // one per column (missing ones read as "")
  LPARAM data = 0;
  UINT state = 0;
  int image = -1;
};

struct ListViewState {
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  HWND header = nullptr;
  HIMAGELIST small_images = nullptr;
  HIMAGELIST normal_images = nullptr;
  DWORD ex_style = 0;
  int row_height = 0;  // 0: from the font
  int top = 0;         // the first visible row
  int wheel = 0;       // a turn of the wheel not yet a whole row
  bool syncing_bar = false;
  int selection_mark = -1;
  unsigned generation = 0;  // counts changes of rows (a sort checks it)
  COLORREF background = RGB(255, 255, 255);
};

inline constexpr int kHeaderHeight = 20;

// The list of a header window.
ListViewState* ListOfHeader(HWND header);
// Sets a column's width through the header's notifications (`tracking`: as
// a drag, with HDN_BEGINTRACK and HDN_ENDTRACK); false when refused.
bool ChangeColumnWidth(HWND list, int column, int width, bool tracking);

// The list's operations, shared by its procedure and the files that hold them.
// Each takes the list's window and reads its state afresh after a
// notification, since the parent may change or destroy the list meanwhile.
namespace list_view {

inline ListViewState* State(HWND hwnd) { return ControlState<ListViewState>(hwnd); }
inline DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)); }
inline bool Valid(const ListViewState* st, int index) {
  return st && index >= 0 && index < static_cast<int>(st->rows.size());
}

// Notifications to the parent (list_view_notify.cpp).
LRESULT Notify(HWND hwnd, NMHDR* header, UINT code);
LRESULT NotifyItem(HWND hwnd, UINT code, int item, int sub = 0, UINT new_state = 0, UINT old_state = 0,
                   UINT changed = 0, LPARAM data = 0, POINT at = {-1, -1});
// A click of the left or right button on the rows: the selection changes as
// a person expects (Ctrl toggles, Shift extends from the mark).
int ClickSelect(HWND hwnd, POINT at, WPARAM keys, bool right);
LRESULT NotifyClick(HWND hwnd, UINT code, POINT at, WPARAM keys);
void MoveFocus(HWND hwnd, UINT key);

// Rows (list_view_items.cpp).
// Changes a row's state with LVN_ITEMCHANGING and LVN_ITEMCHANGED; false when
// the parent refused or the row is gone.
bool SetRowState(HWND hwnd, int index, UINT state, UINT mask);
void ClearOthers(HWND hwnd, int keep, UINT bit);
int InsertRow(HWND hwnd, const LVITEMA* item);
bool DeleteRow(HWND hwnd, int index);
bool DeleteAllRows(HWND hwnd);
// Copies `text` into a caller's buffer of `size` bytes, cut to fit; the
// number of characters copied.
int CopyOut(const std::string& text, LPSTR buffer, int size);
const std::string& CellText(const ListRow& row, int sub);
bool SetCellText(HWND hwnd, int index, int sub, LPCSTR text);
bool GetRow(HWND hwnd, LVITEMA* item);
bool SetRow(HWND hwnd, const LVITEMA* item);
int NextRow(HWND hwnd, int start, UINT flags);
int FindRow(HWND hwnd, int start, const LVFINDINFOA* find);
// Sorts on a snapshot: the compare function sees the list unchanged.
bool SortRows(HWND hwnd, PFNLVCOMPARE compare, LPARAM sort_data);

// Columns (list_view_columns.cpp).
int InsertColumn(HWND hwnd, int index, const LVCOLUMNA* col);
bool DeleteColumn(HWND hwnd, int index);
bool GetColumn(HWND hwnd, int index, LVCOLUMNA* col);
bool SetColumn(HWND hwnd, int index, const LVCOLUMNA* col);
int AutoWidth(HWND hwnd, int column, bool with_header);

// Geometry (list_view.cpp).
int PerPage(HWND hwnd);
// The row and column under a point of the client area.
int HitTest(HWND hwnd, LVHITTESTINFO* info);
bool EnsureVisible(HWND hwnd, int index);

// Scrolling (list_view_scroll.cpp).
// Makes `top` the first visible row, kept within what the rows leave; false
// when it already was.
bool ScrollTo(HWND hwnd, int top);
// WM_VSCROLL's request (SB_*).
void Scroll(HWND hwnd, WORD request);
// WM_MOUSEWHEEL's turn.
void Wheel(HWND hwnd, WPARAM wparam);
// Keeps the top row within the rows and tells the window's scroll bar the
// rows, the page and the top row; the header spans the client area.
void SyncScrollBar(HWND hwnd);

}  // namespace list_view
}  // namespace kt::ui::detail
