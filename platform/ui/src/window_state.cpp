// Enabled, visible, minimised and maximised state; geometry; painting.
#include <algorithm>

#include "message_wait_impl.h"
#include "ui_lock.h"
#include "win32/messages.h"
#include "window_internal.h"
#include "window_table.h"

namespace kt::ui::detail {

// Computes the client rectangle in the window's own coordinates. The frame is inset on every side,
// the caption sits below the top frame, and a shown vertical scroll bar is cut from the right. For
// example, a window at {0,0,200,100} with only WS_BORDER gives {kBorderWidth, kBorderWidth,
// 200-kBorderWidth, 100-kBorderWidth}.
RECT ClientArea(const WindowObject& w) {
  const LONG width = w.rect.right - w.rect.left;
  const LONG height = w.rect.bottom - w.rect.top;
  LONG frame = 0;
  // A thick or dialog frame takes precedence over a plain border, so a window that has both gets
  // kFrameWidth.
  if ((w.style & WS_THICKFRAME) || (w.style & WS_DLGFRAME)) {
    frame = kFrameWidth;
  } else if (w.style & WS_BORDER) {
    frame = kBorderWidth;
  }
  // A caption needs every bit of WS_CAPTION. A window with WS_DLGFRAME alone gets the frame but no
  // caption height.
  const LONG caption = (w.style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
  RECT r{frame, frame + caption, width - frame, height - frame};
  if (w.vscroll.shown) r.right -= kScrollBarWidth;
  // Clamping means a window smaller than its frame yields an empty rectangle, never one with right
  // < left or bottom < top.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

// ClientOrigin and ScreenRect call each other, so a nested child walks up its whole parent chain
// to reach screen coordinates.
POINT ClientOrigin(const WindowObject& w) {
  RECT screen = ScreenRect(w);
  RECT client = ClientArea(w);
  return POINT{screen.left + client.left, screen.top + client.top};
}

// A top-level rect is already in screen coordinates. A child's rect is relative to its parent's
// client origin, so the parent's ClientOrigin is added. A child whose parent is no longer in the
// table is treated as if that origin were 0,0.
RECT ScreenRect(const WindowObject& w) {
  if (!w.IsChild()) return w.rect;
  auto parent = FindWindowObject(w.parent);
  POINT origin = parent ? ClientOrigin(*parent) : POINT{0, 0};
  return RECT{w.rect.left + origin.x, w.rect.top + origin.y, w.rect.right + origin.x,
              w.rect.bottom + origin.y};
}

// A window counts as visible only while it and every ancestor up to its top-level window carry
// WS_VISIBLE. The result is false if a parent is missing from the table or the chain is deeper
// than 1000.
bool IsVisibleChain(const WindowObject& w) {
  const WindowObject* current = &w;
  std::shared_ptr<WindowObject> holder;
  for (int depth = 0; current && depth < 1000; ++depth) {
    if (!(current->style & WS_VISIBLE)) return false;
    if (!current->IsChild()) return true;
    // holder keeps the looked-up parent alive while current points into it.
    holder = FindWindowObject(current->parent);
    current = holder.get();
  }
  return false;
}

// Only top-level windows get a new raise mark; a child's mark stays unchanged. NextRaise
// increases, so the latest raise carries the largest mark.
void BringToTop(WindowObject& w) {
  if (!w.IsChild()) w.raised = WindowTable::Get().NextRaise();
}

// Sets the paint flag, counts the invalidation and wakes the window's queue. With all_children it
// recurses through the whole subtree, skipping any child handle that is no longer in the table.
void Invalidate(WindowObject& w, bool all_children) {
  w.invalid = true;
  ++w.invalidations;
  w.queue->Notify();
  if (!all_children) return;
  for (HWND child : w.children) {
    if (auto c = FindWindowObject(child)) Invalidate(*c, true);
  }
}

}  // namespace kt::ui::detail

using namespace kt::ui::detail;

namespace {

// Everything ShowWindow needs to know after ApplyShow, gathered under the lock so the messages can
// be sent once the lock is released.
struct ShowChange {
  bool ok = false;
  bool was_visible = false;
  bool now_visible = false;
  bool child = false;
  bool top_level_activate = false;
  bool size_changed = false;
  int size_kind = SIZE_RESTORED;
  LONG client_width = 0;
  LONG client_height = 0;
};

// A maximised top-level window fills the screen. A maximised child fills its parent's client area,
// placed at 0,0. A child with a missing parent gets an empty rectangle.
RECT MaximizedRect(const WindowObject& w) {
  if (!w.IsChild()) return RECT{0, 0, kScreenWidth, kScreenHeight};
  auto parent = FindWindowObject(w.parent);
  RECT client = parent ? ClientArea(*parent) : RECT{0, 0, 0, 0};
  return RECT{0, 0, client.right - client.left, client.bottom - client.top};
}

// Applies a show command to the window's state (lock held) and tells what
// messages are due.
ShowChange ApplyShow(WindowObject& w, int command) {
  ShowChange c;
  c.ok = true;
  c.child = w.IsChild();
  c.was_visible = (w.style & WS_VISIBLE) != 0;
  c.now_visible = command != SW_HIDE;
  // The rectangle is saved only from the normal state. Minimising a maximised window therefore
  // keeps the rectangle from before the maximise for a later restore.
  auto remember_normal = [&] {
    if (!w.minimized && !w.maximized) w.normal_rect = w.rect;
  };
  switch (command) {
    case SW_HIDE:
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      // Restoring a window that is already normal changes nothing, so no WM_SIZE is due.
      if (w.minimized || w.maximized) {
        w.minimized = w.maximized = false;
        w.rect = w.normal_rect;
        c.size_changed = true;
        c.size_kind = SIZE_RESTORED;
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // Minimising sets only the flags; w.rect keeps its size, and SetWindowPos then edits
      // normal_rect instead.
      if (!w.minimized) {
        remember_normal();
        w.minimized = true;
        w.maximized = false;
        c.size_changed = true;
        c.size_kind = SIZE_MINIMIZED;
      }
      break;
    case SW_SHOWMAXIMIZED:
      if (!w.maximized) {
        remember_normal();
        w.maximized = true;
        w.minimized = false;
        w.rect = MaximizedRect(w);
        c.size_changed = true;
        c.size_kind = SIZE_MAXIMIZED;
      }
      break;
    default:
      c.ok = false;
      return c;
  }
  // Only these commands activate, and never for a child. Hide, minimise, SW_SHOWNA and
  // SW_SHOWNOACTIVATE leave activation alone.
  c.top_level_activate =
      !c.child && (command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                   command == SW_SHOWMAXIMIZED || command == SW_SHOWDEFAULT);
  // A minimised window reports a client size of 0,0 in its WM_SIZE.
  if (c.size_changed && c.size_kind != SIZE_MINIMIZED) {
    RECT client = ClientArea(w);
    c.client_width = client.right - client.left;
    c.client_height = client.bottom - client.top;
  }
  return c;
}

// Showing a hidden window raises it and invalidates its whole subtree. Hiding only clears the bit
// and invalidates nothing.
void SetVisible(HWND hwnd, bool visible) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w) return;
  if (visible) {
    if (!(w->style & WS_VISIBLE)) BringToTop(*w);
    w->style |= WS_VISIBLE;
    Invalidate(*w, true);
  } else {
    w->style &= ~WS_VISIBLE;
  }
}

}  // namespace

// Returns the previous state: TRUE when the window was disabled before. The lock is dropped around
// each SendMessageA, and the window is looked up again afterwards, because a handler may run in
// between.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool was_disabled;
  {
    UiGuard g(UiLock());
    auto w = LiveWindow(hwnd);
    if (!w) return FALSE;
    was_disabled = (w->style & WS_DISABLED) != 0;
    // No change is needed when the state already matches. For example, enable=TRUE with
    // was_disabled=false returns FALSE and sends no messages.
    if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
  }
  // WM_CANCELMODE is sent while the window is still enabled, before the style changes.
  if (!enable) SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(hwnd);
    if (!w) return was_disabled ? TRUE : FALSE;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
    Invalidate(*w, false);
  }
  // Focus is taken only after the style is set, and WM_ENABLE comes last, when the new state is
  // already readable.
  if (!enable) TakeFocusFrom(hwnd, false);
  SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns the previous visibility. WM_SHOWWINDOW goes out only on a real visibility change and
// before any state is applied. The window is then looked up again, since the handler may have
// destroyed it.
BOOL ShowWindow(HWND hwnd, int command) {
  bool was_visible;
  {
    UiGuard g(UiLock());
    auto w = LiveWindow(hwnd);
    if (!w) return FALSE;
    was_visible = (w->style & WS_VISIBLE) != 0;
  }
  const bool show = command != SW_HIDE;
  if (show != was_visible) SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  ShowChange change;
  bool was_active = false;
  HWND owner = nullptr;
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(hwnd);
    if (!w) return was_visible ? TRUE : FALSE;
    change = ApplyShow(*w, command);
    if (!change.ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return was_visible ? TRUE : FALSE;
    }
    // The active flag and the owner are captured under the lock, so activation can be handed on
    // after the window is hidden.
    was_active = w->queue->active == hwnd;
    owner = w->IsChild() ? nullptr : w->owner;
    // Shown again as the active window (a restore, a show of a shown
    // window): it comes to the top; a hidden one does when it shows.
    if (change.top_level_activate && change.was_visible) BringToTop(*w);
  }
  // SetVisible takes the lock itself, which is why it runs after the guarded block.
  if (show != was_visible) SetVisible(hwnd, show);
  if (!show) TakeFocusFrom(hwnd, change.child);
  if (change.size_changed) {
    SendMessageA(hwnd, WM_SIZE, static_cast<WPARAM>(change.size_kind),
                 MAKELPARAM(change.client_width, change.client_height));
  }
  // Activation happens only on the window's own thread. Hiding the active window instead passes
  // activation to its owner if that owner is visible, or to none.
  if (change.top_level_activate && GetCurrentThreadId() == GetWindowThreadProcessId(hwnd, nullptr)) {
    SetActiveWindow(hwnd);
  } else if (!show && was_active) {
    SetActiveWindow(owner && IsWindowVisible(owner) ? owner : nullptr);
  }
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  return w && IsVisibleChain(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  return w && w->maximized ? TRUE : FALSE;
}

// Returns TRUE for any existing window, whatever ShowWindow reports.
BOOL OpenIcon(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_RESTORE);
  return TRUE;
}

// Minimises the window; it does not destroy it.
BOOL CloseWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

// A minimised window's changes go to normal_rect, so they show on restore, and they raise no
// WM_MOVE or WM_SIZE. Returns TRUE for any existing window, even when nothing changed.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false;
  bool sized = false;
  LONG client_width = 0;
  LONG client_height = 0;
  RECT now{};
  {
    UiGuard g(UiLock());
    auto w = LiveWindow(hwnd);
    if (!w) return FALSE;
    RECT& target = w->minimized ? w->normal_rect : w->rect;
    RECT r = target;
    // A move keeps the size. For example, {10,10,110,60} moved to 0,0 becomes {0,0,100,50}.
    if (!(flags & SWP_NOMOVE)) r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    if (!(flags & SWP_NOSIZE)) {
      // A negative size is clamped to 0.
      r.right = r.left + std::max(cx, 0);
      r.bottom = r.top + std::max(cy, 0);
    }
    // moved and sized compare against the old rect, before target is overwritten.
    moved = r.left != target.left || r.top != target.top;
    sized = (r.right - r.left) != (target.right - target.left) ||
            (r.bottom - r.top) != (target.bottom - target.top);
    target = r;
    if (w->minimized) moved = sized = false;
    // Z-order applies only to top-level windows. HWND_TOPMOST sets the flag and raises;
    // HWND_NOTOPMOST clears it without raising; any other insert_after value except HWND_TOP
    // leaves the order alone.
    if (!(flags & SWP_NOZORDER) && !w->IsChild()) {
      if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
      if (insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
      if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST) BringToTop(*w);
    }
    if ((sized || moved) && !(flags & SWP_NOREDRAW)) Invalidate(*w, true);
    RECT client = ClientArea(*w);
    client_width = client.right - client.left;
    client_height = client.bottom - client.top;
    // The new top-left is copied under the lock for WM_MOVE. It is the window's position, not its
    // client origin.
    now = w->rect;
  }
  if (flags & SWP_SHOWWINDOW) SetVisible(hwnd, true);
  if (flags & SWP_HIDEWINDOW) {
    SetVisible(hwnd, false);
    TakeFocusFrom(hwnd, GetAncestor(hwnd, GA_PARENT) != nullptr);
  }
  if (moved) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (sized) {
    // IsZoomed takes the lock, so it must run outside the guarded block.
    SendMessageA(hwnd, WM_SIZE, IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(client_width, client_height));
  }
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w || !rect) return InvalidWindow(FALSE);
  *rect = ScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w || !rect) return InvalidWindow(FALSE);
  // A minimised window reports an empty client area.
  if (w->minimized) {
    *rect = RECT{0, 0, 0, 0};
    return TRUE;
  }
  RECT client = ClientArea(*w);
  *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = ClientOrigin(*w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = ClientOrigin(*w);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null handle stands for the screen, with origin 0,0. For example, from-origin (100,50) and
// to-origin (30,20) shift each point by (70,30) and return MAKELONG(70,30). An unknown handle
// returns 0 and leaves the points untouched.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  UiGuard g(UiLock());
  POINT a{0, 0};
  POINT b{0, 0};
  if (from) {
    auto w = FindWindowObject(from);
    if (!w) return 0;
    a = ClientOrigin(*w);
  }
  if (to) {
    auto w = FindWindowObject(to);
    if (!w) return 0;
    b = ClientOrigin(*w);
  }
  const LONG dx = a.x - b.x;
  const LONG dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Each offset is cut to 16 bits when packed into the result.
  return MAKELONG(static_cast<WORD>(static_cast<short>(dx)), static_cast<WORD>(static_cast<short>(dy)));
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w || !placement) return FALSE;
  placement->flags = 0;
  // While minimised or maximised, the saved normal_rect is reported; min and max positions are
  // always -1,-1.
  placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  placement->rcNormalPosition = (w->minimized || w->maximized) ? w->normal_rect : w->rect;
  return TRUE;
}

// Raises the top-level root of hwnd. It activates only when hwnd is itself top-level and belongs
// to the calling thread.
BOOL BringWindowToTop(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  {
    UiGuard g(UiLock());
    if (auto root = FindWindowObject(RootOf(hwnd))) BringToTop(*root);
  }
  if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId() && !GetAncestor(hwnd, GA_PARENT)) {
    SetActiveWindow(hwnd);
  }
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
      return kScreenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return kScrollBarWidth;
    case SM_CYCAPTION:
      return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorderWidth;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kFrameWidth;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    default:
      // Any index without a case above reports 0.
      return 0;
  }
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  UiGuard g(UiLock());
  *point = WindowTable::Get().cursor;
  return TRUE;
}

// Only records the position; nothing in this function sends mouse messages.
BOOL SetCursorPos(int x, int y) {
  UiGuard g(UiLock());
  WindowTable::Get().cursor = POINT{x, y};
  return TRUE;
}

// The rectangle and erase arguments are ignored: the whole window is invalidated, but not its
// children. A null handle returns TRUE without effect.
BOOL InvalidateRect(HWND hwnd, LPCRECT, BOOL) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w) return hwnd == nullptr ? TRUE : FALSE;
  Invalidate(*w, false);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  // Clears the paint flag whatever rectangle is given; the invalidations count is left as it was.
  w->invalid = false;
  return TRUE;
}

namespace {

// Paints `hwnd` at once when it has something to paint. False when it is no
// window; *shown tells whether it shows (what it drew may go on the screen).
bool PaintNow(HWND hwnd, bool* shown) {
  {
    // The check and the clear happen under the lock, and WM_PAINT is sent after it is released. An
    // invalidation during the paint therefore sets the flag again for the next paint. A hidden
    // window keeps its flag until it shows.
    UiGuard g(UiLock());
    auto w = FindWindowObject(hwnd);
    if (!w) return false;
    *shown = IsVisibleChain(*w);
    if (!w->invalid || !*shown) return true;
    w->invalid = false;
    ++w->paints;
  }
  SendMessageA(hwnd, WM_PAINT, 0, 0);
  return true;
}

}  // namespace

BOOL UpdateWindow(HWND hwnd) {
  bool shown = false;
  if (!PaintNow(hwnd, &shown)) return FALSE;
  // What the window shows goes on the screen now, also during long work.
  if (shown) ActiveMessageWait().Refresh();
  return TRUE;
}

// Invalidation needs RDW_INVALIDATE or RDW_FRAME; RDW_UPDATENOW alone paints only windows that are
// already invalid. all holds hwnd plus its direct children, with one refresh after every paint.
BOOL RedrawWindow(HWND hwnd, LPCRECT, void*, UINT flags) {
  std::vector<HWND> all{hwnd};
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(hwnd);
    if (!w) return FALSE;
    if (flags & (RDW_INVALIDATE | RDW_FRAME)) Invalidate(*w, (flags & RDW_ALLCHILDREN) != 0);
    if (flags & RDW_ALLCHILDREN) all.insert(all.end(), w->children.begin(), w->children.end());
  }
  if (flags & RDW_UPDATENOW) {
    bool any_shown = false;
    for (HWND h : all) {
      bool shown = false;
      PaintNow(h, &shown);
      any_shown = any_shown || shown;
    }
    if (any_shown) ActiveMessageWait().Refresh();
  }
  return TRUE;
}
