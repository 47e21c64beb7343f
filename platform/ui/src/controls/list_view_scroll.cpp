// The list view's scrolling: its top row moved by the scroll bar and the
// wheel, kept within what the rows leave, and told to its window's bar.
#include <algorithm>

#include "list_view_state.h"
#include "win32/scroll_bar.h"
#include "win32/system_parameters.h"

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
  int top = st->top;
  switch (request) {
    case SB_LINEUP:
      --top;
      break;
    case SB_LINEDOWN:
      ++top;
      break;
    case SB_PAGEUP:
      top -= PerPage(hwnd);
      break;
    case SB_PAGEDOWN:
      top += PerPage(hwnd);
      break;
    case SB_TOP:
      top = 0;
      break;
    case SB_BOTTOM:
      top = static_cast<int>(st->rows.size());
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The thumb's whole position (the message's is cut to 16 bits).
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (!GetScrollInfo(hwnd, SB_VERT, &si)) return;
      top = si.nTrackPos;
      break;
    }
    default:
      return;
  }
  ScrollTo(hwnd, top);
}

void Wheel(HWND hwnd, WPARAM wparam) {
  ListViewState* st = State(hwnd);
  if (!st) return;
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  if (lines == 0 || lines > 100) return;
  // A turn smaller than a notch (a smooth wheel) counts once it makes a row.
  const int per_line = std::max(1, WHEEL_DELTA / static_cast<int>(lines));
  st->wheel += GET_WHEEL_DELTA_WPARAM(wparam);
  const int rows = st->wheel / per_line;
  st->wheel -= rows * per_line;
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
