// The static control: a text or a picture that may report clicks.
#include "control_procs.h"
#include "win32/dialog.h"

namespace kt::ui::detail {
namespace {

struct StaticState {
  HANDLE image = nullptr;
  WPARAM image_type = IMAGE_BITMAP;
};

// Keeps `image` as the picture and answers the one before.
LRESULT SetImage(HWND hwnd, WPARAM type, HANDLE image) {
  auto* state = ControlState<StaticState>(hwnd);
  HANDLE old = state->image;
  state->image = image;
  state->image_type = type;
  InvalidateRect(hwnd, nullptr, FALSE);
  return reinterpret_cast<LRESULT>(old);
}

}  // namespace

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
    case STM_SETIMAGE:
      if (wparam != IMAGE_BITMAP && wparam != IMAGE_ICON) return 0;
      return SetImage(hwnd, wparam, reinterpret_cast<HANDLE>(lparam));
    case STM_GETIMAGE: {
      auto* state = ControlState<StaticState>(hwnd);
      return state->image_type == wparam ? reinterpret_cast<LRESULT>(state->image) : 0;
    }
    case STM_SETICON:
      return SetImage(hwnd, IMAGE_ICON, reinterpret_cast<HANDLE>(wparam));
    case STM_GETICON: {
      auto* state = ControlState<StaticState>(hwnd);
      return state->image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(state->image) : 0;
    }
    case WM_NCDESTROY:
      FreeControlState<StaticState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail
