/*
 * Keeps a window's child controls in proportion as the window is resized. It does this by
 * replacing the window's procedure with a shared one that finds this object through a window
 * property. Each child added after Create carries four shares, out of the scale given to Create,
 * of every change in client width or height; the shares go to the child's left, top, width and
 * height, and fractions are carried from one resize to the next. Enable adds a sizing frame to a
 * window without one and then carries out the frame drag itself; it can also draw a size grip and
 * hold the window within minimum and maximum tracking sizes. Create must come before Add, and
 * Disable puts back the original procedure and frame.
 */
#include "client/ResizeCtrl.h"

#include "win32/gdi.h"
#include "win32/menu.h"
#include "win32/messages.h"

namespace {

// The window property that leads the shared window procedure to its object.
constexpr char kPropertyName[] = "___CResizeCtrl___Class___";

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

POINT PointFromLParam(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

bool DragsLeft(int edge) { return edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT; }
bool DragsRight(int edge) { return edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT; }
bool DragsTop(int edge) { return edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT; }
bool DragsBottom(int edge) { return edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT; }

// Keeps one dimension of a dragged rectangle within its tracking sizes by
// moving back the edge that is being dragged (-1: no limit).
void ClampSpan(LONG& low, LONG& high, bool dragging_low, LONG minimum, LONG maximum) {
  // With a minimum of 200, a left edge dragged to 400 against a right edge at 500 gives a span of
  // 100, which becomes 200, so the left edge moves back to 300. The edge not being dragged never
  // moves.
  LONG span = high - low;
  LONG wanted = span;
  if (maximum >= 0 && wanted > maximum) wanted = maximum;
  if (minimum >= 0 && wanted < minimum) wanted = minimum;
  if (wanted == span) return;
  if (dragging_low) {
    low = high - wanted;
  } else {
    high = low + wanted;
  }
}

}  // namespace

namespace kt::client {

// Moves value by change * share / scale, carrying in remainder what integer division drops so that
// small changes add up. With scale 100, share 50 and change 3, the value moves 1 and 50 is
// carried; a later change of 1 makes 100, moving 1 more and carrying 0. Division truncates toward
// zero, so shrinking carries a negative remainder. A zero share or scale leaves both value and
// remainder alone.
void ApplyShare(LONG& value, int change, int share, int& remainder, int scale, bool clamp) {
  if (share <= 0 || scale <= 0) return;
  const long long a = static_cast<long long>(change) * share + remainder;
  if (a == 0) {
    // The change paid off exactly what was carried: nothing moves and nothing
    // is carried on (keeping the old remainder would count it twice).
    remainder = 0;
    return;
  }
  const long long moved = static_cast<long long>(value) + a / scale;
  remainder = static_cast<int>(a % scale);
  // Example: value 2, change -10, share 100, scale 100 gives moved -8, so value becomes 0 and
  // remainder -800; growing by 10 later gives 200, which brings the value back to 2.
  if (clamp && moved < 0) {
    // The debt stays in the remainder, to be paid off by later growth.
    remainder = static_cast<int>(a % scale + moved * scale);
    value = 0;
    return;
  }
  value = static_cast<LONG>(moved);
}

// Each share lies in 0..scale, and a side's position share plus its size share must not pass
// scale. So with scale 100, a left of 60 and a width of 50 are refused, since the right edge would
// move further than the window's own edge.
bool ValidShares(int left, int top, int width, int height, int scale) {
  for (int share : {left, top, width, height}) {
    if (share < 0 || share > scale) return false;
  }
  return left + width <= scale && top + height <= scale;
}

// The size grip takes the bottom-right corner of the client area, as wide as a vertical scroll bar
// and as tall as a horizontal one.
RECT GripRect(const RECT& client) {
  RECT r = client;
  r.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
  r.top = r.bottom - GetSystemMetrics(SM_CYHSCROLL);
  return r;
}

}  // namespace kt::client

CResizeCtrl::CResizeCtrl() = default;

CResizeCtrl::~CResizeCtrl() {
  // Disable restores the window's own procedure before the items go.
  Disable();
  m_items.clear();
}

BOOL CResizeCtrl::Create(HWND parent, BOOL enable, int scale) {
  // An object serves one parent: a second Create is refused.
  if (m_created || !parent || !IsWindow(parent) || scale <= 0) return FALSE;
  m_created = true;
  m_parent = parent;
  m_scale = scale;
  // Whether the parent already had a sizing frame decides, in Enable, Disable and Process, whether
  // this object adds the frame and drives its drag.
  m_sizable = (static_cast<DWORD>(GetWindowLongA(parent, GWL_STYLE)) & WS_THICKFRAME) != 0;
  m_items.clear();
  if (enable) {
    Enable();
  } else {
    GetWindowRect(parent, &m_windowRect);
  }
  return TRUE;
}

BOOL CResizeCtrl::AddControls(const CResizeInfo* list) {
  if (!list) return TRUE;
  // The list ends at the first entry whose id is not positive. The first control that cannot be
  // added stops the walk and leaves the ones before it in place.
  for (const CResizeInfo* entry = list; entry->id > 0; ++entry) {
    HWND child = m_parent ? GetDlgItem(m_parent, entry->id) : nullptr;
    if (!Add(child, entry->left, entry->top, entry->width, entry->height)) return FALSE;
  }
  return TRUE;
}

BOOL CResizeCtrl::Add(HWND child, int left, int top, int width, int height) {
  if (!m_created || !kt::client::ValidShares(left, top, width, height, m_scale)) return FALSE;
  if (!child || !IsWindow(child)) return FALSE;
  // Remainders start at zero.
  m_items.push_back(Item{child, {0, 0, 0, 0}, {left, top, width, height}});
  return TRUE;
}

// The window's present size becomes its smallest tracking size.
void CResizeCtrl::SetMinTrackSize() {
  RECT r{};
  if (!m_parent || !GetWindowRect(m_parent, &r)) return;
  m_minTrackWidth = r.right - r.left;
  m_minTrackHeight = r.bottom - r.top;
}

// A -1 given before the first WM_GETMINMAXINFO is replaced there by the system's own limit.
void CResizeCtrl::SetMaxTrackSize(int width, int height) {
  m_maxTrackWidth = width;
  m_maxTrackHeight = height;
}

void CResizeCtrl::SetGripVisible(BOOL visible) {
  // Normalised to TRUE or FALSE so any non-zero value compares equal to the stored one.
  const BOOL show = visible ? TRUE : FALSE;
  if (show == m_showGrip) return;
  m_showGrip = show;
  if (m_enabled) UpdateGrip();
}

void CResizeCtrl::SetResizable(BOOL resizable) {
  if (!m_parent || !IsWindow(m_parent)) return;
  RECT window{};
  RECT client{};
  GetWindowRect(m_parent, &window);
  GetClientRect(m_parent, &client);
  const DWORD style = static_cast<DWORD>(GetWindowLongA(m_parent, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongA(m_parent, GWL_EXSTYLE));
  // Adding or removing the frame changes the border width. Each edge of the window rectangle is
  // shifted by the difference between the frames AdjustWindowRectEx gives the same client
  // rectangle under the old and new styles, so the client area keeps its size and place on screen.
  const DWORD new_style = resizable ? (style | WS_THICKFRAME) : (style & ~WS_THICKFRAME);
  // Only a top-level window can have a menu bar, and AdjustWindowRectEx must be told of it.
  const BOOL menu = !(style & WS_CHILD) && GetMenu(m_parent) != nullptr;
  RECT now = client;
  RECT then = client;
  AdjustWindowRectEx(&now, style, menu, ex_style);
  AdjustWindowRectEx(&then, new_style, menu, ex_style);
  window.left += then.left - now.left;
  window.top += then.top - now.top;
  window.right += then.right - now.right;
  window.bottom += then.bottom - now.bottom;
  SetWindowLongA(m_parent, GWL_STYLE, static_cast<LONG>(new_style));
  MoveParent(window);
}

void CResizeCtrl::MoveParent(const RECT& screen) {
  RECT r = screen;
  // A child window is positioned in its parent's client coordinates, so the screen rectangle is
  // mapped there first.
  if (static_cast<DWORD>(GetWindowLongA(m_parent, GWL_STYLE)) & WS_CHILD) {
    MapWindowPoints(nullptr, GetParent(m_parent), reinterpret_cast<LPPOINT>(&r), 2);
  }
  // SWP_FRAMECHANGED makes a style change from SetResizable take effect.
  SetWindowPos(m_parent, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CResizeCtrl::Enable() {
  if (m_enabled || !m_parent) return;
  GetWindowRect(m_parent, &m_windowRect);
  if (!m_sizable) SetResizable(TRUE);
  RECT client{};
  GetClientRect(m_parent, &client);
  // The client size at this moment is the base from which the first WM_SIZE measures its change.
  m_lastWidth = client.right;
  m_lastHeight = client.bottom;
  // The property is set before the procedure is swapped, so WindowProc finds the object from the
  // very first message.
  SetPropA(m_parent, kPropertyName, this);
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(m_parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CResizeCtrl::WindowProc)));
  m_enabled = TRUE;
  if (m_showGrip) UpdateGrip();
}

void CResizeCtrl::Disable() {
  if (!m_enabled) return;
  // Cleared before the window check, so a destroyed window still leaves the object disabled.
  m_enabled = FALSE;
  if (!IsWindow(m_parent)) return;
  SetWindowLongPtrA(m_parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
  RemovePropA(m_parent, kPropertyName);
  // The frame comes off only if Enable put it on.
  if (!m_sizable) SetResizable(FALSE);
  if (m_showGrip) UpdateGrip();
}

void CResizeCtrl::UpdateGrip() {
  RECT client{};
  GetClientRect(m_parent, &client);
  m_gripRect = kt::client::GripRect(client);
  // Only the grip's corner is repainted.
  InvalidateRect(m_parent, &m_gripRect, TRUE);
}

LRESULT CALLBACK CResizeCtrl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CResizeCtrl*>(GetPropA(hwnd, kPropertyName));
  // A window without the property gets 0 and no further handling.
  if (!self) return 0;
  // Processing may disable the object (WM_DESTROY); the procedure before it
  // still gets the message.
  const WNDPROC previous = self->m_previous;
  LRESULT result = 0;
  // Process returns true when it has set result and the message is done; otherwise the previous
  // procedure handles it.
  if (self->Process(message, wParam, lParam, result)) return result;
  return CallWindowProcA(previous, hwnd, message, wParam, lParam);
}

LRESULT CResizeCtrl::CallPrevious(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(m_previous, m_parent, message, wParam, lParam);
}

bool CResizeCtrl::Process(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_NCHITTEST:
      // Reporting HTBOTTOMRIGHT over the grip makes a press there start a corner drag, as on a
      // sizing border.
      if (m_showGrip) {
        POINT p = PointFromLParam(lParam);
        ScreenToClient(m_parent, &p);
        if (Contains(m_gripRect, p)) {
          result = HTBOTTOMRIGHT;
          return true;
        }
      }
      return false;
    case WM_PAINT:
      if (!m_showGrip) return false;
      // The previous procedure paints first and validates the window; the grip is then drawn over
      // its corner through a plain window DC.
      result = CallPrevious(message, wParam, lParam);
      if (HDC dc = GetDC(m_parent)) {
        RECT grip = m_gripRect;
        DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
        ReleaseDC(m_parent, dc);
      }
      return true;
    case WM_DESTROY:
      Disable();
      return false;
    case WM_SIZE:
      result = CallPrevious(message, wParam, lParam);
      // lParam carries the new client width and height.
      Layout(LOWORD(lParam), HIWORD(lParam));
      if (m_showGrip) {
        // The old grip area is invalidated before UpdateGrip moves m_gripRect to the new corner
        // and invalidates that too.
        InvalidateRect(m_parent, &m_gripRect, TRUE);
        UpdateGrip();
      }
      return true;
    case WM_GETMINMAXINFO: {
      result = CallPrevious(message, wParam, lParam);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (!info) return true;
      // The first time, limits still at -1 are filled from the system's own values; after that the
      // stored limits are imposed on every query.
      if (!m_trackSizesTaken) {
        m_trackSizesTaken = true;
        if (m_maxTrackWidth == -1) m_maxTrackWidth = info->ptMaxTrackSize.x;
        if (m_maxTrackHeight == -1) m_maxTrackHeight = info->ptMaxTrackSize.y;
        if (m_minTrackWidth == -1) m_minTrackWidth = info->ptMinTrackSize.x;
        if (m_minTrackHeight == -1) m_minTrackHeight = info->ptMinTrackSize.y;
      }
      info->ptMinTrackSize = POINT{m_minTrackWidth, m_minTrackHeight};
      info->ptMaxTrackSize = POINT{m_maxTrackWidth, m_maxTrackHeight};
      return true;
    }
    default:
      break;
  }
  if (m_sizable) return false;
  // The frame was added here, so the drag of it is carried out here too.
  switch (message) {
    case WM_NCLBUTTONDOWN:
      // HTLEFT to HTBOTTOMRIGHT are the eight sizing border codes; the message still goes on to
      // the previous procedure.
      if (static_cast<int>(wParam) >= HTLEFT && static_cast<int>(wParam) <= HTBOTTOMRIGHT) {
        BeginDrag(static_cast<int>(wParam), PointFromLParam(lParam));
      }
      break;
    case WM_MOUSEMOVE:
      // m_dragBusy drops moves that arrive while Drag is still moving the window. The capture from
      // BeginDrag delivers moves in client coordinates even outside the window, so they are turned
      // back into screen ones.
      if (m_dragEdge != 0 && !m_dragBusy) {
        POINT p = PointFromLParam(lParam);
        ClientToScreen(m_parent, &p);
        Drag(p);
      }
      break;
    case WM_LBUTTONUP:
      if (m_dragEdge != 0) {
        m_dragEdge = 0;
        ReleaseCapture();
      }
      break;
    default:
      break;
  }
  return false;
}

void CResizeCtrl::BeginDrag(int edge, POINT screen) {
  RECT r{};
  GetWindowRect(m_parent, &r);
  m_dragEdge = edge;
  // The offset keeps the dragged edge at its starting distance from the cursor: a right edge at
  // 500 grabbed at 497 gives 3, and a cursor at 600 then puts the edge at 603. The press point
  // arrives in screen coordinates.
  m_dragOffsetX = DragsLeft(edge) ? r.left - screen.x : DragsRight(edge) ? r.right - screen.x : 0;
  m_dragOffsetY = DragsTop(edge) ? r.top - screen.y : DragsBottom(edge) ? r.bottom - screen.y : 0;
  SetCapture(m_parent);
}

void CResizeCtrl::Drag(POINT screen) {
  m_dragBusy = TRUE;
  RECT now{};
  GetWindowRect(m_parent, &now);
  RECT r = now;
  if (DragsLeft(m_dragEdge)) r.left = screen.x + m_dragOffsetX;
  if (DragsRight(m_dragEdge)) r.right = screen.x + m_dragOffsetX;
  if (DragsTop(m_dragEdge)) r.top = screen.y + m_dragOffsetY;
  if (DragsBottom(m_dragEdge)) r.bottom = screen.y + m_dragOffsetY;
  // A frame the system drags stays within the tracking sizes; so does this one.
  ClampSpan(r.left, r.right, DragsLeft(m_dragEdge), m_minTrackWidth, m_maxTrackWidth);
  ClampSpan(r.top, r.bottom, DragsTop(m_dragEdge), m_minTrackHeight, m_maxTrackHeight);
  // Nothing is moved when the clamped rectangle equals the current one.
  if (!SameRect(r, now)) MoveParent(r);
  m_dragBusy = FALSE;
}

void CResizeCtrl::Layout(int cx, int cy) {
  // A WM_SIZE that arrives while the children are being moved returns at once.
  if (m_layoutBusy) return;
  m_layoutBusy = TRUE;
  // Changes are measured from the last laid-out size. With scale 100 and shares of 50 for left and
  // width, a window 20 pixels wider moves a child 10 right and makes it 10 wider, keeping it in
  // the right half.
  if (!m_items.empty() && (cx != m_lastWidth || cy != m_lastHeight)) {
    const int dx = cx - m_lastWidth;
    const int dy = cy - m_lastHeight;
    HDWP queue = BeginDeferWindowPos(static_cast<int>(m_items.size()));
    for (Item& item : m_items) {
      RECT r{};
      // Once the queue has failed, every remaining child is skipped; a child whose rectangle
      // cannot be read is left as it is.
      if (!queue || !GetWindowRect(item.wnd, &r)) continue;
      MapWindowPoints(nullptr, m_parent, reinterpret_cast<LPPOINT>(&r), 2);
      LONG x = r.left;
      LONG y = r.top;
      LONG w = r.right - r.left;
      LONG h = r.bottom - r.top;
      // Shares are in the order left, top, width, height. Positions may go negative, while sizes
      // stop at zero.
      kt::client::ApplyShare(x, dx, item.share[0], item.remainder[0], m_scale, false);
      kt::client::ApplyShare(w, dx, item.share[2], item.remainder[2], m_scale, true);
      kt::client::ApplyShare(y, dy, item.share[1], item.remainder[1], m_scale, false);
      kt::client::ApplyShare(h, dy, item.share[3], item.remainder[3], m_scale, true);
      // Only children whose rectangle changed are queued, and all of them move together in
      // EndDeferWindowPos.
      if (x != r.left || y != r.top || w != r.right - r.left || h != r.bottom - r.top) {
        queue = DeferWindowPos(queue, item.wnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    if (queue) EndDeferWindowPos(queue);
  }
  m_lastWidth = cx;
  m_lastHeight = cy;
  m_layoutBusy = FALSE;
}
