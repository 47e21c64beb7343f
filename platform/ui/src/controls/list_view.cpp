// The list-view control in report view (see win32/list_view.h).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "control_procs.h"
#include "gdi/gdi_objects.h"
#include "list_view_state.h"
#include "win32/dialog.h"

namespace kt::ui::detail {
namespace {

ListViewState* State(HWND hwnd) { return ControlState<ListViewState>(hwnd); }
DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)); }
bool Valid(const ListViewState* st, int index) { return st && index >= 0 && index < static_cast<int>(st->rows.size()); }

LRESULT Notify(HWND hwnd, NMHDR* header, UINT code) {
  header->hwndFrom = hwnd;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  header->code = code;
  HWND parent = GetParent(hwnd);
  return parent ? SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

LRESULT NotifyItem(HWND hwnd, UINT code, int item, int sub = 0, UINT new_state = 0, UINT old_state = 0,
                   UINT changed = 0, LPARAM data = 0, POINT at = {-1, -1}) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = new_state;
  nm.uOldState = old_state;
  nm.uChanged = changed;
  nm.ptAction = at;
  nm.lParam = data;
  return Notify(hwnd, &nm.hdr, code);
}

int FontRowHeight(HWND hwnd) {
  auto font = FindGdiObject(reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
  const LOGFONTA lf = font && font->type == OBJ_FONT ? font->font : DefaultFont();
  return FontMetrics(lf).tmHeight + 3;
}

int RowHeight(HWND hwnd) {
  ListViewState* st = State(hwnd);
  if (st && st->row_height > 0) return st->row_height;
  int height = FontRowHeight(hwnd);
  int cx = 0;
  int cy = 0;
  if (st && ImageList_GetIconSize(st->small_images, &cx, &cy)) height = std::max(height, cy + 1);
  return height;
}

int HeaderHeight(HWND hwnd) { return (Style(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight; }

// Asks the owner for the height of an owner-drawn row.
void MeasureRows(HWND hwnd) {
  if (!(Style(hwnd) & LVS_OWNERDRAWFIXED)) return;
  MEASUREITEMSTRUCT mi{ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0,
                       static_cast<UINT>(FontRowHeight(hwnd)), 0};
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  if (ListViewState* st = State(hwnd); st && mi.itemHeight > 0 && mi.itemHeight < 0x8000) {
    st->row_height = static_cast<int>(mi.itemHeight);
  }
}

int PerPage(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return std::max(1, (client.bottom - HeaderHeight(hwnd)) / std::max(1, RowHeight(hwnd)));
}

int ColumnLeft(const ListViewState* st, int column) {
  int x = 0;
  for (int i = 0; i < column && i < static_cast<int>(st->columns.size()); ++i) x += st->columns[static_cast<std::size_t>(i)].width;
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
  if (!Valid(st, index) || sub < 0 || (sub > 0 && sub >= static_cast<int>(st->columns.size()))) return false;
  const int height = RowHeight(hwnd);
  const int top = HeaderHeight(hwnd) + (index - st->top) * height;
  const int col0_right = st->columns.empty() ? 0 : st->columns[0].width;
  RECT r{0, top, TotalWidth(st), top + height};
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

// The row and column under a point of the client area.
int HitTest(HWND hwnd, LVHITTESTINFO* info) {
  ListViewState* st = State(hwnd);
  info->flags = LVHT_NOWHERE;
  info->iItem = -1;
  info->iSubItem = 0;
  if (!st) return -1;
  const int y = info->pt.y - HeaderHeight(hwnd);
  if (y < 0) {
    info->flags = LVHT_ABOVE;
    return -1;
  }
  const int index = st->top + y / std::max(1, RowHeight(hwnd));
  if (!Valid(st, index) || info->pt.x < 0 || info->pt.x >= TotalWidth(st)) {
    if (index >= static_cast<int>(st->rows.size())) info->flags = LVHT_NOWHERE | LVHT_BELOW;
    return -1;
  }
  int column = 0;
  while (column + 1 < static_cast<int>(st->columns.size()) && info->pt.x >= ColumnLeft(st, column + 1)) ++column;
  info->iItem = index;
  info->iSubItem = column;
  info->flags = column == 0 && info->pt.x < IconWidth(st) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
  return index;
}

// Changes a row's state with LVN_ITEMCHANGING and LVN_ITEMCHANGED; false when
// the parent refused or the row is gone.
bool SetRowState(HWND hwnd, int index, UINT state, UINT mask);

void ClearOthers(HWND hwnd, int keep, UINT bit) {
  ListViewState* st = State(hwnd);
  for (int i = 0; st && i < static_cast<int>(st->rows.size()); ++i) {
    if (i != keep && (st->rows[static_cast<std::size_t>(i)].state & bit)) SetRowState(hwnd, i, 0, bit);
    st = State(hwnd);
  }
}

bool SetRowState(HWND hwnd, int index, UINT state, UINT mask) {
  ListViewState* st = State(hwnd);
  if (!Valid(st, index)) return false;
  mask &= LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED;
  const UINT old_state = st->rows[static_cast<std::size_t>(index)].state;
  const UINT new_state = (old_state & ~mask) | (state & mask);
  if (new_state == old_state) return true;
  if ((new_state & ~old_state) & LVIS_FOCUSED) ClearOthers(hwnd, index, LVIS_FOCUSED);
  if (((new_state & ~old_state) & LVIS_SELECTED) && (Style(hwnd) & LVS_SINGLESEL)) ClearOthers(hwnd, index, LVIS_SELECTED);
  st = State(hwnd);
  if (!Valid(st, index)) return false;
  const LPARAM data = st->rows[static_cast<std::size_t>(index)].data;
  if (NotifyItem(hwnd, LVN_ITEMCHANGING, index, 0, new_state, old_state, LVIF_STATE, data)) return false;
  st = State(hwnd);
  if (!Valid(st, index)) return false;
  st->rows[static_cast<std::size_t>(index)].state = new_state;
  if ((new_state & ~old_state) & LVIS_SELECTED) st->selection_mark = index;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyItem(hwnd, LVN_ITEMCHANGED, index, 0, new_state, old_state, LVIF_STATE, data);
  return true;
}

// Where a row with `text` goes in a sorted list: after the rows equal to it.
int SortedPlace(HWND hwnd, const ListViewState* st, const std::string& text) {
  const bool descending = (Style(hwnd) & LVS_SORTDESCENDING) != 0;
  int i = 0;
  for (; i < static_cast<int>(st->rows.size()); ++i) {
    const auto& texts = st->rows[static_cast<std::size_t>(i)].texts;
    const int c = strcasecmp(text.c_str(), texts.empty() ? "" : texts[0].c_str());
    if (descending ? c > 0 : c < 0) break;
  }
  return i;
}

int InsertRow(HWND hwnd, const LVITEMA* item) {
  ListViewState* st = State(hwnd);
  if (!st || !item || item->iSubItem != 0) return -1;
  ListRow row;
  row.texts.assign(std::max<std::size_t>(1, st->columns.size()), "");
  if ((item->mask & LVIF_TEXT) && item->pszText) row.texts[0] = item->pszText;
  if (item->mask & LVIF_PARAM) row.data = item->lParam;
  if (item->mask & LVIF_IMAGE) row.image = item->iImage;
  int index = 0;
  if (Style(hwnd) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    index = SortedPlace(hwnd, st, row.texts[0]);
  } else {
    index = std::clamp(item->iItem, 0, static_cast<int>(st->rows.size()));
  }
  st->rows.insert(st->rows.begin() + index, std::move(row));
  ++st->generation;
  if (st->selection_mark >= index) ++st->selection_mark;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyItem(hwnd, LVN_INSERTITEM, index);
  if ((item->mask & LVIF_STATE) && (item->state & item->stateMask)) SetRowState(hwnd, index, item->state, item->stateMask);
  return index;
}

bool DeleteRow(HWND hwnd, int index) {
  ListViewState* st = State(hwnd);
  if (!Valid(st, index)) return false;
  NotifyItem(hwnd, LVN_DELETEITEM, index, 0, 0, 0, 0, st->rows[static_cast<std::size_t>(index)].data);
  st = State(hwnd);
  if (!Valid(st, index)) return false;
  st->rows.erase(st->rows.begin() + index);
  ++st->generation;
  if (st->selection_mark == index) st->selection_mark = -1;
  else if (st->selection_mark > index) --st->selection_mark;
  st->top = std::clamp(st->top, 0, std::max(0, static_cast<int>(st->rows.size()) - 1));
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

bool DeleteAllRows(HWND hwnd) {
  ListViewState* st = State(hwnd);
  if (!st) return false;
  if (!NotifyItem(hwnd, LVN_DELETEALLITEMS, -1)) {
    for (int i = 0; (st = State(hwnd)) && i < static_cast<int>(st->rows.size()); ++i) {
      NotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, st->rows[static_cast<std::size_t>(i)].data);
    }
  }
  if (!(st = State(hwnd))) return false;
  st->rows.clear();
  ++st->generation;
  st->top = 0;
  st->selection_mark = -1;
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

// Copies `text` into a caller's buffer of `size` bytes, cut to fit; the
// number of characters copied.
int CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

const std::string& CellText(const ListRow& row, int sub) {
  static const std::string empty;
  return sub >= 0 && sub < static_cast<int>(row.texts.size()) ? row.texts[static_cast<std::size_t>(sub)] : empty;
}

bool SetCellText(HWND hwnd, int index, int sub, LPCSTR text) {
  ListViewState* st = State(hwnd);
  if (!Valid(st, index) || sub < 0 || sub >= std::max<int>(1, static_cast<int>(st->columns.size()))) return false;
  auto& texts = st->rows[static_cast<std::size_t>(index)].texts;
  if (static_cast<int>(texts.size()) <= sub) texts.resize(static_cast<std::size_t>(sub) + 1);
  texts[static_cast<std::size_t>(sub)] = text ? text : "";
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

bool GetRow(HWND hwnd, LVITEMA* item) {
  ListViewState* st = State(hwnd);
  if (!item || !Valid(st, item->iItem)) return false;
  const ListRow& row = st->rows[static_cast<std::size_t>(item->iItem)];
  if (item->mask & LVIF_TEXT) CopyOut(CellText(row, item->iSubItem), item->pszText, item->cchTextMax);
  if (item->mask & LVIF_PARAM) item->lParam = row.data;
  if (item->mask & LVIF_IMAGE) item->iImage = row.image;
  if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
  return true;
}

bool SetRow(HWND hwnd, const LVITEMA* item) {
  ListViewState* st = State(hwnd);
  if (!item || !Valid(st, item->iItem)) return false;
  if ((item->mask & LVIF_TEXT) && !SetCellText(hwnd, item->iItem, item->iSubItem, item->pszText)) return false;
  if (item->iSubItem == 0) {
    ListRow& row = st->rows[static_cast<std::size_t>(item->iItem)];
    if (item->mask & LVIF_PARAM) row.data = item->lParam;
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_STATE) return SetRowState(hwnd, item->iItem, item->state, item->stateMask);
  }
  return true;
}

int NextRow(HWND hwnd, int start, UINT flags) {
  ListViewState* st = State(hwnd);
  if (!st) return -1;
  const UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  const int count = static_cast<int>(st->rows.size());
  const int step = (flags & LVNI_ABOVE) ? -1 : 1;
  for (int i = start < 0 ? (step > 0 ? 0 : count - 1) : start + step; i >= 0 && i < count; i += step) {
    if ((st->rows[static_cast<std::size_t>(i)].state & want) == want) return i;
  }
  return -1;
}

int FindRow(HWND hwnd, int start, const LVFINDINFOA* find) {
  ListViewState* st = State(hwnd);
  if (!st || !find) return -1;
  const int count = static_cast<int>(st->rows.size());
  auto matches = [&](const ListRow& row) {
    if (find->flags & LVFI_PARAM) return row.data == find->lParam;
    if (!find->psz) return false;
    const std::string& text = CellText(row, 0);
    if (find->flags & LVFI_PARTIAL) return strncasecmp(text.c_str(), find->psz, std::strlen(find->psz)) == 0;
    return strcasecmp(text.c_str(), find->psz) == 0;
  };
  const int first = std::max(0, start + 1);
  for (int n = 0; n < count; ++n) {
    const int i = first + n;
    if (i >= count && !(find->flags & LVFI_WRAP)) break;
    if (matches(st->rows[static_cast<std::size_t>(i % count)])) return i % count;
  }
  return -1;
}

// Sorts on a snapshot: the compare function sees the list unchanged.
bool SortRows(HWND hwnd, PFNLVCOMPARE compare, LPARAM sort_data) {
  ListViewState* st = State(hwnd);
  if (!st || !compare) return false;
  const unsigned generation = st->generation;
  std::vector<LPARAM> data;
  for (const auto& row : st->rows) data.push_back(row.data);
  std::vector<std::size_t> order(data.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return compare(data[a], data[b], sort_data) < 0; });
  st = State(hwnd);
  if (!IsWindow(hwnd) || !st || st->generation != generation) return false;
  std::vector<ListRow> sorted;
  sorted.reserve(order.size());
  for (std::size_t i : order) sorted.push_back(std::move(st->rows[i]));
  st->rows = std::move(sorted);
  st->selection_mark = -1;
  for (std::size_t i = 0; i < st->rows.size(); ++i) {
    if (st->rows[i].state & LVIS_SELECTED) st->selection_mark = static_cast<int>(i);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

bool EnsureVisible(HWND hwnd, int index) {
  ListViewState* st = State(hwnd);
  if (!Valid(st, index)) return false;
  const int per_page = PerPage(hwnd);
  if (index < st->top) st->top = index;
  else if (index >= st->top + per_page) st->top = index - per_page + 1;
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

int InsertColumn(HWND hwnd, int index, const LVCOLUMNA* col) {
  ListViewState* st = State(hwnd);
  if (!st || !col) return -1;
  ListColumn c;
  if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
  if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
  if (col->mask & LVCF_FMT) c.format = col->fmt;
  index = std::clamp(index, 0, static_cast<int>(st->columns.size()));
  const bool first_column = st->columns.empty();
  st->columns.insert(st->columns.begin() + index, std::move(c));
  if (!first_column) {
    for (auto& row : st->rows) {
      if (static_cast<int>(row.texts.size()) > index) row.texts.insert(row.texts.begin() + index, "");
    }
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  if (st->header) InvalidateRect(st->header, nullptr, FALSE);
  return index;
}

bool DeleteColumn(HWND hwnd, int index) {
  ListViewState* st = State(hwnd);
  if (!st || index < 0 || index >= static_cast<int>(st->columns.size())) return false;
  st->columns.erase(st->columns.begin() + index);
  for (auto& row : st->rows) {
    if (static_cast<int>(row.texts.size()) > index && row.texts.size() > 1) row.texts.erase(row.texts.begin() + index);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

bool GetColumn(HWND hwnd, int index, LVCOLUMNA* col) {
  ListViewState* st = State(hwnd);
  if (!st || !col || index < 0 || index >= static_cast<int>(st->columns.size())) return false;
  const ListColumn& c = st->columns[static_cast<std::size_t>(index)];
  if (col->mask & LVCF_FMT) col->fmt = c.format;
  if (col->mask & LVCF_WIDTH) col->cx = c.width;
  if (col->mask & LVCF_TEXT) CopyOut(c.text, col->pszText, col->cchTextMax);
  if (col->mask & LVCF_SUBITEM) col->iSubItem = index;
  return true;
}

bool SetColumn(HWND hwnd, int index, const LVCOLUMNA* col) {
  ListViewState* st = State(hwnd);
  if (!st || !col || index < 0 || index >= static_cast<int>(st->columns.size())) return false;
  ListColumn& c = st->columns[static_cast<std::size_t>(index)];
  if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
  if (col->mask & LVCF_FMT) c.format = col->fmt;
  if (col->mask & LVCF_WIDTH) return ChangeColumnWidth(hwnd, index, col->cx, false);
  return true;
}

int AutoWidth(HWND hwnd, int column, bool with_header) {
  ListViewState* st = State(hwnd);
  auto font = FindGdiObject(reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
  const LOGFONTA lf = font && font->type == OBJ_FONT ? font->font : DefaultFont();
  int width = with_header ? TextWidth(lf, st->columns[static_cast<std::size_t>(column)].text) : 0;
  for (const auto& row : st->rows) width = std::max(width, TextWidth(lf, CellText(row, column)));
  return width + 12;
}

// A click of the left or right button on the rows: the selection changes as
// a person expects (Ctrl toggles, Shift extends from the mark).
int ClickSelect(HWND hwnd, POINT at, WPARAM keys, bool right) {
  LVHITTESTINFO hit{at, 0, -1, 0};
  const int index = HitTest(hwnd, &hit);
  ListViewState* st = State(hwnd);
  if (!st) return -1;
  const bool multi = !(Style(hwnd) & LVS_SINGLESEL);
  if (index < 0) {
    if (!right && !(keys & (MK_CONTROL | MK_SHIFT))) ClearOthers(hwnd, -1, LVIS_SELECTED);
    return -1;
  }
  const bool selected = st->rows[static_cast<std::size_t>(index)].state & LVIS_SELECTED;
  if (right && selected) {
    SetRowState(hwnd, index, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (multi && (keys & MK_CONTROL) && !right) {
    SetRowState(hwnd, index, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (multi && (keys & MK_SHIFT) && !right && st->selection_mark >= 0) {
    const int mark = st->selection_mark;
    const int lo = std::min(mark, index);
    const int hi = std::max(mark, index);
    for (int i = 0; (st = State(hwnd)) && i < static_cast<int>(st->rows.size()); ++i) {
      SetRowState(hwnd, i, (i >= lo && i <= hi) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    SetRowState(hwnd, index, LVIS_FOCUSED, LVIS_FOCUSED);
    if ((st = State(hwnd))) st->selection_mark = mark;
  } else {
    ClearOthers(hwnd, index, LVIS_SELECTED);
    SetRowState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  return index;
}

void NotifyClick(HWND hwnd, UINT code, POINT at, WPARAM keys) {
  LVHITTESTINFO hit{at, 0, -1, 0};
  HitTest(hwnd, &hit);
  NMITEMACTIVATE nm{};
  nm.iItem = hit.iItem;
  nm.iSubItem = hit.iSubItem;
  nm.ptAction = at;
  nm.uKeyFlags = (keys & MK_CONTROL ? 0x0001u : 0) | (keys & MK_SHIFT ? 0x0002u : 0);
  Notify(hwnd, &nm.hdr, code);
}

void MoveFocus(HWND hwnd, UINT key) {
  ListViewState* st = State(hwnd);
  if (!st || st->rows.empty()) return;
  const int count = static_cast<int>(st->rows.size());
  const int focus = NextRow(hwnd, -1, LVNI_FOCUSED);
  int target = focus;
  switch (key) {
    case VK_UP: target = std::max(0, focus - 1); break;
    case VK_DOWN: target = std::min(count - 1, focus + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR: target = std::max(0, focus - PerPage(hwnd)); break;
    case VK_NEXT: target = std::min(count - 1, focus + PerPage(hwnd)); break;
    default: return;
  }
  ClearOthers(hwnd, target, LVIS_SELECTED);
  SetRowState(hwnd, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnsureVisible(hwnd, target);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  ListViewState* st = State(hwnd);
  const bool owner_draw = Style(hwnd) & LVS_OWNERDRAWFIXED;
  const int last = st ? std::min(static_cast<int>(st->rows.size()), st->top + PerPage(hwnd) + 1) : 0;
  const bool focused = GetFocus() == hwnd;
  for (int i = st ? st->top : 0; (st = State(hwnd)) && i < last && i < static_cast<int>(st->rows.size()); ++i) {
    RECT bounds{};
    PartRect(hwnd, i, 0, LVIR_BOUNDS, &bounds);
    const ListRow& row = st->rows[static_cast<std::size_t>(i)];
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
      if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (st->small_images && row.image >= 0) {
      ImageList_Draw(st->small_images, row.image, hdc, bounds.left, bounds.top, ILD_TRANSPARENT);
    }
    for (int c = 0; c < static_cast<int>(st->columns.size()); ++c) {
      RECT cell{};
      PartRect(hwnd, i, c, c == 0 ? LVIR_LABEL : LVIR_BOUNDS, &cell);
      const std::string text = CellText(row, c);
      if (!text.empty()) DrawTextA(hdc, text.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE: {
      ListViewState* st = State(hwnd);
      RECT client{};
      GetClientRect(hwnd, &client);
      DWORD header_style = WS_CHILD | ((Style(hwnd) & LVS_NOCOLUMNHEADER) ? 0u : static_cast<DWORD>(WS_VISIBLE));
      st->header = CreateWindowExA(0, WC_HEADERA, "", header_style, 0, 0, client.right, kHeaderHeight, hwnd, nullptr,
                                   nullptr, nullptr);
      MeasureRows(hwnd);
      return 0;
    }
    case WM_NCDESTROY:
      FreeControlState<ListViewState>(hwnd);
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETFONT:
    case WM_WINDOWPOSCHANGED: {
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
      ClickSelect(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam, msg == WM_RBUTTONDOWN);
      return 0;
    case WM_LBUTTONUP:
      NotifyClick(hwnd, NM_CLICK, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam);
      return 0;
    case WM_RBUTTONUP:
      NotifyClick(hwnd, NM_RCLICK, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam);
      return 0;
    case WM_LBUTTONDBLCLK:
      ClickSelect(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam, false);
      NotifyClick(hwnd, NM_DBLCLK, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, wparam);
      return 0;
    case WM_KEYDOWN:
      MoveFocus(hwnd, static_cast<UINT>(wparam));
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
      return CopyOut(CellText(st->rows[wparam], item->iSubItem), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMTEXTA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lparam);
      return item && SetCellText(hwnd, static_cast<int>(wparam), item->iSubItem, item->pszText);
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lparam);
      if (!item) return FALSE;
      const int index = static_cast<int>(static_cast<LONG_PTR>(wparam));
      if (index != -1) return SetRowState(hwnd, index, item->state, item->stateMask);
      for (int i = 0; Valid(State(hwnd), i); ++i) SetRowState(hwnd, i, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      ListViewState* st = State(hwnd);
      return Valid(st, static_cast<int>(wparam)) ? st->rows[wparam].state & static_cast<UINT>(lparam) : 0;
    }
    case LVM_GETSELECTEDCOUNT: {
      ListViewState* st = State(hwnd);
      return std::count_if(st->rows.begin(), st->rows.end(), [](const ListRow& r) { return r.state & LVIS_SELECTED; });
    }
    case LVM_GETNEXTITEM:
      return NextRow(hwnd, static_cast<int>(static_cast<LONG_PTR>(wparam)), static_cast<UINT>(LOWORD(lparam)));
    case LVM_FINDITEMA:
      return FindRow(hwnd, static_cast<int>(static_cast<LONG_PTR>(wparam)), reinterpret_cast<const LVFINDINFOA*>(lparam));
    case LVM_SORTITEMS:
      return SortRows(hwnd, reinterpret_cast<PFNLVCOMPARE>(lparam), static_cast<LPARAM>(wparam));
    case LVM_ENSUREVISIBLE:
      return EnsureVisible(hwnd, static_cast<int>(wparam));
    case LVM_GETTOPINDEX:
      return State(hwnd)->top;
    case LVM_GETCOUNTPERPAGE:
      return PerPage(hwnd);
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      return rect && PartRect(hwnd, static_cast<int>(wparam), 0, rect->left, rect);
    }
    case LVM_GETSUBITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      return rect && PartRect(hwnd, static_cast<int>(wparam), rect->top, rect->left, rect);
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lparam);
      if (!info) return -1;
      const int index = HitTest(hwnd, info);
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
      return wparam < st->columns.size() ? st->columns[wparam].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      ListViewState* st = State(hwnd);
      const int column = static_cast<int>(wparam);
      if (column < 0 || column >= static_cast<int>(st->columns.size())) return FALSE;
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
      HIMAGELIST* slot = wparam == LVSIL_SMALL ? &st->small_images : wparam == LVSIL_NORMAL ? &st->normal_images : nullptr;
      if (!slot) return 0;
      return reinterpret_cast<LRESULT>(std::exchange(*slot, reinterpret_cast<HIMAGELIST>(lparam)));
    }
    case LVM_GETIMAGELIST: {
      ListViewState* st = State(hwnd);
      return reinterpret_cast<LRESULT>(wparam == LVSIL_SMALL ? st->small_images : wparam == LVSIL_NORMAL ? st->normal_images : nullptr);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      ListViewState* st = State(hwnd);
      const DWORD mask = wparam ? static_cast<DWORD>(wparam) : ~0u;
      const DWORD old = st->ex_style;
      st->ex_style = (old & ~mask) | (static_cast<DWORD>(lparam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return State(hwnd)->ex_style;
    case LVM_SETBKCOLOR:
      State(hwnd)->background = static_cast<COLORREF>(lparam);
      return TRUE;
    case LVM_GETSELECTIONMARK:
      return State(hwnd)->selection_mark;
    case LVM_SETSELECTIONMARK:
      return std::exchange(State(hwnd)->selection_mark, static_cast<int>(lparam));
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail
