// The static control: a text (or, later, a picture) that may report clicks.
#include "control_procs.h"
#include "win32/dialog.h"

namespace kt::ui::detail {

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  const bool notify = (GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_NOTIFY) != 0;
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      return notify ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONUP:
      if (notify && IsWindowEnabled(hwnd)) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (notify && IsWindowEnabled(hwnd)) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail
