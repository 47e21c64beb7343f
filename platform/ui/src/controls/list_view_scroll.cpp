// The list view's scrolling: its top row moved by the scroll bar and the
// wheel, kept within what the rows leave, and told to its window's bar.
#include <algorithm>

#include "list_view_state.h"
#include "win32/scroll_bar.h"

namespace kt::ui::detail::list_view {
namespace {

// The highest top row: the last page full.
int LastTop(HWND hwnd, const ListViewState* st) {
  return std::max(0, static_cast<int>(st->rows.size()) - PerPage(hwnd));
}

}  // namespace

bool ScrollTo(HWND hwnd, int top) {
  ListViewState* st = State(hwnd);
  if (!st) return false;
  top = std::clamp(top, 0, LastTop(hwnd, st));
  if (top == st->top) return false;
  st->top = top;
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

void Scroll(HWND hwnd, WORD request) {
  ListViewState* st = State(hwnd);
  if (!st) return;
  ScrollTo(hwnd,
           kt::ui::ScrolledTop(hwnd, request, st->top, PerPage(hwnd), static_cast<int>(st->rows.size())));
}

void Wheel(HWND hwnd, WPARAM wparam) {
  ListViewState* st = State(hwnd);
  if (!st) return;
  const int rows = kt::ui::WheelLines(GET_WHEEL_DELTA_WPARAM(wparam), &st->wheel);
  if (rows != 0) ScrollTo(hwnd, st->top - rows);
}

void SyncScrollBar(HWND hwnd) {
  ListViewState* st = State(hwnd);
  if (!st || st->syncing_bar) return;
  st->syncing_bar = true;
  // Fewer rows, taller rows or a taller window: the last page stays full.
  ScrollTo(hwnd, st->top);
  if ((st = State(hwnd))) {
    const int count = static_cast<int>(st->rows.size());
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(0, count - 1),
                  static_cast<UINT>(PerPage(hwnd)),
                  st->top,
                  0};
    SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, SB_VERT, &now);
    if (now.nMin != si.nMin || now.nMax != si.nMax || now.nPage != si.nPage || now.nPos != si.nPos)
      SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  // The header spans the client area, beside the bar when it shows.
  if ((st = State(hwnd)) && st->header) {
    RECT client{};
    RECT header{};
    GetClientRect(hwnd, &client);
    GetClientRect(st->header, &header);
    if (header.right != client.right)
      SetWindowPos(st->header, nullptr, 0, 0, client.right, header.bottom,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if ((st = State(hwnd))) st->syncing_bar = false;
}

}  // namespace kt::ui::detail::list_view
