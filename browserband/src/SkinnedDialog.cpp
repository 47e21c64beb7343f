/*
 * Gives a dialog its skin and moves it by dragging. InitSkin stores the window, centres it, and
 * measures how many pixels 100 dialog units take. It then stretches the picture control over the
 * client area and shapes the window from a scaled region resource, keeping its own copy of that
 * region as the drag outline. HandleMessage swallows erasing and painting and runs the drag: a
 * press takes a screen device context and mouse capture, each move erases the old inverted outline
 * and draws the new one, and the release erases it and moves the window. EndSkin gives everything
 * back.
 */
#include "SkinnedDialog.h"

#include <algorithm>
#include <cstring>

#include "ZoralPluginResources.h"
#include "win32/dialog.h"
#include "win32/regions.h"
#include "win32/resources.h"
#include "win32/system_parameters.h"

namespace {

// The region data are drawn for 100 dialog units = 150 pixels across and
// 163 pixels down.
constexpr float kRegionScaleX = 0.0066666668f;
constexpr float kRegionScaleY = 0.0061349692f;
constexpr int kOutlineWidth = 2;

// Falls back to the whole primary screen when the work area cannot be read.
RECT WorkArea() {
  RECT area{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
    area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return area;
}

}  // namespace

void CentreDialogOverOwner(HWND dialog) {
  RECT window{};
  GetWindowRect(dialog, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  const RECT area = WorkArea();
  RECT over = area;
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
  int left = over.left + (over.right - over.left - width) / 2;
  int top = over.top + (over.bottom - over.top - height) / 2;
  // The right and bottom bounds are applied before the left and top ones, so a dialog larger than
  // the work area ends up at the work area's left and top edges.
  left = std::max<int>(area.left, std::min<int>(left, area.right - width));
  top = std::max<int>(area.top, std::min<int>(top, area.bottom - height));
  SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// The region of "RGN" resource `id` scaled by the factors; null when the
// resource is missing or does not hold the rectangles it announces.
HRGN RegionFromResource(UINT id, float scale_x, float scale_y) {
  HRSRC found = FindResourceA(BandModule(), MAKEINTRESOURCEA(id), "RGN");
  if (!found) return nullptr;
  const void* data = LockResource(LoadResource(BandModule(), found));
  const DWORD size = SizeofResource(BandModule(), found);
  if (!data || size < sizeof(RGNDATAHEADER)) return nullptr;
  RGNDATAHEADER header{};
  std::memcpy(&header, data, sizeof header);
  // nCount is checked against the bytes that follow the header, so the size passed to
  // ExtCreateRegion stays within the resource.
  if (header.nCount > (size - sizeof header) / sizeof(RECT)) return nullptr;
  // The transform scales every rectangle, so the region fits the dialog at whatever pixel size its
  // units have.
  const XFORM scale{scale_x, 0, 0, scale_y, 0, 0};
  return ExtCreateRegion(&scale, static_cast<DWORD>(sizeof header + sizeof(RECT) * header.nCount),
                         static_cast<const RGNDATA*>(data));
}

// The mouse position of a mouse message, in screen co-ordinates.
POINT ScreenPoint(HWND dialog, LPARAM lparam) {
  POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ClientToScreen(dialog, &p);
  return p;
}

}  // namespace

CSkinnedDialog::~CSkinnedDialog() { EndSkin(); }

void CSkinnedDialog::InitSkin(HWND dialog, int picture_id, UINT region_id) {
  dialog_ = dialog;
  CentreDialogOverOwner(dialog);

  RECT units{0, 0, 100, 100};
  MapDialogRect(dialog, &units);
  // For example, 100 units mapping to 200 by 326 pixels gives scale_x_ = 200 × 0.00667 ≈ 1.33 and
  // scale_y_ = 326 × 0.00613 ≈ 2.0.
  scale_x_ = static_cast<float>(units.right - units.left) * kRegionScaleX;
  scale_y_ = static_cast<float>(units.bottom - units.top) * kRegionScaleY;

  RECT client{};
  GetClientRect(dialog, &client);
  if (HWND picture = GetDlgItem(dialog, picture_id)) {
    MoveWindow(picture, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
  }

  if (outline_) DeleteObject(outline_);
  outline_ = RegionFromResource(region_id, scale_x_, scale_y_);
  // A separate second region goes to the window, because SetWindowRgn hands its region to the
  // system on success while outline_ stays owned here for drawing; on failure that second region
  // is deleted here.
  if (HRGN window_region = outline_ ? RegionFromResource(region_id, scale_x_, scale_y_) : nullptr) {
    if (!SetWindowRgn(dialog, window_region, TRUE)) DeleteObject(window_region);
  }
}

bool CSkinnedDialog::HandleMessage(HWND dialog, UINT msg, WPARAM, LPARAM lparam, INT_PTR* result) {
  switch (msg) {
    case WM_ERASEBKGND:
      // The picture covers the whole surface.
      *result = TRUE;
      return true;
    case WM_PAINT:
      ValidateRect(dialog, nullptr);
      *result = TRUE;
      return true;
    case WM_LBUTTONDOWN: {
      // A press during a drag already running is left to the dialog.
      if (dragging_) break;
      // The screen device context is held for the whole drag and released on button-up or by
      // EndSkin.
      if (!screen_dc_) screen_dc_ = GetDC(nullptr);
      grip_ = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      dragging_ = true;
      SetCapture(dialog);
      last_outline_ = ScreenPoint(dialog, lparam);
      DrawOutline(dialog, last_outline_);
      *result = TRUE;
      return true;
    }
    case WM_MOUSEMOVE:
      if (!dragging_) return false;
      DrawOutline(dialog, last_outline_);  // a second drawing takes it away
      last_outline_ = ScreenPoint(dialog, lparam);
      DrawOutline(dialog, last_outline_);
      *result = TRUE;
      return true;
    case WM_LBUTTONUP: {
      if (!dragging_) return false;
      dragging_ = false;
      ReleaseCapture();
      // The last outline is drawn once more to erase it before the device context is released.
      DrawOutline(dialog, last_outline_);
      ReleaseDC(nullptr, screen_dc_);
      screen_dc_ = nullptr;
      // The grip point (client co-ordinates) goes under the mouse.
      const POINT mouse = ScreenPoint(dialog, lparam);
      RECT window{};
      GetWindowRect(dialog, &window);
      POINT client_origin{0, 0};
      ClientToScreen(dialog, &client_origin);
      // The left edge is the mouse position minus the grip minus the client area's offset inside
      // the window: mouse x 500, grip x 40 and an offset of 3 give 457.
      SetWindowPos(dialog, nullptr, mouse.x - grip_.x - (client_origin.x - window.left),
                   mouse.y - grip_.y - (client_origin.y - window.top), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
      *result = TRUE;
      return true;
    }
    case WM_DESTROY:
      // Breaks rather than returning true, so the dialog still handles WM_DESTROY itself.
      EndSkin();
      break;
    default:
      break;
  }
  return false;
}

void CSkinnedDialog::DrawOutline(HWND dialog, POINT at) {
  // Outside a drag no screen device context is held, so nothing is drawn.
  if (!screen_dc_) return;
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  if (outline_) {
    CombineRgn(shape, outline_, nullptr, RGN_COPY);
  } else {
    // A window without a region resource is framed by its rectangle.
    RECT window{};
    GetWindowRect(dialog, &window);
    DeleteObject(shape);
    // The empty region made first is dropped, and a rectangle of the window's size takes its
    // place.
    shape = CreateRectRgn(0, 0, window.right - window.left, window.bottom - window.top);
  }
  OffsetRgn(shape, at.x - grip_.x, at.y - grip_.y);
  // R2_NOT inverts the pixels under the frame, which is why drawing the same frame twice restores
  // the screen; the previous mode is put back afterwards.
  const int previous = SetROP2(screen_dc_, R2_NOT);
  FrameRgn(screen_dc_, shape, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), kOutlineWidth, kOutlineWidth);
  SetROP2(screen_dc_, previous);
  DeleteObject(shape);
}

void CSkinnedDialog::EndSkin() {
  if (dragging_) {
    dragging_ = false;
    // Capture is released only while this dialog still holds it.
    if (dialog_ && GetCapture() == dialog_) ReleaseCapture();
  }
  if (outline_) {
    DeleteObject(outline_);
    outline_ = nullptr;
  }
  if (screen_dc_) {
    ReleaseDC(nullptr, screen_dc_);
    screen_dc_ = nullptr;
  }
}
