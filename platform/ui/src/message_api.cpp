// PostMessage, SendMessage, GetMessage and their relatives.
#include <algorithm>
#include <cstring>

#include "cross/cross_process_link.h"
#include "message_routing.h"
#include "message_wait_impl.h"
#include "ui_lock.h"
#include "win32/clock.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

// Stamps the message with GetTickCount and the table's cursor position.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  WindowTable& table = WindowTable::Get();
  return MSG{hwnd, msg, wparam, lparam, GetTickCount(), table.cursor};
}

// Whether `hwnd` is routed to another process (not a live window here, but
// named by another slot).
bool IsForeign(HWND hwnd) {
  WindowTable& table = WindowTable::Get();
  return !table.Find(hwnd) && SlotOf(hwnd) != 0 && !table.IsLocal(hwnd);
}

// Windows being destroyed are left out. The caller holds the UI lock.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  for (const auto& w : WindowTable::Get().All()) {
    if (!w->IsChild() && !w->destroying) all.push_back(w->hwnd);
  }
  return all;
}

// *result is zeroed first, so a failed send reports 0. The foreign check runs under the UI lock,
// which is released before sending so the target's procedure can run. For WM_GETTEXT, the received
// text is copied into the caller's buffer.
bool SendAny(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
             LRESULT* result) {
  *result = 0;
  const std::uint64_t deadline = kt::clock::DeadlineAfter(timeout_ms);
  bool foreign;
  {
    UiGuard g(UiLock());
    foreign = IsForeign(hwnd);
  }
  if (foreign) return CrossProcessLink::Get().Send(hwnd, msg, wparam, lparam, flags, deadline, result);
  auto sent = MakeSentMessage(hwnd, msg, wparam, lparam);
  if (!SendLocal(sent, true, flags, deadline)) return false;
  if (msg == WM_GETTEXT) CopyTextBack(*sent, wparam, lparam);
  *result = sent->result;
  return true;
}

}  // namespace

// WM_COPYDATA may only be sent, never posted, because only MakeSentMessage copies its data.
// Otherwise, application messages from WM_USER up to 0xFFFF, keyboard and mouse messages, and the
// listed messages may cross; every other message stays in the process.
bool MayCrossProcesses(UINT msg, bool posted) {
  if (msg == WM_COPYDATA) return !posted;
  if (msg >= WM_USER && msg <= 0xFFFF) return true;
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return true;
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) return true;
  switch (msg) {
    case WM_NULL:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_ENABLE:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_QUIT:
    case WM_ENDSESSION:
    case WM_SHOWWINDOW:
    case WM_ACTIVATEAPP:
    case WM_CANCELMODE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      return true;
    default:
      return false;
  }
}

// Fails through InvalidWindow for an unknown window or a dead queue. The key state travels with
// the message.
bool PostLocal(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, const std::optional<KeyboardState>& keys) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w || !w->queue->alive) return InvalidWindow(false);
  w->queue->posted.push_back(PostedMessage{MakeMsg(hwnd, msg, wparam, lparam), keys});
  w->queue->Notify();
  return true;
}

// Copies what lParam points to into the message, so the receiver reads the copy. For WM_COPYDATA
// that is the structure plus cbData bytes, for WM_SETTEXT the string with its terminator, and for
// WM_GETTEXT a zeroed buffer of wParam bytes for the reply.
std::shared_ptr<SentMessage> MakeSentMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->msg = msg;
  sent->wparam = wparam;
  sent->lparam = lparam;
  if (msg == WM_COPYDATA && lparam) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    sent->copy_data = *cds;
    if (cds->lpData && cds->cbData > 0) {
      const char* bytes = static_cast<const char*>(cds->lpData);
      sent->payload.assign(bytes, bytes + cds->cbData);
    } else {
      // A null data pointer or a zero size is recorded as no data.
      sent->copy_data.cbData = 0;
    }
    sent->uses_payload = true;
  } else if (msg == WM_SETTEXT && lparam) {
    const char* text = reinterpret_cast<const char*>(lparam);
    sent->payload.assign(text, text + std::strlen(text) + 1);
    sent->uses_payload = true;
  } else if (msg == WM_GETTEXT && lparam) {
    sent->text_out.assign(wparam, '\0');
    sent->wants_text = true;
  }
  return sent;
}

