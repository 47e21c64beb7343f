// Frame arithmetic of the headless frame model and the system's default
// tracking sizes.
#include "win32/window_layout.h"
#include "window_object.h"

using kt::ui::detail::kBorderWidth;
using kt::ui::detail::kCaptionHeight;
using kt::ui::detail::kFrameWidth;
using kt::ui::detail::kScreenHeight;
using kt::ui::detail::kScreenWidth;

// Grows a client rectangle into the window rectangle: each side grows by the frame, and the top
// also by the caption. For example, a thick frame with a caption turns {0,0,100,50} into
// {-kFrameWidth, -(kFrameWidth+kCaptionHeight), 100+kFrameWidth, 50+kFrameWidth}. The menu and
// extended-style arguments are ignored.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG frame = 0;
  // A thick or dialog frame takes precedence over a plain border. With none of these styles the
  // frame is zero.
  if ((style & WS_THICKFRAME) || (style & WS_DLGFRAME)) {
    frame = kFrameWidth;
  } else if (style & WS_BORDER) {
    frame = kBorderWidth;
  }
  // Both bits of WS_CAPTION must be set, so WS_BORDER alone gives a border but no caption.
  const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
  rect->left -= frame;
  rect->right += frame;
  rect->top -= frame + caption;
  rect->bottom += frame;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

void kt::ui::DefaultMinMaxInfo(HWND hwnd, MINMAXINFO* info) {
  if (!info) return;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE, 0);
  // Adjusting an empty rectangle leaves fx as twice the frame and fy as twice the frame plus the
  // caption.
  const LONG fx = frame.right - frame.left;
  const LONG fy = frame.bottom - frame.top;
  info->ptMaxSize = POINT{kScreenWidth + fx, kScreenHeight + fy};
  // fx/2 is the frame and fy - fx/2 is the frame plus the caption, so a maximized window's client
  // area begins at the screen's top-left corner.
  info->ptMaxPosition = POINT{-(fx / 2), -(fy - fx / 2)};
  // The minimum tracking width is 112 plus the frame; the minimum height is the frame and caption
  // alone.
  info->ptMinTrackSize = POINT{112 + fx, fy};
  info->ptMaxTrackSize = POINT{kScreenWidth + fx, kScreenHeight + fy};
}
