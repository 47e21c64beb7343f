// The list-view control in report view (see win32/list_view.h): its geometry,
// painting and window procedure. Rows, columns and the notifications of a
// person's clicks and keys are in the files beside it.
#include <algorithm>
#include <utility>

#include "control_procs.h"
#include "gdi/gdi_objects.h"
#include "list_view_state.h"
#include "win32/dialog.h"
#include "win32/scroll_bar.h"

namespace kt::ui::detail {
namespace list_view {
namespace {

// The text row height comes from the control's font, or from the default font when WM_GETFONT
// gives no known font object, plus 3; a 13-pixel font gives 16.
int FontRowHeight(HWND hwnd) {
  auto font = FindGdiObject(reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
  const LOGFONTA lf = font && font->type == OBJ_FONT ? font->font : DefaultFont();
  return FontMetrics(lf).tmHeight + 3;
}

// A height given by the owner (row_height above 0) wins; otherwise the font row is used, raised to
// one more than the small icons' height, so a 16 font row with 16-pixel icons gives 17.
int RowHeight(HWND hwnd) {
  ListViewState* st = State(hwnd);
  if (st && st->row_height > 0) return st->row_height;
  int height = FontRowHeight(hwnd);
  int cx = 0;
  int cy = 0;
  if (st && ImageList_GetIconSize(st->small_images, &cx, &cy)) height = std::max(height, cy + 1);
  return height;
}

// With LVS_NOCOLUMNHEADER the header takes no height, so the rows start at the top of the client
// area.
int HeaderHeight(HWND hwnd) { return (Style(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight; }

// Asks the owner for the height of an owner-drawn row.
void MeasureRows(HWND hwnd) {
  // Only LVS_OWNERDRAWFIXED lists ask, and the owner starts from the font's row height already set
  // in itemHeight.
  if (!(Style(hwnd) & LVS_OWNERDRAWFIXED)) return;
  MEASUREITEMSTRUCT mi{
      ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0, static_cast<UINT>(FontRowHeight(hwnd)), 0};
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  // An answer of 0, or of 0x8000 and above, is ignored and the earlier height stays.
  if (ListViewState* st = State(hwnd); st && mi.itemHeight > 0 && mi.itemHeight < 0x8000) {
    st->row_height = static_cast<int>(mi.itemHeight);
  }
}

// Sums the widths of the columns before `column` and stops at the last column, so any index past
// it gives the total width.
int ColumnLeft(const ListViewState* st, int column) {
  int x = 0;
  for (int i = 0; i < column && i < static_cast<int>(st->columns.size()); ++i)
    x += st->columns[static_cast<std::size_t>(i)].width;
  return x;
}

int TotalWidth(const ListViewState* st) { return ColumnLeft(st, static_cast<int>(st->columns.size())); }

int IconWidth(const ListViewState* st) {
  int cx = 0;
  int cy = 0;
  return ImageList_GetIconSize(st->small_images, &cx, &cy) ? cx : 0;
}

// The rectangle of a row's part (LVIR_*), or of one cell when `sub` > 0.
bool PartRect(HWND hwnd, int index, int sub, int code, RECT* out) {
  ListViewState* st = State(hwnd);
  // sub 0 stands for the row itself; a positive sub must name an existing column.
  if (!Valid(st, index) || sub < 0 || (sub > 0 && sub >= static_cast<int>(st->columns.size()))) return false;
  const int height = RowHeight(hwnd);
  // Rows above the top row get a top edge above the header, so the rectangles of rows scrolled out
  // of view lie outside the list.
  const int top = HeaderHeight(hwnd) + (index - st->top) * height;
  const int col0_right = st->columns.empty() ? 0 : st->columns[0].width;
  RECT r{0, top, TotalWidth(st), top + height};
  // With columns 100 and 60 wide and 16-pixel icons, LVIR_BOUNDS spans 0 to 160, LVIR_ICON 0 to
  // 16, LVIR_LABEL 16 to 100, and sub 1 spans 100 to 160. Any other code keeps the whole row.
  if (sub > 0) {
    r.left = ColumnLeft(st, sub);
    r.right = r.left + st->columns[static_cast<std::size_t>(sub)].width;
  } else if (code == LVIR_ICON) {
    r.right = std::min(col0_right, IconWidth(st));
  } else if (code == LVIR_LABEL) {
    r.left = std::min(col0_right, IconWidth(st));
    r.right = col0_right;
  }
  *out = r;
  return true;
}

}  // namespace

int PerPage(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  // Counts whole rows below the header, at least 1: a client 200 pixels high with no header and
  // 17-pixel rows gives 11.
  return std::max(1, (client.bottom - HeaderHeight(hwnd)) / std::max(1, RowHeight(hwnd)));
}

int HitTest(HWND hwnd, LVHITTESTINFO* info) {
  ListViewState* st = State(hwnd);
  info->flags = LVHT_NOWHERE;
  info->iItem = -1;
  info->iSubItem = 0;
  if (!st) return -1;
  // A point above the rows reports LVHT_ABOVE, and a point below the last row reports LVHT_BELOW.
  const int y = info->pt.y - HeaderHeight(hwnd);
  if (y < 0) {
    info->flags = LVHT_ABOVE;
    return -1;
  }
  // With top row 3 and rows 17 pixels high, a point 40 pixels below the header falls in row 3 + 40
  // / 17 = 5.
  const int index = st->top + y / std::max(1, RowHeight(hwnd));
  if (!Valid(st, index) || info->pt.x < 0 || info->pt.x >= TotalWidth(st)) {
    if (index >= static_cast<int>(st->rows.size())) info->flags = LVHT_NOWHERE | LVHT_BELOW;
    return -1;
  }
  int column = 0;
  // The column is the last one whose left edge the point has reached.
  while (column + 1 < static_cast<int>(st->columns.size()) && info->pt.x >= ColumnLeft(st, column + 1))
    ++column;
  info->iItem = index;
  info->iSubItem = column;
  // The icon part counts only in column 0; without small images IconWidth is 0, so every hit lands
  // on the label.
  info->flags = column == 0 && info->pt.x < IconWidth(st) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
  return index;
}

bool EnsureVisible(HWND hwnd, int index) {
  ListViewState* st = State(hwnd);
  if (!Valid(st, index)) return false;
  const int per_page = PerPage(hwnd);
  // Scrolls only as far as needed: with 10 rows per page and top 0, row 12 makes the top 3. A row
  // already in view leaves the top unchanged.
  if (index < st->top)
    st->top = index;
  else if (index >= st->top + per_page)
    st->top = index - per_page + 1;
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

namespace {

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  ListViewState* st = State(hwnd);
  const bool owner_draw = Style(hwnd) & LVS_OWNERDRAWFIXED;
  // Goes one row past the page, so a row cut off by the bottom edge is drawn too.
  const int last = st ? std::min(static_cast<int>(st->rows.size()), st->top + PerPage(hwnd) + 1) : 0;
  const bool focused = GetFocus() == hwnd;
  // The record and the row count are read again on each pass, because the parent's WM_DRAWITEM
  // handler runs between rows and may change the rows or destroy the window. A null record ends
  // the loop.
  for (int i = st ? st->top : 0; (st = State(hwnd)) && i < last && i < static_cast<int>(st->rows.size());
       ++i) {
    RECT bounds{};
    PartRect(hwnd, i, 0, LVIR_BOUNDS, &bounds);
    const ListRow& row = st->rows[static_cast<std::size_t>(i)];
    // Owner-drawn rows leave all drawing, icon and cells alike, to the parent, which gets the
    // row's item data and whether the row is selected and has the focus.
    if (owner_draw) {
      DRAWITEMSTRUCT dis{ODT_LISTVIEW,
                         static_cast<UINT>(GetDlgCtrlID(hwnd)),
                         static_cast<UINT>(i),
                         ODA_DRAWENTIRE,
                         ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) |
                             ((row.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0u),
                         hwnd,
                         hdc,
                         bounds,
                         static_cast<ULONG_PTR>(row.data)};
      if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    // The icon sits at the row's left edge; LVIR_LABEL for column 0 starts after it, so the text
    // does not overlap the icon.
    if (st->small_images && row.image >= 0) {
      ImageList_Draw(st->small_images, row.image, hdc, bounds.left, bounds.top, ILD_TRANSPARENT);
    }
    for (int c = 0; c < static_cast<int>(st->columns.size()); ++c) {
      RECT cell{};
      PartRect(hwnd, i, c, c == 0 ? LVIR_LABEL : LVIR_BOUNDS, &cell);
      const std::string text = CellText(row, c);
      // Each cell is drawn on one line, centred vertically and cut short with an ellipsis, and an
      // & is shown as itself.
      if (!text.empty())
        DrawTextA(hdc, text.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  }
  EndPaint(hwnd, &ps);
}

// Messages after which the rows, their height, the client area or the top
// row may have changed.
bool MayScroll(UINT msg) {
  switch (msg) {
    case WM_CREATE:
    case WM_SETFONT:
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
    case WM_KEYDOWN:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case LVM_INSERTITEMA:
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS:
    case LVM_ENSUREVISIBLE:
    case LVM_SETIMAGELIST:
      return true;
    default:
      return false;
  }
}

LRESULT Handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

}  // namespace
}  // namespace list_view

using namespace list_view;

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = Handle(hwnd, msg, wparam, lparam);
  // Brings the scroll bar in line after every message that may move the rows or the page; IsWindow
  // skips this when the message destroyed the list.
  if (MayScroll(msg) && IsWindow(hwnd)) SyncScrollBar(hwnd);
  return result;
}

namespace list_view {
namespace {

LRESULT Handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE: {
      ListViewState* st = State(hwnd);
      RECT client{};
      GetClientRect(hwnd, &client);
      DWORD header_style =
          WS_CHILD | ((Style(hwnd) & LVS_NOCOLUMNHEADER) ? 0u : static_cast<DWORD>(WS_VISIBLE));
      // The header child spans the width of the client area and is created hidden with
      // LVS_NOCOLUMNHEADER, where HeaderHeight is 0.
      st->header = CreateWindowExA(0, WC_HEADERA, "", header_style, 0, 0, client.right, kHeaderHeight, hwnd,
                                   nullptr, nullptr, nullptr);
      // Owner-drawn rows are measured once the control exists, and again after each font or
      // position change below.
      MeasureRows(hwnd);
      return 0;
    }
    case WM_NCDESTROY:
      FreeControlState<ListViewState>(hwnd);
      // The record is freed before the default handling runs.
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETFONT:
    case WM_WINDOWPOSCHANGED: {
      // The default handling runs first; then the owner is asked again, since the font or size
      // that the row height depends on may have changed.
      LRESULT r = DefWindowProcA(hwnd, msg, wparam, lparam);
      MeasureRows(hwnd);
      return r;
    }
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // A press of either button selects; ClickSelect is told which button it was.
      ClickSelect(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam, msg == WM_RBUTTONDOWN);
      return 0;
    case WM_LBUTTONUP:
      NotifyClick(hwnd, NM_CLICK, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam);
      return 0;
    case WM_RBUTTONUP: {
      // A right click the parent leaves alone (NM_RCLICK answered 0) asks
      // for the context menu at the click's screen point; the default
      // handling passes it on to the parent.
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      if (NotifyClick(hwnd, NM_RCLICK, at, wparam) == 0 && IsWindow(hwnd)) {
        ClientToScreen(hwnd, &at);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.x, at.y));
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // The click's selection is made before NM_DBLCLK goes to the parent.
      ClickSelect(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam, false);
      NotifyClick(hwnd, NM_DBLCLK, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam);
      return 0;
    case WM_KEYDOWN:
      MoveFocus(hwnd, static_cast<UINT>(wparam));
      return 0;
    case WM_VSCROLL:
      Scroll(hwnd, LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      Wheel(hwnd, wparam);
      return 0;
    case WM_NOTIFY: {
      // The header's click on a column becomes the list's column click.
      const auto* nm = reinterpret_cast<const NMHEADERA*>(lparam);
      ListViewState* st = State(hwnd);
      if (nm && st && nm->hdr.hwndFrom == st->header && nm->hdr.code == HDN_ITEMCLICKA &&
          !(Style(hwnd) & LVS_NOSORTHEADER)) {
        NotifyItem(hwnd, LVN_COLUMNCLICK, -1, nm->iItem);
      }
      return 0;
    }
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(State(hwnd)->rows.size());
    case LVM_INSERTITEMA:
      return InsertRow(hwnd, reinterpret_cast<const LVITEMA*>(lparam));
    case LVM_DELETEITEM:
      return DeleteRow(hwnd, static_cast<int>(wparam));
    case LVM_DELETEALLITEMS:
      return DeleteAllRows(hwnd);
    case LVM_GETITEMA:
      return GetRow(hwnd, reinterpret_cast<LVITEMA*>(lparam));
    case LVM_SETITEMA:
      return SetRow(hwnd, reinterpret_cast<const LVITEMA*>(lparam));
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lparam);
      ListViewState* st = State(hwnd);
      if (!item || !Valid(st, static_cast<int>(wparam))) return 0;
      // The row comes from wparam and the column from iSubItem; the copy is limited by cchTextMax.
      return CopyOut(CellText(st->rows[wparam], item->iSubItem), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMTEXTA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lparam);
      return item && SetCellText(hwnd, static_cast<int>(wparam), item->iSubItem, item->pszText);
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lparam);
      if (!item) return FALSE;
      // wparam is read as signed so that -1 reaches the every-row branch.
      const int index = static_cast<int>(static_cast<LONG_PTR>(wparam));
      if (index != -1) return SetRowState(hwnd, index, item->state, item->stateMask);
      // Index -1 applies the state to each row, reading the record again on every step.
      for (int i = 0; Valid(State(hwnd), i); ++i) SetRowState(hwnd, i, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      ListViewState* st = State(hwnd);
      // Only the state bits asked for in lparam are answered.
      return Valid(st, static_cast<int>(wparam)) ? st->rows[wparam].state & static_cast<UINT>(lparam) : 0;
    }
    case LVM_GETSELECTEDCOUNT: {
      ListViewState* st = State(hwnd);
      return std::count_if(st->rows.begin(), st->rows.end(),
                           [](const ListRow& r) { return r.state & LVIS_SELECTED; });
    }
    case LVM_GETNEXTITEM:
      // The flags are the low word of lparam.
      return NextRow(hwnd, static_cast<int>(static_cast<LONG_PTR>(wparam)),
                     static_cast<UINT>(LOWORD(lparam)));
    case LVM_FINDITEMA:
      return FindRow(hwnd, static_cast<int>(static_cast<LONG_PTR>(wparam)),
                     reinterpret_cast<const LVFINDINFOA*>(lparam));
    case LVM_SORTITEMS:
      // The comparison callback arrives in lparam, and the value passed on to it arrives in
      // wparam.
      return SortRows(hwnd, reinterpret_cast<PFNLVCOMPARE>(lparam), static_cast<LPARAM>(wparam));
    case LVM_ENSUREVISIBLE:
      return EnsureVisible(hwnd, static_cast<int>(wparam));
    case LVM_GETTOPINDEX:
      return State(hwnd)->top;
    case LVM_GETCOUNTPERPAGE:
      return PerPage(hwnd);
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      // On entry rect->left holds the LVIR_* code; the rectangle is written over it.
      return rect && PartRect(hwnd, static_cast<int>(wparam), 0, rect->left, rect);
    }
    case LVM_GETSUBITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      // For a cell, rect->top carries the column and rect->left carries the code.
      return rect && PartRect(hwnd, static_cast<int>(wparam), rect->top, rect->left, rect);
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lparam);
      if (!info) return -1;
      const int index = HitTest(hwnd, info);
      // Both messages share the hit test; the plain one reports no column.
      if (msg == LVM_HITTEST) info->iSubItem = 0;
      return index;
    }
    case LVM_INSERTCOLUMNA:
      return InsertColumn(hwnd, static_cast<int>(wparam), reinterpret_cast<const LVCOLUMNA*>(lparam));
    case LVM_DELETECOLUMN:
      return DeleteColumn(hwnd, static_cast<int>(wparam));
    case LVM_GETCOLUMNA:
      return GetColumn(hwnd, static_cast<int>(wparam), reinterpret_cast<LVCOLUMNA*>(lparam));
    case LVM_SETCOLUMNA:
      return SetColumn(hwnd, static_cast<int>(wparam), reinterpret_cast<const LVCOLUMNA*>(lparam));
    case LVM_GETCOLUMNWIDTH: {
      ListViewState* st = State(hwnd);
      // wparam is unsigned, so any index out of range, -1 included, answers 0.
      return wparam < st->columns.size() ? st->columns[wparam].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      ListViewState* st = State(hwnd);
      const int column = static_cast<int>(wparam);
      if (column < 0 || column >= static_cast<int>(st->columns.size())) return FALSE;
      // The width is the signed low word, so the negative LVSCW_AUTOSIZE values come through
      // intact.
      int width = static_cast<short>(LOWORD(lparam));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        width = AutoWidth(hwnd, column, width == LVSCW_AUTOSIZE_USEHEADER);
      }
      return ChangeColumnWidth(hwnd, column, width, false);
    }
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(State(hwnd)->header);
    case LVM_SETIMAGELIST: {
      ListViewState* st = State(hwnd);
      HIMAGELIST* slot = wparam == LVSIL_SMALL    ? &st->small_images
                         : wparam == LVSIL_NORMAL ? &st->normal_images
                                                  : nullptr;
      if (!slot) return 0;
      // Answers the list held before; kinds other than small and normal answer 0 and change
      // nothing.
      return reinterpret_cast<LRESULT>(std::exchange(*slot, reinterpret_cast<HIMAGELIST>(lparam)));
    }
    case LVM_GETIMAGELIST: {
      ListViewState* st = State(hwnd);
      return reinterpret_cast<LRESULT>(wparam == LVSIL_SMALL    ? st->small_images
                                       : wparam == LVSIL_NORMAL ? st->normal_images
                                                                : nullptr);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      ListViewState* st = State(hwnd);
      // A mask of 0 changes every bit. With old 0x5, mask 0x4 and lparam 0 the style becomes 0x1,
      // and 0x5 is answered.
      const DWORD mask = wparam ? static_cast<DWORD>(wparam) : ~0u;
      const DWORD old = st->ex_style;
      st->ex_style = (old & ~mask) | (static_cast<DWORD>(lparam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return State(hwnd)->ex_style;
    case LVM_SETBKCOLOR:
      State(hwnd)->background = static_cast<COLORREF>(lparam);
      // The background is erased on the next repaint, so the new colour shows.
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETBKCOLOR:
      return State(hwnd)->background;
    case LVM_GETSELECTIONMARK:
      return State(hwnd)->selection_mark;
    case LVM_SETSELECTIONMARK:
      // Answers the mark it replaces.
      return std::exchange(State(hwnd)->selection_mark, static_cast<int>(lparam));
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace
}  // namespace list_view
}  // namespace kt::ui::detail
