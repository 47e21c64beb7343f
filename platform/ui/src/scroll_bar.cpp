// A window's vertical scroll bar: its range, page and position, and whether
// it shows (it then takes its width from the client area).
#include "win32/scroll_bar.h"

#include <algorithm>

#include "ui_lock.h"
#include "win32/messages.h"
#include "win32/system_parameters.h"
#include "window_internal.h"
#include "window_table.h"

using namespace kt::ui::detail;

namespace {

// The highest position the page leaves.
int LastPos(const ScrollBarState& bar) {
  // Computed in 64 bits so extreme ints cannot overflow, and never below min. With min 0, max 99
  // and page 10 this gives 90; a page of 0 counts as 1, which gives max.
  const long long last = static_cast<long long>(bar.max) - std::max<long long>(bar.page, 1) + 1;
  return static_cast<int>(std::max<long long>(bar.min, last));
}

bool Scrollable(const ScrollBarState& bar) {
  if (bar.max <= bar.min) return false;
  // A bar is scrollable when the page is smaller than the range of positions: for 0..99, a page of
  // 99 scrolls and a page of 100 does not.
  return bar.page == 0 || static_cast<long long>(bar.page) <= static_cast<long long>(bar.max) - bar.min;
}

}  // namespace

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  // Only the vertical bar with a full-size SCROLLINFO is handled; anything else returns 0.
  if (bar != SB_VERT || !info || info->cbSize != sizeof(SCROLLINFO)) return 0;
  bool resized = false;
  int pos = 0;
  LONG client_width = 0;
  LONG client_height = 0;
  {
    UiGuard g(UiLock());
    auto w = LiveWindow(hwnd);
    if (!w) return 0;
    ScrollBarState& s = w->vscroll;
    const ScrollBarState was = s;
    if (info->fMask & SIF_RANGE) {
      s.min = info->nMin;
      // An nMax below nMin is raised to nMin.
      s.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s.page = info->nPage;
    const long long range = static_cast<long long>(s.max) - s.min + 1;
    // The page is cut to the number of positions, computed in 64 bits so that max - min + 1 cannot
    // overflow.
    if (static_cast<long long>(s.page) > range) s.page = static_cast<UINT>(range);
    if (info->fMask & SIF_POS) s.pos = info->nPos;
    // The position is clamped after the range and page are settled, so a new range or page can
    // move it even without SIF_POS.
    s.pos = std::clamp(s.pos, s.min, LastPos(s));
    // SIF_DISABLENOSCROLL only keeps an already shown bar visible once it stops being scrollable;
    // it never brings up a hidden one.
    s.shown = Scrollable(s) || (s.shown && (info->fMask & SIF_DISABLENOSCROLL));
    pos = s.pos;
    resized = s.shown != was.shown;
    const bool changed =
        resized || s.min != was.min || s.max != was.max || s.page != was.page || s.pos != was.pos;
    if (changed && redraw) Invalidate(*w, resized);
    // The client size is taken under the lock, but WM_SIZE is sent only after the lock is
    // released.
    const RECT client = ClientArea(*w);
    client_width = client.right - client.left;
    client_height = client.bottom - client.top;
  }
  // The bar came or went: the client area changed its width.
  if (resized)
    SendMessageA(hwnd, WM_SIZE, IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(client_width, client_height));
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (bar != SB_VERT || !info || info->cbSize != sizeof(SCROLLINFO)) return FALSE;
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  const ScrollBarState& s = w->vscroll;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s.min;
    info->nMax = s.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s.page;
  if (info->fMask & SIF_POS) info->nPos = s.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.track_pos;
  return TRUE;
}

namespace kt::ui {

bool SetScrollTrackPos(HWND hwnd, int bar, int pos) {
  if (bar != SB_VERT) return false;
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w) return false;
  // The track position is clamped the same way as the position.
  w->vscroll.track_pos = std::clamp(pos, w->vscroll.min, LastPos(w->vscroll));
  return true;
}

// Returns the new top line without limiting it, so callers must clamp it. For example, top 5 with
// page 10 on SB_PAGEUP gives -5, and SB_BOTTOM gives count itself.
int ScrolledTop(HWND hwnd, WORD request, int top, int page, int count) {
  switch (request) {
    case SB_LINEUP:
      return top - 1;
    case SB_LINEDOWN:
      return top + 1;
    case SB_PAGEUP:
      return top - page;
    case SB_PAGEDOWN:
      return top + page;
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      return count;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The thumb's whole position (the message's is cut to 16 bits).
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      // Without scroll info the top stays where it was.
      return GetScrollInfo(hwnd, SB_VERT, &si) ? si.nTrackPos : top;
    }
    default:
      return top;
  }
}

// Adds the wheel delta to *carry and returns whole lines, keeping the remainder for the next call.
// With 3 lines a notch, per_line is 40: a delta of 120 gives 3 lines and carry 0, and a delta of
// 50 gives 1 line and carry 10. A setting of 0 or above 100 returns 0 and leaves *carry alone.
int WheelLines(int delta, int* carry) {
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  if (lines == 0 || lines > 100) return 0;
  const int per_line = std::max(1, WHEEL_DELTA / static_cast<int>(lines));
  *carry += delta;
  const int moved = *carry / per_line;
  *carry -= moved * per_line;
  return moved;
}

}  // namespace kt::ui
