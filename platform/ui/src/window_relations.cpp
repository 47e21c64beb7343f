// Parents, owners, children, finding and listing windows, snapshots.
#include <algorithm>

#include "ui_lock.h"
#include "win32/messages.h"
#include "window_internal.h"
#include "window_table.h"

namespace kt::ui::detail {

// This climbs parent links to the first window that is not a child, with the caller holding the
// lock. A missing link, or more than 1000 steps, gives null.
HWND RootOf(HWND hwnd) {
  WindowTable& table = WindowTable::Get();
  for (int depth = 0; depth < 1000; ++depth) {
    auto w = table.Find(hwnd);
    if (!w) return nullptr;
    if (!w->IsChild()) return hwnd;
    hwnd = w->parent;
  }
  return nullptr;
}

// This walks up from hwnd and is true when it meets ancestor, including when hwnd is ancestor
// itself. It stops at a top-level window, so an owned window is never within its owner.
bool IsWithin(HWND ancestor, HWND hwnd) {
  WindowTable& table = WindowTable::Get();
  for (int depth = 0; hwnd && depth < 1000; ++depth) {
    if (hwnd == ancestor) return true;
    auto w = table.Find(hwnd);
    if (!w || !w->IsChild()) return false;
    hwnd = w->parent;
  }
  return false;
}

namespace {

// Windows that share `w`'s parent (or are top-level like it), oldest first.
std::vector<HWND> Siblings(const WindowObject& w) {
  // A child whose parent is no longer in the table has no siblings. Top-level windows are taken in
  // the table's order, skipping children.
  WindowTable& table = WindowTable::Get();
  if (w.IsChild()) {
    auto parent = table.Find(w.parent);
    return parent ? parent->children : std::vector<HWND>{};
  }
  std::vector<HWND> tops;
  for (const auto& other : table.All()) {
    if (!other->IsChild()) tops.push_back(other->hwnd);
  }
  return tops;
}

bool Matches(const WindowObject& w, LPCSTR class_name, LPCSTR window_name) {
  // A null name matches anything. Both names compare without case. The class is the registered
  // one, not the real class.
  if (class_name && !EqualNoCase(w.window_class->name, class_name)) return false;
  if (window_name && !EqualNoCase(w.text, window_name)) return false;
  return true;
}

// Descendants are collected depth-first, each child before its own descendants. For example, A
// with children B and C, where B has D, gives B, D, C. The caller holds the lock.
void CollectDescendants(HWND hwnd, std::vector<HWND>* out) {
  auto w = FindWindowObject(hwnd);
  if (!w) return;
  for (HWND child : w->children) {
    out->push_back(child);
    CollectDescendants(child, out);
  }
}

}  // namespace
}  // namespace kt::ui::detail

using namespace kt::ui::detail;

BOOL IsChild(HWND parent, HWND hwnd) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w || !w->IsChild() || !parent) return FALSE;
  // The walk starts at the window's parent, so a window is not its own child. An owned top-level
  // window is never a child of its owner.
  return IsWithin(parent, w->parent) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
  UiGuard g(UiLock());
  auto w = LiveWindow(hwnd);
  if (!w) return nullptr;
  if (w->IsChild()) return w->parent;
  // A pop-up's parent is its owner, as the system answers.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Everything runs under the lock and no messages are sent. A null new parent makes the window