// Copies up to `size` bytes and always puts a terminator in the last byte of the caller's buffer,
// so size 5 gives four characters and '\0'.
void CopyTextBack(const SentMessage& sent, WPARAM size, LPARAM buffer) {
  if (!sent.wants_text || !buffer || size == 0) return;
  std::memcpy(reinterpret_cast<char*>(buffer), sent.text_out.data(),
              std::min<std::size_t>(size, sent.text_out.size()));
  reinterpret_cast<char*>(buffer)[size - 1] = '\0';
}

// A window on another thread gets the message on that thread's queue, and a waiting sender is
// recorded there. A window on the caller's own thread runs its procedure directly, outside the
// lock.
bool SendLocal(const std::shared_ptr<SentMessage>& sent, bool wait, UINT flags, std::uint64_t deadline) {
  std::shared_ptr<ThreadQueue> me = CurrentQueue();
  WNDPROC proc = nullptr;
  bool other_thread = false;
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(sent->hwnd);
    if (!w || !w->queue->alive) return InvalidWindow(false);
    other_thread = w->queue != me;
    if (other_thread) {
      if (wait) sent->sender = me;
      w->queue->sent.push_back(sent);
      w->queue->Notify();
    } else {
      proc = w->proc;
    }
  }
  // Without waiting, the call succeeds once the message is queued and produces no result.
  if (other_thread) return wait ? AwaitSent(me, sent, flags, deadline) : true;
  // The caller's own window: the procedure runs now, with the caller's pointers.
  sent->result = CallWindowProcA(proc, sent->hwnd, sent->msg, sent->wparam, sent->lparam);
  // The procedure wrote straight into the caller's buffer, so CopyTextBack must not copy over it.
  sent->wants_text = false;
  sent->done = true;
  sent->delivered = true;
  return true;
}

bool AwaitSent(const std::shared_ptr<ThreadQueue>& me, const std::shared_ptr<SentMessage>& sent, UINT flags,
               std::uint64_t deadline) {
  // Unless SMTO_BLOCK is given, messages sent to this thread are handled while it waits, so two
  // threads sending to each other both get answered.
  const bool block = (flags & SMTO_BLOCK) != 0;
  kt::clock::Clock& clock = kt::clock::Get();
  UiUniqueLock lock(UiLock());
  while (!sent->done) {
    if (!block && !me->sent.empty()) {
      lock.unlock();
      HandleOneSentMessage(*me);
      lock.lock();
      continue;
    }
    bool woke = clock.WaitUntil(lock, me->changed, deadline,
                                [&] { return sent->done || (!block && !me->sent.empty()); });
    // On timeout the message is marked abandoned and no longer points to this thread, and the last
    // error is set to ERROR_TIMEOUT.
    if (!woke) {
      sent->abandoned = true;
      sent->sender.reset();
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
  }
  // A message that is done but was never delivered is reported as an invalid window.
  if (!sent->delivered) return InvalidWindow(false);
  return true;
}

}  // namespace kt::ui::detail

using namespace kt::ui::detail;

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // A null window posts to the current thread as a thread message.
  if (hwnd == nullptr) return PostThreadMessageA(GetCurrentThreadId(), msg, wparam, lparam);
  // A key goes with the keys down as it is posted (see keyboard_state.h).
  std::optional<KeyboardState> keys;
  if (IsKeyboardMessage(msg)) keys = KeyboardNow();
  // A broadcast posts to every local top-level window, ignores failures, returns TRUE, and never
  // crosses to another process.
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets;
    {
      UiGuard g(UiLock());
      targets = TopLevelWindows();
    }
    for (HWND h : targets) PostLocal(h, msg, wparam, lparam, keys);
    return TRUE;
  }
  bool foreign;
  {
    UiGuard g(UiLock());
    foreign = IsForeign(hwnd);
  }
  if (foreign) return CrossProcessLink::Get().Post(hwnd, msg, wparam, lparam) ? TRUE : FALSE;
  return PostLocal(hwnd, msg, wparam, lparam, keys) ? TRUE : FALSE;
}

// An unknown thread gives ERROR_INVALID_PARAMETER. Thread messages carry no key state.
BOOL PostThreadMessageA(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<ThreadQueue> queue =
      thread_id == GetCurrentThreadId() ? CurrentQueue() : std::shared_ptr<ThreadQueue>();
  UiGuard g(UiLock());
  if (!queue) queue = QueueOfThread(thread_id);
  if (!queue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  queue->posted.push_back(PostedMessage{MakeMsg(nullptr, msg, wparam, lparam), std::nullopt});
  queue->Notify();
  return TRUE;
}

// Sets the quit flag and code rather than posting a message. QueueStatus counts the flag as
// QS_POSTMESSAGE.
void PostQuitMessage(int exit_code) {
  auto queue = CurrentQueue();
  UiGuard g(UiLock());
  queue->quit = true;
  queue->quit_code = exit_code;
  queue->Notify();
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // A broadcast sends to each top-level window in turn with no timeout, and returns 0 whatever
  // they answer.
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets;
    {
      UiGuard g(UiLock());
      targets = TopLevelWindows();
    }
    for (HWND h : targets) SendAny(h, msg, wparam, lparam, 0, INFINITE, &result);
    return 0;
  }
  SendAny(hwnd, msg, wparam, lparam, 0, INFINITE, &result);
  return result;
}

