// The list view's rows: inserting, deleting, reading, changing, finding and
// sorting them.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "list_view_state.h"
#include "win32/string_compare.h"
#include "win32/utf8.h"

namespace kt::ui::detail::list_view {
namespace {

// Where a row with `text` goes in a sorted list: after the rows equal to it,
// in the order a person reads (lstrcmpi: case aside, "Émile" with the E's).
// The rows are in that order (each insertion keeps it), so the place is found
// by halving: a load of many rows costs no more than their sort would. Each
// probe compares the texts themselves, making no key.
int SortedPlace(HWND hwnd, const ListViewState* st, const std::string& text) {
  // A descending style reverses the comparison, so the same upper_bound search works for both
  // orders.
  const bool descending = (Style(hwnd) & LVS_SORTDESCENDING) != 0;
  const auto goes_before = [descending](const std::string& t, const ListRow& row) {
    // A row with no texts compares as an empty label.
    const int c = kt::text::CompareText(t, row.texts.empty() ? std::string_view() : row.texts[0]);
    return descending ? c > 0 : c < 0;
  };
  // upper_bound returns the first row the text goes before, so equal rows stay ahead: ascending
  // rows "a","b","b","c" and text "b" give index 3.
  return static_cast<int>(std::upper_bound(st->rows.begin(), st->rows.end(), text, goes_before) -
                          st->rows.begin());
}

}  // namespace

// State is fetched again after each SetRowState, because its notifications may change or destroy
// the list; the loop stops once no state is left.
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
  // Only these four bits can change; any other bits in the mask are ignored.
  mask &= LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED;
  const UINT old_state = st->rows[static_cast<std::size_t>(index)].state;
  const UINT new_state = (old_state & ~mask) | (state & mask);
  // An unchanged state returns true without any notification.
  if (new_state == old_state) return true;
  // A row that newly gains focus, or selection under LVS_SINGLESEL, first clears that bit on every
  // other row.
  if ((new_state & ~old_state) & LVIS_FOCUSED) ClearOthers(hwnd, index, LVIS_FOCUSED);
  if (((new_state & ~old_state) & LVIS_SELECTED) && (Style(hwnd) & LVS_SINGLESEL))
    ClearOthers(hwnd, index, LVIS_SELECTED);
  // The other rows' notifications may have removed rows, so the state and index are checked again.
  st = State(hwnd);
  if (!Valid(st, index)) return false;
  const LPARAM data = st->rows[static_cast<std::size_t>(index)].data;
  // A nonzero answer to LVN_ITEMCHANGING refuses the change and leaves the row as it was.
  if (NotifyItem(hwnd, LVN_ITEMCHANGING, index, 0, new_state, old_state, LVIF_STATE, data)) return false;
  st = State(hwnd);
  if (!Valid(st, index)) return false;
  st->rows[static_cast<std::size_t>(index)].state = new_state;
  // The selection mark follows the most recently selected row.
  if ((new_state & ~old_state) & LVIS_SELECTED) st->selection_mark = index;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyItem(hwnd, LVN_ITEMCHANGED, index, 0, new_state, old_state, LVIF_STATE, data);
  return true;
}

int InsertRow(HWND hwnd, const LVITEMA* item) {
  ListViewState* st = State(hwnd);
  if (!st || !item || item->iSubItem != 0) return -1;
  ListRow row;
  // Every row gets at least one text, even when the list has no columns.
  row.texts.assign(std::max<std::size_t>(1, st->columns.size()), "");
  if ((item->mask & LVIF_TEXT) && item->pszText) row.texts[0] = item->pszText;
  if (item->mask & LVIF_PARAM) row.data = item->lParam;
  if (item->mask & LVIF_IMAGE) row.image = item->iImage;
  int index = 0;
  // Under a sort style, iItem is ignored and the row goes to its sorted place.
  if (Style(hwnd) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    index = SortedPlace(hwnd, st, row.texts[0]);
  } else {
    index = std::clamp(item->iItem, 0, static_cast<int>(st->rows.size()));
  }
  st->rows.insert(st->rows.begin() + index, std::move(row));
  ++st->generation;
  // A mark at or after the insertion point moves down: mark 2 with an insert at 2 becomes 3. A
  // mark of -1 stays -1.
  if (st->selection_mark >= index) ++st->selection_mark;
  InvalidateRect(hwnd, nullptr, FALSE);
  NotifyItem(hwnd, LVN_INSERTITEM, index);
  // State is applied after LVN_INSERTITEM and through SetRowState, so the focus and
  // single-selection rules and the change notifications apply to it.
  if ((item->mask & LVIF_STATE) && (item->state & item->stateMask))
    SetRowState(hwnd, index, item->state, item->stateMask);
  return index;
}