// top-level. Becoming a child clears the owner, which is not restored later. The old parent is
// returned, or null when the window was top-level.
HWND SetParent(HWND child, HWND new_parent) {
  UiGuard g(UiLock());
  WindowTable& table = WindowTable::Get();
  auto w = table.Find(child);
  auto p = new_parent ? table.Find(new_parent) : nullptr;
  // IsWithin(child, new_parent) is true when the new parent is the child itself or one of its
  // descendants; accepting that would make a loop of parent links.
  if (!w || (new_parent && !p) || (new_parent && IsWithin(child, new_parent))) return InvalidWindow(nullptr);
  HWND old = w->IsChild() ? w->parent : nullptr;
  if (old) {
    if (auto op = table.Find(old)) std::erase(op->children, child);
  }
  if (p) {
    w->style |= WS_CHILD;
    w->parent = new_parent;
    w->owner = nullptr;
    p->children.push_back(child);
  } else {
    w->style &= ~WS_CHILD;
    w->parent = nullptr;
  }
  return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  UiGuard g(UiLock());
  auto w = LiveWindow(hwnd);
  if (!w) return nullptr;
  // Sibling relations follow the children list or the table's order: GW_HWNDFIRST is the front and
  // GW_HWNDNEXT moves toward the back.
  switch (relation) {
    case GW_OWNER:
      return w->IsChild() ? nullptr : w->owner;
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      std::vector<HWND> siblings = Siblings(*w);
      if (siblings.empty()) return nullptr;
      if (relation == GW_HWNDFIRST) return siblings.front();
      if (relation == GW_HWNDLAST) return siblings.back();
      auto it = std::find(siblings.begin(), siblings.end(), hwnd);
      if (it == siblings.end()) return nullptr;
      if (relation == GW_HWNDNEXT) return std::next(it) == siblings.end() ? nullptr : *std::next(it);
      return it == siblings.begin() ? nullptr : *std::prev(it);
    }
    case GW_ENABLEDPOPUP: {
      HWND popup = w->last_active_popup;
      auto p = popup ? FindWindowObject(popup) : nullptr;
      // The last active pop-up is returned only when it still exists, is visible and is not
      // disabled.
      return p && !(p->style & WS_DISABLED) && (p->style & WS_VISIBLE) ? popup : nullptr;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->IsChild() ? w->parent : nullptr;
    case GA_ROOT:
      return RootOf(hwnd);
    case GA_ROOTOWNER: {
      HWND root = RootOf(hwnd);
      // From the root, owner links are followed to each owner's own root until a window has no
      // live owner; the walk is capped at 1000 steps.
      for (int depth = 0; root && depth < 1000; ++depth) {
        auto r = FindWindowObject(root);
        if (!r || !r->owner || !FindWindowObject(r->owner)) break;
        root = RootOf(r->owner);
      }
      return root;
    }
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  UiGuard g(UiLock());
  // With no window given, the first top-level window in the table's order is returned.
  if (!hwnd) {
    for (const auto& w : WindowTable::Get().All()) {
      if (!w->IsChild()) return w->hwnd;
    }
    return nullptr;
  }
  auto w = FindWindowObject(hwnd);
  return w && !w->children.empty() ? w->children.front() : nullptr;
}

HWND GetLastActivePopup(HWND hwnd) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  // The window itself is returned when it is unknown or has no usable pop-up.
  if (!w) return hwnd;
  auto popup = w->last_active_popup ? FindWindowObject(w->last_active_popup) : nullptr;
  // The pop-up must still be owned by this window, not being destroyed, visible and enabled.
  if (popup && !popup->destroying && popup->owner == hwnd && (popup->style & WS_VISIBLE) &&
      !(popup->style & WS_DISABLED)) {
    return popup->hwnd;
  }
  return hwnd;
}

