// Creating and destroying windows; whether a handle names a live window.
#include <unistd.h>

#include <algorithm>

#include "cross/cross_process_link.h"
#include "ui_lock.h"
#include "win32/messages.h"
#include "win32/regions.h"
#include "window_internal.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

// This is the hook and context set by SetCreationHook, waiting on this thread for its next
// CreateWindowExA.
struct PendingHook {
  CreationHook hook = nullptr;
  void* context = nullptr;
};
// The hook is thread_local, so a hook set on one thread is never consumed by a window made on
// another.
thread_local PendingHook t_hook;

// The slot handles carry: taken when the first window of the process (again)
// is made, so that a process whose runtime folder changed between windows
// (tests) listens in the new one.
void EnsureSlot() {
  {
    UiGuard g(UiLock());
    if (WindowTable::Get().Count() > 0) return;
  }
  // The lock is released around EnsureStarted. The count is then checked again under the lock, so
  // a slot is set only if no other thread added a window in between.
  std::uint32_t slot = CrossProcessLink::Get().EnsureStarted();
  UiGuard g(UiLock());
  WindowTable& table = WindowTable::Get();
  if (table.Count() == 0) table.set_slot(slot);
}

// Sends WM_DESTROY to the window, then to its children (parents first).
void SendDestroy(HWND hwnd) {
  // WM_DESTROY reaches the window before any child. The child list is copied under the lock
  // because procedures run without it and may change the list. Each child is marked destroying
  // before its message, so a DestroyWindow on it from inside returns TRUE at once.
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    UiGuard g(UiLock());
    if (auto w = FindWindowObject(hwnd)) children = w->children;
  }
  for (HWND child : children) {
    {
      UiGuard g(UiLock());
      auto c = FindWindowObject(child);
      if (!c) continue;
      c->destroying = true;
    }
    SendDestroy(child);
  }
}

// Sends WM_NCDESTROY (children first) and removes the windows from the table.
void FinishDestroy(HWND hwnd) {
  // Children are finished first, recursively, then the window gets WM_NCDESTROY and loses its
  // region. Under the lock it is then unlinked from its parent and its queue, its timers are
  // killed, the focus, active, capture and foreground records are cleared, its class count falls,
  // and it leaves the table. gone is declared before the guard, so the object is released after
  // the lock.
  std::vector<HWND> children;
  {
    UiGuard g(UiLock());
    if (auto w = FindWindowObject(hwnd)) children = w->children;
  }
  for (HWND child : children) FinishDestroy(child);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  SetWindowRgn(hwnd, nullptr, FALSE);  // the window's region goes with it
  std::shared_ptr<WindowObject> gone;  // released after the lock
  UiGuard g(UiLock());
  WindowTable& table = WindowTable::Get();
  gone = table.Find(hwnd);
  if (!gone) return;
  if (gone->IsChild()) {
    // std::erase removes every occurrence of the handle from the parent's list.
    if (auto parent = table.Find(gone->parent)) std::erase(parent->children, hwnd);
  }
  ThreadQueue& queue = *gone->queue;
  queue.windows.erase(hwnd);
  queue.timers.KillWindow(hwnd);
  if (queue.focus == hwnd) queue.focus = nullptr;
  if (queue.active == hwnd) queue.active = nullptr;
  if (queue.capture == hwnd) queue.capture = nullptr;
  if (table.foreground == hwnd) table.foreground = nullptr;
  if (gone->window_class) --gone->window_class->windows;
  table.Remove(hwnd);
}

}  // namespace

// Any hook already pending on this thread is replaced.
void SetCreationHook(CreationHook hook, void* context) { t_hook = PendingHook{hook, context}; }

}  // namespace kt::ui::detail