bool DeleteRow(HWND hwnd, int index) {
  ListViewState* st = State(hwnd);
  if (!Valid(st, index)) return false;
  // LVN_DELETEITEM goes out while the row still exists, carrying its data; the list is checked
  // again afterwards.
  NotifyItem(hwnd, LVN_DELETEITEM, index, 0, 0, 0, 0, st->rows[static_cast<std::size_t>(index)].data);
  st = State(hwnd);
  if (!Valid(st, index)) return false;
  st->rows.erase(st->rows.begin() + index);
  ++st->generation;
  if (st->selection_mark == index)
    st->selection_mark = -1;
  else if (st->selection_mark > index)
    --st->selection_mark;
  // Top stays on an existing row, or at 0 when the list is empty.
  st->top = std::clamp(st->top, 0, std::max(0, static_cast<int>(st->rows.size()) - 1));
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

bool DeleteAllRows(HWND hwnd) {
  ListViewState* st = State(hwnd);
  if (!st) return false;
  // A nonzero answer to LVN_DELETEALLITEMS suppresses the per-row LVN_DELETEITEM; state is fetched
  // again on each pass.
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

// Copies at most size-1 bytes, as many as Utf8CutLength allows, then terminates the buffer.
// Returns the bytes copied; with a null buffer or size <= 0 it writes nothing and returns 0.
int CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::size_t n = kt::text::Utf8CutLength(text, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

const std::string& CellText(const ListRow& row, int sub) {
  // Missing cells return this shared empty string, so rows shorter than the column count read as
  // blank.
  static const std::string empty;
  return sub >= 0 && sub < static_cast<int>(row.texts.size()) ? row.texts[static_cast<std::size_t>(sub)]
                                                              : empty;
}

bool SetCellText(HWND hwnd, int index, int sub, LPCSTR text) {
  ListViewState* st = State(hwnd);
  // sub may run up to the column count, or 0 when there are no columns; the row's texts grow to
  // reach it.
  if (!Valid(st, index) || sub < 0 || sub >= std::max<int>(1, static_cast<int>(st->columns.size())))
    return false;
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
  // If the text cannot be set, nothing else changes. Data, image and state apply only when
  // iSubItem is 0.
  if ((item->mask & LVIF_TEXT) && !SetCellText(hwnd, item->iItem, item->iSubItem, item->pszText))
    return false;
  if (item->iSubItem == 0) {
    ListRow& row = st->rows[static_cast<std::size_t>(item->iItem)];
    if (item->mask & LVIF_PARAM) row.data = item->lParam;
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    // The state change may be refused, and then false returns with data and image already written.
    if (item->mask & LVIF_STATE) return SetRowState(hwnd, item->iItem, item->state, item->stateMask);
  }
  return true;
}

int NextRow(HWND hwnd, int start, UINT flags) {
  ListViewState* st = State(hwnd);
  if (!st) return -1;
  // A row must have every requested bit; with neither flag, any row matches.
  const UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  const int count = static_cast<int>(st->rows.size());
  const int step = (flags & LVNI_ABOVE) ? -1 : 1;
  // A start of -1 begins at the first row, or at the last under LVNI_ABOVE. Start 2 with
  // LVNI_ABOVE checks 1, then 0.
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
    // LVFI_PARAM wins over any text search.
    if (find->flags & LVFI_PARAM) return row.data == find->lParam;
    if (!find->psz) return false;
    const std::string& text = CellText(row, 0);
    if (find->flags & LVFI_PARTIAL) return kt::text::StartsWithNoCase(text, find->psz);
    return kt::text::EqualNoCase(text, find->psz);
  };
  // The search starts after start; -1 starts at 0. With LVFI_WRAP, i % count makes each row come
  // up once: 5 rows from start 3 check 4, 0, 1, 2, 3. With no rows the loop never runs.
  const int first = std::max(0, start + 1);
  for (int n = 0; n < count; ++n) {
    const int i = first + n;
    if (i >= count && !(find->flags & LVFI_WRAP)) break;
    if (matches(st->rows[static_cast<std::size_t>(i % count)])) return i % count;
  }
  return -1;
}

bool SortRows(HWND hwnd, PFNLVCOMPARE compare, LPARAM sort_data) {
  ListViewState* st = State(hwnd);
  if (!st || !compare) return false;
  // Sorting sees only copies of the rows' data. If the callback inserts or deletes rows, the
  // generation changes and the sort is abandoned.
  const unsigned generation = st->generation;
  std::vector<LPARAM> data;
  for (const auto& row : st->rows) data.push_back(row.data);
  std::vector<std::size_t> order(data.size());
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps rows the callback calls equal in their old order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return compare(data[a], data[b], sort_data) < 0; });
  st = State(hwnd);
  if (!IsWindow(hwnd) || !st || st->generation != generation) return false;
  std::vector<ListRow> sorted;
  sorted.reserve(order.size());
  for (std::size_t i : order) sorted.push_back(std::move(st->rows[i]));
  st->rows = std::move(sorted);
  // After the reorder, the mark is the last selected row, or -1 when none is selected.
  st->selection_mark = -1;
  for (std::size_t i = 0; i < st->rows.size(); ++i) {
    if (st->rows[i].state & LVIS_SELECTED) st->selection_mark = static_cast<int>(i);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

}  // namespace kt::ui::detail::list_view