HWND GetDlgItem(HWND dialog, int id) {
  UiGuard g(UiLock());
  auto w = LiveWindow(dialog);
  if (!w) return nullptr;
  // Only direct children are searched, and the first whose id, cast to int, matches wins.
  for (HWND child : w->children) {
    auto c = FindWindowObject(child);
    if (c && static_cast<int>(c->id) == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  // A top-level window gives 0 even if GWLP_ID was set on it.
  return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

HWND FindWindowA(LPCSTR class_name, LPCSTR window_name) {
  return FindWindowExA(nullptr, nullptr, class_name, window_name);
}

// With a parent, its direct children are searched in list order. Without one, top-level windows
// are searched newest first. after must be among the candidates, or nothing is found. Windows
// being destroyed are skipped. For example, with top-level A, B and C made in that order, the
// search runs C, B, A, and after=B leaves only A.
HWND FindWindowExA(HWND parent, HWND after, LPCSTR class_name, LPCSTR window_name) {
  UiGuard g(UiLock());
  WindowTable& table = WindowTable::Get();
  std::vector<HWND> candidates;
  if (parent) {
    auto p = table.Find(parent);
    if (!p) return nullptr;
    candidates = p->children;
  } else {
    for (const auto& w : table.All()) {
      if (!w->IsChild()) candidates.push_back(w->hwnd);
    }
    std::reverse(candidates.begin(), candidates.end());  // newest first
  }
  auto it = candidates.begin();
  if (after) {
    it = std::find(candidates.begin(), candidates.end(), after);
    if (it == candidates.end()) return nullptr;
    ++it;
  }
  for (; it != candidates.end(); ++it) {
    auto w = table.Find(*it);
    if (w && !w->destroying && Matches(*w, class_name, window_name)) return *it;
  }
  return nullptr;
}

// The list is taken under the lock and the callback runs outside it, newest window first. Each
// handle is checked again because the callback may destroy windows. FALSE means the callback
// stopped the walk.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> tops;
  {
    UiGuard g(UiLock());
    for (const auto& w : WindowTable::Get().All()) {
      if (!w->IsChild() && !w->destroying) tops.push_back(w->hwnd);
    }
  }
  std::reverse(tops.begin(), tops.end());
  for (HWND h : tops) {
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  }
  return TRUE;
}

// Every descendant, not just direct children, is passed in depth-first order; the parent itself is
// not. An unknown parent gives TRUE with no calls.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> all;
  {
    UiGuard g(UiLock());
    CollectDescendants(parent, &all);
  }
  for (HWND h : all) {
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  }
  return TRUE;
}

namespace kt::ui {

std::vector<HWND> ListWindows(DWORD thread_id) {
  UiGuard g(UiLock());
  std::vector<HWND> out;
  for (const auto& w : WindowTable::Get().All()) {
    // A thread_id of 0 lists every window, children included, in the table's order.
    if (thread_id == 0 || w->thread_id == thread_id) out.push_back(w->hwnd);
  }
  return out;
}

// All fields are read under one hold of the lock, so they describe a single moment.
bool GetWindowSnapshot(HWND hwnd, WindowSnapshot* out) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w || !out) return false;
  WindowSnapshot s;
  s.hwnd = hwnd;
  s.class_name = w->window_class->name;
  s.real_class_name = (w->real_class ? w->real_class : w->window_class)->name;
  s.text = w->text;
  s.id = w->IsChild() ? static_cast<int>(w->id) : 0;
  s.style = w->style;
  s.ex_style = w->ex_style;
  s.parent = w->IsChild() ? w->parent : nullptr;
  s.owner = w->IsChild() ? nullptr : w->owner;
  s.thread_id = w->thread_id;
  s.enabled = !(w->style & WS_DISABLED);
  s.visible = (w->style & WS_VISIBLE) != 0;
  s.minimized = w->minimized;
  s.maximized = w->maximized;
  // Focus is judged by the window's own thread queue, not by any process-wide record.
  s.focused = w->queue->focus == hwnd;
  s.window_rect = ScreenRect(*w);
  RECT client = ClientArea(*w);
  // The client rectangle is reported from (0,0). For example, a client area spanning 10 to 110
  // across gives right = 100.
  s.client_rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  s.invalidations = w->invalidations;
  s.paints = w->paints;
  s.raised = w->raised;
  s.foregrounded = w->foregrounded;
  s.children = w->children;
  s.vscroll_shown = w->vscroll.shown;
  s.vscroll_min = w->vscroll.min;
  s.vscroll_max = w->vscroll.max;
  s.vscroll_page = w->vscroll.page;
  s.vscroll_pos = w->vscroll.pos;
  *out = std::move(s);
  return true;
}

}  // namespace kt::ui
