// The list view's notifications to its parent, and the selection a person's
// clicks and keys make.
#include <algorithm>

#include "list_view_state.h"
#include "win32/dialog.h"

namespace kt::ui::detail::list_view {

// Fills the caller's header in place with the list's window, its control ID and the code, then
// sends WM_NOTIFY to the parent and returns the parent's answer; with no parent it returns 0 and
// nothing is sent.
LRESULT Notify(HWND hwnd, NMHDR* header, UINT code) {
  header->hwndFrom = hwnd;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  header->code = code;
  HWND parent = GetParent(hwnd);
  return parent ? SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

LRESULT NotifyItem(HWND hwnd, UINT code, int item, int sub, UINT new_state, UINT old_state, UINT changed,
                   LPARAM data, POINT at) {
  // Zero-initialised, so every field the caller does not pass stays 0; the point defaults to (-1,
  // -1) through the declaration's default argument.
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

// Returns the row hit, or -1 when no row is under the point or the list has no state.
int ClickSelect(HWND hwnd, POINT at, WPARAM keys, bool right) {
  LVHITTESTINFO hit{at, 0, -1, 0};
  const int index = HitTest(hwnd, &hit);
  ListViewState* st = State(hwnd);
  if (!st) return -1;
  const bool multi = !(Style(hwnd) & LVS_SINGLESEL);
  if (index < 0) {
    // A left click on empty space without Ctrl or Shift clears every row's selection; a right
    // click or a modified click there leaves the selection alone.
    if (!right && !(keys & (MK_CONTROL | MK_SHIFT))) ClearOthers(hwnd, -1, LVIS_SELECTED);
    return -1;
  }
  const bool selected = st->rows[static_cast<std::size_t>(index)].state & LVIS_SELECTED;
  // A right click on a row already selected only moves the focus, so a multiple selection stays as
  // it is.
  if (right && selected) {
    SetRowState(hwnd, index, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (multi && (keys & MK_CONTROL) && !right) {
    SetRowState(hwnd, index, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (multi && (keys & MK_SHIFT) && !right && st->selection_mark >= 0) {
    const int mark = st->selection_mark;
    const int lo = std::min(mark, index);
    const int hi = std::max(mark, index);
    // The state is read again on each pass, since each SetRowState notifies the parent, which may
    // change or destroy the list.
    for (int i = 0; (st = State(hwnd)) && i < static_cast<int>(st->rows.size()); ++i) {
      SetRowState(hwnd, i, (i >= lo && i <= hi) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    SetRowState(hwnd, index, LVIS_FOCUSED, LVIS_FOCUSED);
    // The mark is written back after the loop, so the next Shift click still extends from the same
    // row.
    if ((st = State(hwnd))) st->selection_mark = mark;
  } else {
    // Plain left clicks, right clicks on unselected rows, and Ctrl or Shift clicks in a
    // single-selection list all leave just the clicked row selected and focused.
    ClearOthers(hwnd, index, LVIS_SELECTED);
    SetRowState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  return index;
}

LRESULT NotifyClick(HWND hwnd, UINT code, POINT at, WPARAM keys) {
  LVHITTESTINFO hit{at, 0, -1, 0};
  HitTest(hwnd, &hit);
  NMITEMACTIVATE nm{};
  nm.iItem = hit.iItem;
  nm.iSubItem = hit.iSubItem;
  nm.ptAction = at;
  // Ctrl and Shift set separate bits of uKeyFlags; no other key is reported.
  nm.uKeyFlags = (keys & MK_CONTROL ? 0x0001u : 0) | (keys & MK_SHIFT ? 0x0002u : 0);
  return Notify(hwnd, &nm.hdr, code);
}

void MoveFocus(HWND hwnd, UINT key) {
  ListViewState* st = State(hwnd);
  if (!st || st->rows.empty()) return;
  const int count = static_cast<int>(st->rows.size());
  const int focus = NextRow(hwnd, -1, LVNI_FOCUSED);
  int target = focus;
  switch (key) {
    case VK_UP:
      target = std::max(0, focus - 1);
      break;
    case VK_DOWN:
      target = std::min(count - 1, focus + 1);
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = count - 1;
      break;
    case VK_PRIOR:
      // With ten rows, the focus on row 3 and five rows a page, Page Up goes to row 0 and Page
      // Down to row 8; a key not listed returns with nothing changed.
      target = std::max(0, focus - PerPage(hwnd));
      break;
    case VK_NEXT:
      target = std::min(count - 1, focus + PerPage(hwnd));
      break;
    default:
      return;
  }
  // The selection collapses to the target row, which becomes focused and is then scrolled into
  // view.
  ClearOthers(hwnd, target, LVIS_SELECTED);
  SetRowState(hwnd, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnsureVisible(hwnd, target);
}

}  // namespace kt::ui::detail::list_view
