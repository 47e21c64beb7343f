/*
 * Keeps one message queue per UI thread: CurrentQueue makes it on first use and lists it by thread
 * id, and a thread-local holder ends it when the thread exits. Messages other threads send wait in
 * `sent` until HandleOneSentMessage runs them with UiLock released and CompleteSent answers the
 * sender. TakeMessage chooses posted messages, then WM_QUIT, then a generated WM_PAINT, then a due
 * timer. HasWaitingMessage and NextTimerDue answer without taking, and WaitForMessage sleeps until
 * something can be taken.
 */
#include "thread_queue.h"

#include <algorithm>
#include <map>

#include "message_wait_impl.h"
#include "ui_lock.h"
#include "win32/clock.h"
#include "win32/thread.h"
#include "window_internal.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

// Live queues by thread id (lock held).
std::map<DWORD, std::weak_ptr<ThreadQueue>>& Queues() {
  // Never destroyed, and it holds weak pointers, so only each thread's t_queue keeps its queue
  // alive.
  static auto* queues = new std::map<DWORD, std::weak_ptr<ThreadQueue>>;
  return *queues;
}

// Counts nested sent-message calls on this thread. InSentMessage is true while it is above 0.
thread_local int t_in_send = 0;

// Ends the thread's queue when the thread ends: its windows go without
// messages (their procedures may belong to objects already gone), and every
// send still waiting for it is answered with 0.
class QueueHolder {
 public:
  std::shared_ptr<ThreadQueue> queue;

  // Marks the queue dead first, so QueueOfThread stops handing it out. The waiting sends are
  // swapped out and answered only after the guard ends, because CompleteSent takes UiLock itself
  // and may run a callback.
  ~QueueHolder() {
    if (!queue) return;
    std::deque<std::shared_ptr<SentMessage>> pending;
    std::vector<std::shared_ptr<WindowObject>> gone;  // released after the lock
    {
      UiGuard g(UiLock());
      queue->alive = false;
      pending.swap(queue->sent);
      WindowTable& table = WindowTable::Get();
      for (HWND h : queue->windows) {
        auto w = table.Find(h);
        if (!w) continue;
        // Each window leaves its parent's child list, its class count and the foreground slot
        // before it leaves the table.
        if (auto parent = w->IsChild() ? table.Find(w->parent) : nullptr) std::erase(parent->children, h);
        if (w->window_class) --w->window_class->windows;
        if (table.foreground == h) table.foreground = nullptr;
        table.Remove(h);
        gone.push_back(std::move(w));
      }
      queue->windows.clear();
      queue->posted.clear();
      queue->timers.Clear();
      Queues().erase(queue->thread_id);
    }
    for (auto& s : pending) CompleteSent(s, 0, false);
  }
};

thread_local QueueHolder t_queue;

// A null filter takes every target, thread messages included. HWND_THREAD_MESSAGES takes only
// messages with no window. A window filter takes non-null targets that IsWithin accepts for it.
bool AcceptsWindow(const MessageFilter& filter, HWND target) {
  if (filter.hwnd == nullptr) return true;
  if (filter.hwnd == HWND_THREAD_MESSAGES) return target == nullptr;
  return target != nullptr && IsWithin(filter.hwnd, target);
}

// The first invalid visible window of the queue that the filter takes.
std::shared_ptr<WindowObject> FindPaint(const ThreadQueue& queue, const MessageFilter& filter) {
  // No WM_PAINT for a thread-message filter. `windows` is a std::set ordered by handle value, so
  // the first match is the qualifying window with the lowest handle.
  if (!filter.MatchesNumber(WM_PAINT) || filter.hwnd == HWND_THREAD_MESSAGES) return nullptr;
  WindowTable& table = WindowTable::Get();
  for (HWND h : queue.windows) {
    auto w = table.Find(h);
    if (w && w->invalid && !w->destroying && IsVisibleChain(*w) && AcceptsWindow(filter, h)) return w;
  }
  return nullptr;
}

}  // namespace

bool MessageFilter::Matches(HWND target, UINT msg) const {
  return MatchesNumber(msg) && AcceptsWindow(*this, target);
}

void ThreadQueue::Notify() {
  changed.notify_all();
  ActiveMessageWait().Notify(thread_id);
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    UiGuard g(UiLock());
    Queues()[queue->thread_id] = queue;
    t_queue.queue = std::move(queue);
  }
  return t_queue.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD thread_id) {
  auto it = Queues().find(thread_id);
  if (it == Queues().end()) return nullptr;
  auto queue = it->second.lock();
  return queue && queue->alive ? queue : nullptr;
}

bool InSentMessage() { return t_in_send > 0; }

bool HandleOneSentMessage(ThreadQueue& queue) {
  std::shared_ptr<SentMessage> sent;
  WNDPROC proc = nullptr;
  bool alive = false;
  {
    UiGuard g(UiLock());
    if (queue.sent.empty()) return false;
    sent = std::move(queue.sent.front());
    queue.sent.pop_front();
    auto w = FindWindowObject(sent->hwnd);
    // Runs the message only if its window still exists, still belongs to this queue and is not
    // being destroyed. Otherwise the message is answered with 0 and delivered false.
    if (w && w->queue.get() == &queue && !w->destroying) {
      alive = true;
      proc = w->proc;
    }
  }
  LRESULT result = 0;
  if (alive) {
    LPARAM lparam = sent->lparam;
    // A send with copied data gets an lParam into the receiver's private copy. For WM_COPYDATA
    // that is copy_data, whose lpData is the payload, or null when the payload is empty. A
    // wants_text send points at text_out, which the sender reads back.
    if (sent->uses_payload && sent->msg == WM_COPYDATA) {
      sent->copy_data.lpData = sent->payload.empty() ? nullptr : sent->payload.data();
      lparam = reinterpret_cast<LPARAM>(&sent->copy_data);
    } else if (sent->uses_payload) {
      lparam = reinterpret_cast<LPARAM>(sent->payload.data());
    } else if (sent->wants_text) {
      lparam = reinterpret_cast<LPARAM>(sent->text_out.data());
    }
    ++t_in_send;
    result = CallWindowProcA(proc, sent->hwnd, sent->msg, sent->wparam, lparam);
    --t_in_send;
  }
  CompleteSent(sent, result, alive);
  return true;
}

void HandleSentMessages(ThreadQueue& queue) {
  while (HandleOneSentMessage(queue)) {
  }
}

void CompleteSent(const std::shared_ptr<SentMessage>& sent, LRESULT result, bool delivered) {
  std::function<void(const SentMessage&)> on_done;
  {
    UiGuard g(UiLock());
    // Only the first completion counts; a second call returns at once without changing the result.
    if (sent->done) return;
    sent->done = true;
    sent->result = result;
    sent->delivered = delivered;
    if (sent->sender) sent->sender->Notify();
    // The callback is moved out and run after the guard ends, so it runs without UiLock held.
    on_done = std::move(sent->on_done);
  }
  if (on_done) on_done(*sent);
}

bool TakeMessage(ThreadQueue& queue, const MessageFilter& filter, bool remove, std::uint64_t now, MSG* out) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!filter.Matches(it->msg.hwnd, it->msg.message)) continue;
    *out = it->msg;
    // Peeking leaves the message queued and message_keys unchanged, though last_message_time is
    // still updated.
    if (remove) {
      queue.message_keys = it->keys;
      queue.posted.erase(it);
    }
    queue.last_message_time = out->time;
    return true;
  }
  // Quit, paint and timer messages carry no keys, so removing one clears message_keys.
  const auto taken = [&] {
    if (remove) queue.message_keys.reset();
    return true;
  };
  // WM_QUIT reaches only filters for any window or for thread messages, and only once, since
  // removing it clears `quit`.
  if (queue.quit && filter.MatchesNumber(WM_QUIT) &&
      (filter.hwnd == nullptr || filter.hwnd == HWND_THREAD_MESSAGES)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, static_cast<DWORD>(now), {}};
    if (remove) queue.quit = false;
    return taken();
  }
  if (auto w = FindPaint(queue, filter)) {
    *out = MSG{w->hwnd, WM_PAINT, 0, 0, static_cast<DWORD>(now), {}};
    if (remove) {
      // Validated as it is taken, so that a handler that paints nothing does
      // not get it again and again.
      w->invalid = false;
      ++w->paints;
    }
    return taken();
  }
  if (filter.MatchesNumber(WM_TIMER) && filter.hwnd != HWND_THREAD_MESSAGES) {
    auto timer = queue.timers.TakeDue(
        now, [&](HWND h) { return AcceptsWindow(filter, h); }, remove);
    // lParam carries the timer's procedure. With remove, TakeDue has already moved its next due
    // tick.
    if (timer) {
      *out = MSG{
          timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->proc), static_cast<DWORD>(now),
          {}};
      return taken();
    }
  }
  // Nothing to take: the message taken last is done with, and so are its keys.
  if (remove) queue.message_keys.reset();
  return false;
}

std::uint64_t NextTimerDue(const ThreadQueue& queue, const MessageFilter& filter) {
  if (!filter.MatchesNumber(WM_TIMER) || filter.hwnd == HWND_THREAD_MESSAGES) return kt::clock::kForever;
  return queue.timers.NextDue([&](HWND h) { return AcceptsWindow(filter, h); });
}

bool HasWaitingMessage(const ThreadQueue& queue, const MessageFilter& filter) {
  if (std::any_of(queue.posted.begin(), queue.posted.end(),
                  [&](const PostedMessage& m) { return filter.Matches(m.msg.hwnd, m.msg.message); })) {
    return true;
  }
  if (queue.quit && filter.MatchesNumber(WM_QUIT)) return true;
  return FindPaint(queue, filter) != nullptr;
}

void WaitForMessage(const std::shared_ptr<ThreadQueue>& queue, const MessageFilter& filter,
                    const std::function<bool()>& extra_ready, std::chrono::milliseconds poll) {
  UiUniqueLock lock(UiLock());
  // The deadline is read once. The timers version is noted so that setting or killing a timer ends
  // the wait and the caller can compute a new deadline.
  const std::uint64_t deadline = NextTimerDue(*queue, filter);
  const std::uint64_t timers_at_start = queue->timers.version();
  auto ready = [&] {
    return !queue->sent.empty() || HasWaitingMessage(*queue, filter) ||
           queue->timers.version() != timers_at_start || (extra_ready && extra_ready());
  };
  if (ready()) return;
  ActiveMessageWait().Wait(lock, queue->changed, deadline, ready, poll);
}

}  // namespace kt::ui::detail
