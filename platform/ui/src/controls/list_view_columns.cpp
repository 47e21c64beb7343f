// The list view's columns.
#include <algorithm>
#include <utility>

#include "gdi/gdi_objects.h"
#include "list_view_state.h"

namespace kt::ui::detail::list_view {

// Builds the column from only the fields its mask names, with a negative width stored as 0. The
// index is clamped to [0, column count], so asking for index 9 with 3 columns appends at 3.
// Returns that clamped index, or -1 when the list has no state or col is null.
int InsertColumn(HWND hwnd, int index, const LVCOLUMNA* col) {
  ListViewState* st = State(hwnd);
  if (!st || !col) return -1;
  ListColumn c;
  if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
  if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
  if (col->mask & LVCF_FMT) c.format = col->fmt;
  index = std::clamp(index, 0, static_cast<int>(st->columns.size()));
  // Each row holds at least one text (InsertRow gives it max(1, column count) entries), so the
  // first column takes over the texts[0] already there and no row is shifted.
  const bool first_column = st->columns.empty();
  st->columns.insert(st->columns.begin() + index, std::move(c));
  if (!first_column) {
    for (auto& row : st->rows) {
      // Only rows that have a text at index get an empty cell there, which shifts later cells
      // right: {"a","b"} with index 1 becomes {"a","","b"}, and with index 2 stays as it is.
      // Shorter rows read as blank through CellText.
      if (static_cast<int>(row.texts.size()) > index) row.texts.insert(row.texts.begin() + index, "");
    }
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  if (st->header) InvalidateRect(st->header, nullptr, FALSE);
  return index;
}

bool DeleteColumn(HWND hwnd, int index) {
  ListViewState* st = State(hwnd);
  // Out-of-range indexes are refused here, before anything changes.
  if (!st || index < 0 || index >= static_cast<int>(st->columns.size())) return false;
  st->columns.erase(st->columns.begin() + index);
  for (auto& row : st->rows) {
    // The size > 1 test keeps each row's last text, so deleting the only column leaves the row's
    // label in texts[0] for a later InsertColumn.
    if (static_cast<int>(row.texts.size()) > index && row.texts.size() > 1)
      row.texts.erase(row.texts.begin() + index);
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
  // The reported subitem is the column's current position.
  if (col->mask & LVCF_SUBITEM) col->iSubItem = index;
  return true;
}

bool SetColumn(HWND hwnd, int index, const LVCOLUMNA* col) {
  ListViewState* st = State(hwnd);
  if (!st || !col || index < 0 || index >= static_cast<int>(st->columns.size())) return false;
  ListColumn& c = st->columns[static_cast<std::size_t>(index)];
  if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
  if (col->mask & LVCF_FMT) c.format = col->fmt;
  // Text and format are already stored when the width goes through ChangeColumnWidth, which the
  // list may refuse; a false result then means only the width stayed unchanged.
  if (col->mask & LVCF_WIDTH) return ChangeColumnWidth(hwnd, index, col->cx, false);
  return true;
}

// Indexes the column directly, so the list must have state and column must be in range.
int AutoWidth(HWND hwnd, int column, bool with_header) {
  ListViewState* st = State(hwnd);
  auto font = FindGdiObject(reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
  // The window's font is used only when the handle is a known GDI object of font type; otherwise
  // DefaultFont.
  const LOGFONTA lf = font && font->type == OBJ_FONT ? font->font : DefaultFont();
  int width = with_header ? TextWidth(lf, st->columns[static_cast<std::size_t>(column)].text) : 0;
  for (const auto& row : st->rows) width = std::max(width, TextWidth(lf, CellText(row, column)));
  // A 12-pixel margin is added: widest text 80 gives 92.
  return width + 12;
}

}  // namespace kt::ui::detail::list_view