// Returns 1 on success and 0 on failure or timeout; *result is 0 on failure.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                            DWORD_PTR* result) {
  LRESULT r = 0;
  bool ok = SendAny(hwnd, msg, wparam, lparam, flags, timeout_ms, &r);
  if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
  return ok ? 1 : 0;
}

// On the window's own thread this is a plain SendMessageA. For another thread the message is
// queued and the call returns without waiting for a result. Unknown windows give FALSE.
BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  bool same_thread;
  {
    UiGuard g(UiLock());
    auto w = LiveWindow(hwnd);
    if (!w) return FALSE;
    same_thread = w->thread_id == GetCurrentThreadId();
  }
  if (same_thread) {
    SendMessageA(hwnd, msg, wparam, lparam);
    return TRUE;
  }
  return SendLocal(MakeSentMessage(hwnd, msg, wparam, lparam), false, 0, kt::clock::kForever) ? TRUE : FALSE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item returns 0 without sending anything.
  return item ? SendMessageA(item, msg, wparam, lparam) : 0;
}

BOOL InSendMessage() { return InSentMessage() ? TRUE : FALSE; }

BOOL ReplyMessage(LRESULT) { return FALSE; }

// Returns -1 for a null msg or for a filter window not on this thread's queue, 0 for WM_QUIT, and
// 1 for anything else. Each turn of the loop handles sent messages, then tries to take a matching
// message under the lock, then waits.
BOOL GetMessageA(LPMSG msg, HWND filter, UINT first, UINT last) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto queue = CurrentQueue();
  MessageFilter f{filter, first, last};
  // HWND_THREAD_MESSAGES passes as a filter without a window check.
  if (filter && filter != HWND_THREAD_MESSAGES) {
    UiGuard g(UiLock());
    auto w = FindWindowObject(filter);
    if (!w || w->queue != queue) return InvalidWindow(-1);
  }
  {
    // The loop asks for the next message: the last one's keys are done with,
    // also for the messages sent to this thread meanwhile.
    UiGuard g(UiLock());
    queue->message_keys.reset();
  }
  // The last message is handled whole (a paint taken is drawn before the
  // display looks at it again): the toolkit may have its turn.
  ActiveMessageWait().Breathe();
  for (;;) {
    HandleSentMessages(*queue);
    {
      UiGuard g(UiLock());
      if (TakeMessage(*queue, f, true, kt::clock::Get().Ticks(), msg)) break;
    }
    WaitForMessage(queue, f);
  }
  return msg->message == WM_QUIT ? 0 : 1;
}

// Never waits; PM_REMOVE decides whether the message is taken off the queue.
BOOL PeekMessageA(LPMSG msg, HWND filter, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  auto queue = CurrentQueue();
  HandleSentMessages(*queue);
  UiGuard g(UiLock());
  return TakeMessage(*queue, MessageFilter{filter, first, last}, (remove & PM_REMOVE) != 0,
                     kt::clock::Get().Ticks(), msg)
             ? TRUE
             : FALSE;
}

