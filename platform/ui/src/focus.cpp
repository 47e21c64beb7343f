// Keyboard focus, the active window, the foreground window and capture.
#include <array>
#include <atomic>

#include "keyboard_state.h"
#include "ui_lock.h"
#include "win32/messages.h"
#include "window_internal.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

// Moves the focus of `queue` from its current window to `to` with the
// messages (lock not held). Returns the window that had it.
HWND ChangeFocus(const std::shared_ptr<ThreadQueue>& queue, HWND to) {
  HWND from;
  {
    UiGuard g(UiLock());
    from = queue->focus;
    // If `to` already holds the focus, no messages are sent and `to` itself is returned.
    if (from == to) return from;
  }
  // The lock is released before each SendMessageA so that handlers can call back into these focus
  // functions; a `from` that was already destroyed gets no WM_KILLFOCUS.
  if (from && IsWindow(from)) SendMessageA(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  {
    UiGuard g(UiLock());
    // The WM_KILLFOCUS handler may have destroyed `to`; the focus then goes to no window and no
    // WM_SETFOCUS is sent.
    if (to && !FindWindowObject(to)) to = nullptr;
    queue->focus = to;
  }
  if (to) SendMessageA(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
  return from;
}

}  // namespace

void TakeFocusFrom(HWND hwnd, bool to_parent) {
  std::shared_ptr<ThreadQueue> queue;
  HWND to = nullptr;
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(hwnd);
    // Nothing changes unless the focused window is `hwnd` itself or, by IsWithin, lies inside it.
    if (!w || !w->queue->focus || !IsWithin(hwnd, w->queue->focus)) return;
    queue = w->queue;
    if (to_parent && w->IsChild()) {
      auto parent = FindWindowObject(w->parent);
      // A parent that is being destroyed does not get the focus, so it is cleared instead, as it
      // is when `to_parent` is false.
      if (parent && !parent->destroying) to = w->parent;
    }
  }
  ChangeFocus(queue, to);
}

}  // namespace kt::ui::detail

using namespace kt::ui::detail;

