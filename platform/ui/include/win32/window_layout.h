// Moving many windows at once, frame arithmetic, tracking sizes and the
// frame edges a window's non-client area answers (headless).
//
//   HDWP dwp = BeginDeferWindowPos(2);
//   dwp = DeferWindowPos(dwp, status, nullptr, 10, 400, 200, 20, SWP_NOZORDER);
//   dwp = DeferWindowPos(dwp, panel, nullptr, 0, 0, 600, 380, SWP_NOZORDER);
//   EndDeferWindowPos(dwp);   // both move now, in the order queued
#pragma once

#include "win32/window.h"

struct HDWP__;
using HDWP = HDWP__*;

// WM_NCHITTEST answers for the frame edges and the size grip.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTSIZE 4
#define HTGROWBOX HTSIZE

// What WM_GETMINMAXINFO carries in lParam.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
using LPMINMAXINFO = MINMAXINFO*;

// Queues moves and sizes; EndDeferWindowPos carries them out (each as
// SetWindowPos would) and frees the queue. A failed DeferWindowPos frees the
// queue and answers NULL, as does BeginDeferWindowPos with a negative count.
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP queue, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP queue);

// Grows a client rectangle to the window rectangle a window of that style
// has, following the headless frame model (window.h): a thick or dialog frame
// of 3 pixels, else a border of 1, and a caption of 23. The headless windows
// have no menu bar, so `menu` adds nothing.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);

namespace kt::ui {

// What the system fills into WM_GETMINMAXINFO before it asks a window (the
// headless system never asks by itself; a test or a sizing loop sends the
// message with this filled in): the smallest a framed window can be, and the
// screen plus the frame.
void DefaultMinMaxInfo(HWND hwnd, MINMAXINFO* info);

}  // namespace kt::ui