// Returns after the wait without taking anything from the queue.
BOOL WaitMessage() {
  auto queue = CurrentQueue();
  HandleSentMessages(*queue);
  WaitForMessage(queue, MessageFilter{});
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A WM_TIMER that carries a callback in lParam calls it directly, with no window check, and
  // returns 0.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  WNDPROC proc = nullptr;
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(msg->hwnd);
    // Only the thread that owns the window may dispatch to it.
    if (!w || w->thread_id != GetCurrentThreadId()) return InvalidWindow(0);
    // A timer that was killed after its message was queued is dropped here.
    if (msg->message == WM_TIMER && !w->queue->timers.Exists(msg->hwnd, msg->wParam)) return 0;
    proc = w->proc;
  }
  return CallWindowProcA(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Only WM_KEYDOWN gives a character. Letters are lower case unless Ctrl was down, and Shift is not
// consulted, so Shift+A still gives 'a'. Digits, space, Return, Escape, Backspace and Tab give
// their own key codes; every other key gives none.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  const UINT vk = static_cast<UINT>(msg->wParam);
  char c = 0;
  if (vk >= 'A' && vk <= 'Z') {
    // With Ctrl (held when the key was pressed) a letter is its control
    // character (Ctrl+A 0x01 ...), which an edit does not type.
    c = GetKeyState(VK_CONTROL) < 0 ? static_cast<char>(vk - 'A' + 1) : static_cast<char>(vk - 'A' + 'a');
  } else if (vk >= '0' && vk <= '9') {
    c = static_cast<char>(vk);
  } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB) {
    c = static_cast<char>(vk);
  }
  if (c == 0) return FALSE;
  UiGuard g(UiLock());
  auto w = FindWindowObject(msg->hwnd);
  if (!w) return FALSE;
  // The character comes next, before anything posted after the key, with
  // the key's keys.
  w->queue->posted.push_front(PostedMessage{
      MakeMsg(msg->hwnd, WM_CHAR, static_cast<unsigned char>(c), msg->lParam), w->queue->message_keys});
  w->queue->Notify();
  return TRUE;
}

DWORD GetMessageTime() {
  auto queue = CurrentQueue();
  UiGuard g(UiLock());
  return queue->last_message_time;
}

namespace {

// The QS_ flags of what the queue holds (lock held); timers due at `now`.
DWORD QueueStatus(const ThreadQueue& queue, std::uint64_t now) {
  DWORD status = 0;
  if (!queue.posted.empty() || queue.quit) status |= QS_POSTMESSAGE;
  if (!queue.sent.empty()) status |= QS_SENDMESSAGE;
  // A due timer of any window counts.
  if (queue.timers.NextDue([](HWND) { return true; }) <= now) status |= QS_TIMER;
  if (HasWaitingMessage(queue, MessageFilter{nullptr, WM_PAINT, WM_PAINT})) status |= QS_PAINT;
  return status;
}

}  // namespace

DWORD GetQueueStatus(UINT flags) {
  auto queue = CurrentQueue();
  UiGuard g(UiLock());
  // Only the bits asked for in `flags` are returned.
  return QueueStatus(*queue, kt::clock::Get().Ticks()) & flags;
}

// Only a wait on zero handles is supported; any other count fails with ERROR_NOT_SUPPORTED.
// Returns WAIT_OBJECT_0 once the queue holds anything in wake_mask, or WAIT_TIMEOUT at the
// deadline.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD timeout_ms, DWORD wake_mask) {
  if (count != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  auto queue = CurrentQueue();
  kt::clock::Clock& clock = kt::clock::Get();
  UiUniqueLock lock(UiLock());
  const std::uint64_t deadline = kt::clock::DeadlineAfter(timeout_ms);
  for (;;) {
    const std::uint64_t now = clock.Ticks();
    if (QueueStatus(*queue, now) & wake_mask) return WAIT_OBJECT_0;
    if (now >= deadline) return WAIT_TIMEOUT;
    // Woken by arrivals; the next timer (when asked for) ends the wait too.
    const std::uint64_t until =
        (wake_mask & QS_TIMER) ? std::min(deadline, NextTimerDue(*queue, MessageFilter{})) : deadline;
    const std::uint64_t timers = queue->timers.version();
    // The wake test leaves timers out and watches the timer version instead, so a timer set or
    // killed during the wait makes the loop work out the wake time again.
    clock.WaitUntil(lock, queue->changed, until, [&] {
      return (QueueStatus(*queue, 0) & wake_mask & ~static_cast<DWORD>(QS_TIMER)) != 0 ||
             queue->timers.version() != timers;
    });
  }
}

// A window's timer goes on that window's queue and a windowless one on the caller's queue. Notify
// wakes a waiting thread so it takes the new timer into account.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> queue = hwnd ? nullptr : CurrentQueue();
  UiGuard g(UiLock());
  if (hwnd) {
    auto w = FindWindowObject(hwnd);
    if (!w || w->destroying) return InvalidWindow(0);
    queue = w->queue;
  }
  UINT_PTR result = queue->timers.Set(hwnd, id, elapse_ms, proc, kt::clock::Get().Ticks());
  queue->Notify();
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> queue = hwnd ? nullptr : CurrentQueue();
  UiGuard g(UiLock());
  if (hwnd) {
    // An unknown window gives FALSE.
    auto w = LiveWindow(hwnd);
    if (!w) return FALSE;
    queue = w->queue;
  }
  return queue->timers.Kill(hwnd, id) ? TRUE : FALSE;
}
