// The list view's header: one item per column of its list, a click on an
// item and a dragged divider (see win32/list_view.h).
//
// A press on a divider starts tracking that column's width: HDN_BEGINTRACK
// (the list may refuse it); while the mouse moves, HDN_TRACK and the column
// following it (HDN_ITEMCHANGING/HDN_ITEMCHANGED), as a header dragged with
// its contents shown; on the release HDN_ENDTRACK and the width the list
// leaves in it, when that differs from where the drag left the column. Each
// asks the list, which passes them on to its own code. The header holds the
// mouse capture while it tracks; WM_CANCELMODE (Esc during the drag) ends the
// tracking with the column back at the width it had when the drag began, and
// no HDN_ENDTRACK: the resize never completed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "control_procs.h"
#include "list_view_state.h"

namespace kt::ui::detail {
namespace {

LRESULT NotifyList(HWND header, UINT code, int item, HDITEMA* pitem) {
  NMHEADERA nm{};
  nm.hdr.hwndFrom = header;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
  nm.hdr.code = code;
  nm.iItem = item;
  nm.pitem = pitem;
  HWND list = GetParent(header);
  return list ? SendMessageA(list, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

int ItemAt(const ListViewState* st, int x) {
  int left = 0;
  for (int i = 0; i < static_cast<int>(st->columns.size()); ++i) {
    const int right = left + st->columns[static_cast<std::size_t>(i)].width;
    if (x >= left && x < right) return i;
    left = right;
  }
  return -1;
}

// How near (pixels) a press must be to a divider to drag it.
constexpr int kDividerReach = 3;

// The column whose divider is at x, or -1. Where hidden (0 wide) columns
// share a divider with the column before them, its left side drags that
// column and its right side the last hidden one, opening it.
int DividerAt(const ListViewState* st, int x) {
  int edge = 0;
  const int count = static_cast<int>(st->columns.size());
  for (int i = 0; i < count; ++i) {
    edge += st->columns[static_cast<std::size_t>(i)].width;
    if (std::abs(x - edge) > kDividerReach) continue;
    int last = i;
    while (last + 1 < count && st->columns[static_cast<std::size_t>(last + 1)].width == 0) ++last;
    return x > edge ? last : i;
  }
  return -1;
}

struct HeaderState {
  int pressed = -1;
  int tracking = -1;    // the column whose divider is being dragged
  int grab_offset = 0;  // its width less the x where the drag began
  int start_width = 0;  // its width when the drag began
};

// The column that was being tracked (-1: none), tracking ended.
int StopTracking(HWND header, HeaderState* hs) {
  const int tracking = std::exchange(hs->tracking, -1);
  if (tracking >= 0 && GetCapture() == header) ReleaseCapture();
  return tracking;
}

// HDN_BEGINTRACK for `column` at `width`: false when the list refused.
bool BeginTrack(HWND header, int column, int width) {
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  item.cxy = width;
  return NotifyList(header, HDN_BEGINTRACKA, column, &item) == 0;
}

// HDN_ENDTRACK, then the width the list left in it as the column's new width.
bool EndTrack(HWND header, int column, int width) {
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  item.cxy = width;
  NotifyList(header, HDN_ENDTRACKA, column, &item);
  const ListViewState* st = ListOfHeader(header);
  if (st && column < static_cast<int>(st->columns.size()) &&
      st->columns[static_cast<std::size_t>(column)].width == std::max(0, item.cxy))
    return true;  // the drag left it there already
  return ChangeColumnWidth(GetParent(header), column, item.cxy, false);
}

// Ends a drag whose release never came (the toolkit lost the mouse, or the
// button went up elsewhere): HDN_ENDTRACK where the drag left the column, so
// that a later move or press does not go on resizing it.
void EndLostTrack(HWND header, HeaderState* hs) {
  const int tracking = StopTracking(header, hs);
  const ListViewState* st = ListOfHeader(header);
  if (tracking < 0 || !st || tracking >= static_cast<int>(st->columns.size())) return;
  EndTrack(header, tracking, st->columns[static_cast<std::size_t>(tracking)].width);
}

}  // namespace

ListViewState* ListOfHeader(HWND header) {
  HWND list = GetParent(header);
  return list ? reinterpret_cast<ListViewState*>(GetWindowLongPtrA(list, 0)) : nullptr;
}

bool ChangeColumnWidth(HWND list, int column, int width, bool tracking) {
  auto* st = reinterpret_cast<ListViewState*>(GetWindowLongPtrA(list, 0));
  if (!st || column < 0 || column >= static_cast<int>(st->columns.size())) return false;
  HWND header = st->header;
  if (tracking)
    return BeginTrack(header, column, st->columns[static_cast<std::size_t>(column)].width) &&
           EndTrack(header, column, width);
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  item.cxy = width;
  if (NotifyList(header, HDN_ITEMCHANGINGA, column, &item)) return false;
  st = reinterpret_cast<ListViewState*>(GetWindowLongPtrA(list, 0));
  if (!st || column >= static_cast<int>(st->columns.size())) return false;
  st->columns[static_cast<std::size_t>(column)].width = std::max(0, item.cxy);
  InvalidateRect(list, nullptr, FALSE);
  NotifyList(header, HDN_ITEMCHANGEDA, column, &item);
  return true;
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_NCDESTROY:
      FreeControlState<HeaderState>(hwnd);
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case HDM_GETITEMCOUNT: {
      ListViewState* st = ListOfHeader(hwnd);
      return st ? static_cast<LRESULT>(st->columns.size()) : -1;
    }
    case HDM_GETITEMA: {
      ListViewState* st = ListOfHeader(hwnd);
      auto* item = reinterpret_cast<HDITEMA*>(lparam);
      if (!st || !item || wparam >= st->columns.size()) return FALSE;
      const ListColumn& c = st->columns[wparam];
      if (item->mask & HDI_WIDTH) item->cxy = c.width;
      if (item->mask & HDI_FORMAT) item->fmt = c.format;
      if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0) {
        const std::size_t n = std::min(c.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, c.text.data(), n);
        item->pszText[n] = '\0';
      }
      return TRUE;
    }
    case HDM_SETITEMA: {
      const auto* item = reinterpret_cast<const HDITEMA*>(lparam);
      ListViewState* st = ListOfHeader(hwnd);
      if (!st || !item || wparam >= st->columns.size()) return FALSE;
      if ((item->mask & HDI_TEXT) && item->pszText) st->columns[wparam].text = item->pszText;
      if (item->mask & HDI_WIDTH)
        return ChangeColumnWidth(GetParent(hwnd), static_cast<int>(wparam), item->cxy, false);
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      ListViewState* st = ListOfHeader(hwnd);
      auto* rect = reinterpret_cast<RECT*>(lparam);
      if (!st || !rect || wparam >= st->columns.size()) return FALSE;
      int left = 0;
      for (std::size_t i = 0; i < wparam; ++i) left += st->columns[i].width;
      *rect = RECT{left, 0, left + st->columns[wparam].width, kHeaderHeight};
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      EndLostTrack(hwnd, ControlState<HeaderState>(hwnd));
      if (!IsWindow(hwnd)) return 0;  // the list's code took the header away
      ListViewState* st = ListOfHeader(hwnd);
      if (!st) return 0;
      HeaderState* hs = ControlState<HeaderState>(hwnd);
      const int x = GET_X_LPARAM(lparam);
      const int divider = DividerAt(st, x);
      if (divider < 0) {
        hs->pressed = ItemAt(st, x);
        return 0;
      }
      // A press on a divider is a drag, never a click, even when refused.
      hs->pressed = -1;
      const int width = st->columns[static_cast<std::size_t>(divider)].width;
      if (BeginTrack(hwnd, divider, width)) {
        hs->tracking = divider;
        hs->grab_offset = width - x;
        hs->start_width = width;
        SetCapture(hwnd);
      }
      return 0;
    }
    case WM_CANCELMODE: {
      HeaderState* hs = ControlState<HeaderState>(hwnd);
      if (const int tracking = StopTracking(hwnd, hs); tracking >= 0)
        ChangeColumnWidth(GetParent(hwnd), tracking, hs->start_width, false);
      return 0;
    }
    case WM_MOUSEMOVE: {
      HeaderState* hs = ControlState<HeaderState>(hwnd);
      if (hs->tracking < 0) return 0;
      if (!(wparam & MK_LBUTTON)) {
        EndLostTrack(hwnd, hs);
        return 0;
      }
      HDITEMA item{};
      item.mask = HDI_WIDTH;
      item.cxy = std::max(0, hs->grab_offset + GET_X_LPARAM(lparam));
      NotifyList(hwnd, HDN_TRACKA, hs->tracking, &item);
      // The column follows the divider, under the list's rules for a width.
      ChangeColumnWidth(GetParent(hwnd), hs->tracking, std::max(0, hs->grab_offset + GET_X_LPARAM(lparam)),
                        false);
      return 0;
    }
    case WM_LBUTTONUP: {
      ListViewState* st = ListOfHeader(hwnd);
      HeaderState* hs = ControlState<HeaderState>(hwnd);
      if (const int tracking = StopTracking(hwnd, hs); tracking >= 0) {
        EndTrack(hwnd, tracking, std::max(0, hs->grab_offset + GET_X_LPARAM(lparam)));
        return 0;
      }
      const int pressed = std::exchange(hs->pressed, -1);
      if (st && pressed >= 0 && pressed == ItemAt(st, GET_X_LPARAM(lparam))) {
        NotifyList(hwnd, HDN_ITEMCLICKA, pressed, nullptr);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail

bool kt::ui::DragColumnDivider(HWND list, int column, int width) {
  return kt::ui::detail::ChangeColumnWidth(list, column, width, true);
}