HWND SetFocus(HWND hwnd) {
  auto queue = CurrentQueue();
  HWND root = nullptr;
  {
    UiGuard g(UiLock());
    if (hwnd) {
      auto w = FindWindowObject(hwnd);
      // Only windows of the calling thread's queue can take the focus: another queue's window
      // fails with ERROR_ACCESS_DENIED and an unknown handle with ERROR_INVALID_WINDOW_HANDLE. A
      // null `hwnd` clears the focus.
      if (!w || w->queue != queue) {
        SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      root = RootOf(hwnd);
      // Focusing a window whose root is not active first activates that root, so its WM_ACTIVATE
      // messages come before WM_KILLFOCUS and WM_SETFOCUS.
      if (root == queue->active) root = nullptr;
    }
  }
  if (root) SetActiveWindow(root);
  return ChangeFocus(queue, hwnd);
}

HWND GetFocus() {
  auto queue = CurrentQueue();
  UiGuard g(UiLock());
  return queue->focus;
}

HWND SetActiveWindow(HWND hwnd) {
  auto queue = CurrentQueue();
  HWND old;
  bool new_minimized = false;
  bool old_minimized = false;
  {
    UiGuard g(UiLock());
    std::shared_ptr<WindowObject> w;
    if (hwnd) {
      w = FindWindowObject(hwnd);
      // Child windows, unknown handles and other queues' windows are refused through
      // InvalidWindow.
      if (!w || w->queue != queue || w->IsChild()) return InvalidWindow(nullptr);
      new_minimized = w->minimized;
    }
    old = queue->active;
    // Activating the window that is already active sends no messages.
    if (old == hwnd) return old;
    queue->active = hwnd;
    if (w && w->owner) {
      if (auto owner = FindWindowObject(w->owner)) owner->last_active_popup = hwnd;
    }
    if (w) BringToTop(*w);
    // The minimized flags are read under the lock because both WM_ACTIVATE messages are sent after
    // it is released: WA_INACTIVE to the old window first, then WA_ACTIVE to the new one.
    if (auto o = FindWindowObject(old)) old_minimized = o->minimized;
  }
  if (old && IsWindow(old)) {
    SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old_minimized ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd) {
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, new_minimized ? 1 : 0),
                 reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND GetActiveWindow() {
  auto queue = CurrentQueue();
  UiGuard g(UiLock());
  return queue->active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  bool local_here = false;
  {
    UiGuard g(UiLock());
    WindowTable& table = WindowTable::Get();
    auto w = table.Find(hwnd);
    // A handle the table does not know is still accepted unless it is null, IsLocal reports it, or
    // its SlotOf is 0; it is then stored as the foreground just as given.
    if (!w && (!hwnd || table.IsLocal(hwnd) || SlotOf(hwnd) == 0)) return InvalidWindow(FALSE);
    table.foreground = w ? RootOf(hwnd) : hwnd;
    if (auto root = w ? table.Find(RootOf(hwnd)) : nullptr) {
      BringToTop(*root);
      // Above other programs' windows too: a display brings it forward on the screen.
      root->foregrounded = table.NextRaise();
    }
    // Activation follows only for a window of the calling thread, and only after the lock is
    // released.
    local_here = w && w->thread_id == GetCurrentThreadId();
  }
  if (local_here) SetActiveWindow(GetAncestor(hwnd, GA_ROOT));
  return TRUE;
}

HWND GetForegroundWindow() {
  UiGuard g(UiLock());
  return WindowTable::Get().foreground;
}

BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

HWND GetCapture() {
  auto queue = CurrentQueue();
  UiGuard g(UiLock());
  return queue->capture;
}

HWND SetCapture(HWND hwnd) {
  auto queue = CurrentQueue();
  UiGuard g(UiLock());
  HWND old = queue->capture;
  // A handle the window table does not know clears the capture, yet the previous capture is still
  // returned.
  queue->capture = FindWindowObject(hwnd) ? hwnd : nullptr;
  return old;
}

BOOL ReleaseCapture() {
  auto queue = CurrentQueue();
  UiGuard g(UiLock());
  queue->capture = nullptr;
  return TRUE;
}

namespace {

// One flag per virtual-key code 0 to 255, written by SetKeyDown and read without the UI lock.
std::array<std::atomic<bool>, 256>& Keys() {
  static std::array<std::atomic<bool>, 256> keys{};
  return keys;
}

}  // namespace

namespace kt::ui::detail {

KeyboardState KeyboardNow() {
  KeyboardState now;
  // Each flag is loaded separately, so the snapshot is not taken atomically across keys.
  for (std::size_t vk = 0; vk < now.size(); ++vk) now[vk] = Keys()[vk].load();
  return now;
}

}  // namespace kt::ui::detail

// The keys of the message being handled, or those down now when it brought
// none (a message that is no key, or none taken yet).
SHORT GetKeyState(int vk) {
  if (vk < 0 || vk >= 256) return 0;
  const auto index = static_cast<std::size_t>(vk);
  auto queue = CurrentQueue();
  bool down;
  {
    UiGuard g(UiLock());
    // While message_keys is set, it holds the keys of the message being handled and takes the
    // place of the live flags.
    down = queue->message_keys ? queue->message_keys->test(index) : Keys()[index].load();
  }
  // Only the high bit is reported for a key that is down; the low bit is never set.
  return down ? static_cast<SHORT>(0x8000) : 0;
}

// The keys down at the moment of asking, whatever message is being handled.
SHORT GetAsyncKeyState(int vk) {
  return vk >= 0 && vk < 256 && Keys()[static_cast<std::size_t>(vk)].load() ? static_cast<SHORT>(0x8000) : 0;
}

namespace kt::ui {

void SetKeyDown(int vk, bool down) {
  if (vk >= 0 && vk < 256) Keys()[static_cast<std::size_t>(vk)].store(down);
}

}  // namespace kt::ui