using namespace kt::ui::detail;

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The hook is taken at once, so it is consumed even when creation fails and is not seen by
  // windows made during this one's messages.
  PendingHook hook = std::exchange(t_hook, PendingHook{});
  if (!class_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The slot is settled before the table is touched under the lock.
  EnsureSlot();
  auto queue = CurrentQueue();
  HWND hwnd = nullptr;
  {
    UiGuard g(UiLock());
    WindowTable& table = WindowTable::Get();
    auto window_class = table.FindClass(class_name);
    if (!window_class) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    std::shared_ptr<WindowObject> parent_window = parent ? table.Find(parent) : nullptr;
    // A child needs a live parent. A parent handle that is not found gives
    // ERROR_INVALID_WINDOW_HANDLE; a missing parent gives ERROR_TLW_WITH_WSCHILD.
    if ((style & WS_CHILD) && !parent_window) {
      SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto w = std::make_shared<WindowObject>();
    w->queue = queue;
    w->thread_id = queue->thread_id;
    w->window_class = window_class;
    w->proc = window_class->proc;
    w->text = window_name ? window_name : "";
    // A window that is neither child nor pop-up gets a caption and clips its siblings.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // A top-level window made visible is shown (and activated) once made.
    w->style =
        style & ~(WS_MINIMIZE | WS_MAXIMIZE | ((style & WS_CHILD) ? 0u : static_cast<DWORD>(WS_VISIBLE)));
    w->ex_style = ex_style;
    w->instance = instance;
    // For a child, the menu argument is its control id. For a top-level window, the parent
    // argument resolves to the top-level window containing it, which becomes the owner.
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
      w->owner = parent ? RootOf(parent) : nullptr;
      w->menu = menu;
    }
    // CW_USEDEFAULT in x places the window at (0,0), ignoring y. In width it gives 640x480,
    // ignoring height. A negative size collapses to 0: x=10 with width=-5 gives left and right
    // both 10.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = 640;
      height = 480;
    }
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->normal_rect = w->rect;
    // The extra bytes are rounded up to whole slots. For example, 30 bytes with an 8-byte LONG_PTR
    // gives (30+7)/8 = 4 slots, all zeroed.
    const std::size_t slots =
        (static_cast<std::size_t>(std::max(window_class->window_extra, 0)) + sizeof(LONG_PTR) - 1) /
        sizeof(LONG_PTR);
    w->extra.assign(slots, 0);
    // Only a visible child starts out needing paint here, since WS_VISIBLE was stripped from a
    // top-level window above.
    w->invalid = (w->style & WS_VISIBLE) != 0;
    hwnd = table.Add(w);
    // A null handle from the table means no handle was free; nothing was linked yet, so nothing
    // needs undoing.
    if (!hwnd) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return nullptr;
    }
    queue->windows.insert(hwnd);
    if (parent_window && (style & WS_CHILD)) parent_window->children.push_back(hwnd);
    ++window_class->windows;
  }
  // The hook runs outside the lock, after the window is in the table and before WM_NCCREATE.
  if (hook.hook) hook.hook(hwnd, hook.context);

  CREATESTRUCTA cs{param,       instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
                   window_name, class_name, ex_style};
  // WM_NCCREATE returning 0 or WM_CREATE returning -1 aborts creation. The half-made window is
  // destroyed through the normal path and null is returned.
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The state is applied after creation through ShowWindow; WS_MINIMIZE wins over WS_MAXIMIZE. A
  // visible child already kept WS_VISIBLE, so it needs no call.
  if (style & WS_MINIMIZE) {
    ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
  } else if (style & WS_MAXIMIZE) {
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  } else if ((style & WS_VISIBLE) && !(style & WS_CHILD)) {
    ShowWindow(hwnd, SW_SHOW);
  }
  if ((style & WS_CHILD) && !(ex_style & WS_EX_NOPARENTNOTIFY)) {
    // The low word carries WM_CREATE and the high word the low 16 bits of the control id.
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(reinterpret_cast<LONG_PTR>(menu))),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  return hwnd;
}

// Under the lock the window is checked and marked destroying, and its owned windows are collected.
// Outside the lock, the owned windows go first. Then the focus is moved away, the parent is told,
// the window is hidden, and WM_DESTROY runs parents first and WM_NCDESTROY children first. Finally
// the owner is activated if this window was the active one.
BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  HWND parent = nullptr;
  HWND owner = nullptr;
  bool notify_parent = false;
  bool was_active = false;
  {
    UiGuard g(UiLock());
    auto w = LiveWindow(hwnd);
    if (!w) return FALSE;
    // Only the thread that owns the window may destroy it.
    if (w->thread_id != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A call made during the window's own destruction returns TRUE without starting again.
    if (w->destroying) return TRUE;
    w->destroying = true;
    for (const auto& other : WindowTable::Get().All()) {
      if (!other->IsChild() && other->owner == hwnd) owned.push_back(other->hwnd);
    }
    parent = w->IsChild() ? w->parent : nullptr;
    owner = w->owner;
    notify_parent = w->IsChild() && !(w->ex_style & WS_EX_NOPARENTNOTIFY);
    was_active = w->queue->active == hwnd;
  }
  // Each owned window is destroyed outside the lock, since its destruction sends messages.
  for (HWND o : owned) DestroyWindow(o);
  TakeFocusFrom(hwnd, false);
  if (notify_parent) {
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, GetDlgCtrlID(hwnd)),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  {
    UiGuard g(UiLock());
    if (auto w = FindWindowObject(hwnd)) w->style &= ~WS_VISIBLE;
  }
  SendDestroy(hwnd);
  FinishDestroy(hwnd);
  // The owner is checked again because the destruction messages may have removed it.
  if (was_active && owner && IsWindow(owner)) SetActiveWindow(owner);
  return TRUE;
}

// A local table hit answers directly. A handle marked local, or carrying slot 0, is not asked
// about elsewhere. Any other handle is asked of the other process through CrossProcessLink,
// outside the lock.
BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  {
    UiGuard g(UiLock());
    WindowTable& table = WindowTable::Get();
    if (table.Find(hwnd)) return TRUE;
    if (table.IsLocal(hwnd) || SlotOf(hwnd) == 0) return FALSE;
  }
  return CrossProcessLink::Get().Query(hwnd, nullptr, nullptr) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  {
    UiGuard g(UiLock());
    WindowTable& table = WindowTable::Get();
    if (auto w = table.Find(hwnd)) {
      // A window in the local table belongs to this process, so its id comes from getpid.
      if (process_id) *process_id = static_cast<DWORD>(getpid());
      return w->thread_id;
    }
    if (!hwnd || table.IsLocal(hwnd) || SlotOf(hwnd) == 0) {
      if (process_id) *process_id = 0;
      return InvalidWindow(0);
    }
  }
  DWORD thread_id = 0;
  DWORD pid = 0;
  // A failed remote query reports thread and process 0 through the same invalid-window path as a
  // local miss.
  if (!CrossProcessLink::Get().Query(hwnd, &thread_id, &pid)) {
    if (process_id) *process_id = 0;
    return InvalidWindow(0);
  }
  if (process_id) *process_id = pid;
  return thread_id;
}
