// A window's standard vertical scroll bar and the mouse wheel (headless).
//
// A control that scrolls keeps its own position (a list's top row) and tells
// its window's bar the range, the page and that position; the bar shows
// while the range is longer than the page, and then takes its width from the
// window's client area (the window gets WM_SIZE). A person's use of the bar
// comes to the window as WM_VSCROLL, a turn of the wheel as WM_MOUSEWHEEL
// (to the window under the pointer; the default handling hands it to the
// parent). A display driver shows the bar and turns the toolkit's into
// these messages.
//
//   SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, rows - 1, per_page, top, 0};
//   SetScrollInfo(list, SB_VERT, &si, TRUE);
//   ...
//   case WM_VSCROLL:
//     if (LOWORD(wparam) == SB_THUMBTRACK) {
//       SCROLLINFO now{sizeof now, SIF_TRACKPOS};
//       GetScrollInfo(list, SB_VERT, &now);   // the thumb's 32-bit position
//       top = now.nTrackPos;
//     }
//
// Only the vertical bar of a window is kept (SB_VERT); a horizontal one and
// scroll-bar controls are not.
#pragma once

#include "win32/window.h"

#define SB_HORZ 0
#define SB_VERT 1

// WM_VSCROLL's request (LOWORD of wParam; HIWORD: the thumb's position for
// SB_THUMBTRACK and SB_THUMBPOSITION, cut to 16 bits).
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// wParam: the keys held (MK_*) in the low word, the turn in the high word
// (WHEEL_DELTA a notch, positive away from the person); lParam: the
// pointer's screen point.
#define WM_MOUSEWHEEL 0x020Au
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) (static_cast<short>(HIWORD(w)))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))

// Sets the masked parts of the bar (the page cut to the range, the position
// to what the page leaves); shows the bar while the range is longer than the
// page, or keeps it shown with SIF_DISABLENOSCROLL. The position afterwards;
// 0 for a bar other than SB_VERT or a window that is not one.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
// The masked parts of the bar; FALSE for a bar other than SB_VERT, a window
// that is not one or a record whose cbSize is not its size.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);

namespace kt::ui {

// Where a person drags the bar's thumb (what GetScrollInfo's SIF_TRACKPOS
// reads while the window takes SB_THUMBTRACK or SB_THUMBPOSITION): the driver
// sets it before it sends them.
bool SetScrollTrackPos(HWND hwnd, int bar, int pos);

// The top line a window of `count` lines, `page` of them in view, asks for
// on the bar request (WM_VSCROLL's SB_*) from `top`; the thumb's from the
// bar's track position. `top` itself for a request that moves nothing or a
// track position that cannot be read. The window keeps it within what its
// lines leave.
int ScrolledTop(HWND hwnd, WORD request, int top, int page, int count);
// The lines a turn of the wheel (WM_MOUSEWHEEL's delta) moves towards the
// start, as many a notch as the system's setting asks; `carry` keeps a turn
// smaller than a line (a smooth wheel) until it makes one.
int WheelLines(int delta, int* carry);

}  // namespace kt::ui
