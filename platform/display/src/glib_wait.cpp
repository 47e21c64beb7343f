#include "glib_wait.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "win32/clock.h"
#include "win32/messages.h"
#include "win32/thread.h"

namespace kt::display {
namespace {

// How often a blocking toolkit call looks at our queue's timers.
constexpr guint kBlockingTickMs = 10;
// How long a stream of messages may keep the toolkit (the person's input,
// the screen's updates) waiting, and how many of its events one turn takes.
constexpr auto kBreathEvery = std::chrono::milliseconds(20);
constexpr int kBreathEvents = 64;
// In the middle of the program's work a turn comes only after the work has
// had this many times as long as the last turn took: catching up with a
// window of thousands of rows must not take the work's time.
constexpr int kWorkPerTurn = 4;

gboolean EventFdReady(gint /*fd*/, GIOCondition /*condition*/, gpointer self) {
  static_cast<GlibWait*>(self)->OnWake();
  return G_SOURCE_CONTINUE;
}

gboolean BlockingTick(gpointer self) {
  static_cast<GlibWait*>(self)->OnWake();
  return G_SOURCE_CONTINUE;
}

gboolean WakeOnly(gpointer fired) {
  *static_cast<bool*>(fired) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

GlibWait::GlibWait(DWORD ui_thread, std::function<void()> before_block, std::function<void()> after_pump)
    : ui_thread_(ui_thread), before_block_(std::move(before_block)), after_pump_(std::move(after_pump)) {
  event_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (event_fd_ < 0) throw std::runtime_error("eventfd failed");
  GSource* source = g_unix_fd_source_new(event_fd_, G_IO_IN);
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&EventFdReady)),
                        this, nullptr);
  // A toolkit loop nested inside one of our dispatches still wakes for us.
  g_source_set_can_recurse(source, TRUE);
  fd_source_ = g_source_attach(source, nullptr);
  g_source_unref(source);
}

GlibWait::~GlibWait() {
  if (fd_source_) g_source_remove(fd_source_);
  if (event_fd_ >= 0) close(event_fd_);
}

void GlibWait::Notify(DWORD thread_id) {
  if (thread_id != ui_thread_) return;
  const std::uint64_t one = 1;
  // EAGAIN: the counter is saturated, which wakes the loop as well.
  if (write(event_fd_, &one, sizeof one) < 0 && errno != EAGAIN) std::perror("tessaroval display: eventfd");
}

void GlibWait::OnWake() {
  std::uint64_t count = 0;
  while (read(event_fd_, &count, sizeof count) > 0) {
  }
  if (blocking_.load(std::memory_order_acquire) == 0) return;
  if (after_pump_) after_pump_();
  DispatchQueue();
  if (before_block_ && !in_before_block_) {
    in_before_block_ = true;
    before_block_();
    in_before_block_ = false;
  }
}

void GlibWait::DispatchQueue() {
  // For one turn at most: what is left waits for the next tick, so that a
  // queue that is never empty does not keep the toolkit's own loop (an open
  // pop-up menu's) from its input.
  const auto until = std::chrono::steady_clock::now() + kBreathEvery;
  MSG msg{};
  while (std::chrono::steady_clock::now() < until && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for our own loop once the blocking call returns.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void GlibWait::Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                    std::uint64_t deadline, const std::function<bool()>& ready,
                    std::chrono::milliseconds poll) {
  if (GetCurrentThreadId() != ui_thread_) {
    kt::ui::HeadlessMessageWait().Wait(lock, changed, deadline, ready, poll);
    return;
  }
  const auto poll_until = std::chrono::steady_clock::now() + poll;
  bool first = true;
  while (!ready()) {
    const std::uint64_t now = kt::clock::Get().Ticks();
    if (deadline != kt::clock::kForever && now >= deadline) return;
    std::int64_t timeout = -1;
    if (deadline != kt::clock::kForever) timeout = static_cast<std::int64_t>(deadline - now);
    if (poll.count() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          poll_until - std::chrono::steady_clock::now());
      if (!first && left.count() <= 0) return;
      timeout = timeout < 0 ? std::max<std::int64_t>(left.count(), 0)
                            : std::min<std::int64_t>(timeout, std::max<std::int64_t>(left.count(), 0));
    }
    first = false;
    lock.unlock();
    if (before_block_ && !in_before_block_) {
      in_before_block_ = true;
      before_block_();
      in_before_block_ = false;
    }
    bool fired = false;
    guint timer = 0;
    if (timeout >= 0)
      timer = g_timeout_add(static_cast<guint>(std::min<std::int64_t>(timeout, G_MAXINT)), WakeOnly, &fired);
    g_main_context_iteration(nullptr, TRUE);
    last_pump_ = std::chrono::steady_clock::now();
    if (timer && !fired) g_source_remove(timer);
    if (after_pump_) after_pump_();
    lock.lock();
  }
}

void GlibWait::Breathe() { Turn(true); }

void GlibWait::Refresh() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_turn_end_ < kWorkPerTurn * last_turn_cost_) return;
  Turn(false);
}

void GlibWait::Turn(bool deliver_input) {
  // Inside a blocking toolkit call the toolkit runs already; inside the
  // mirror's catching up or a turn of our own, not again.
  if (GetCurrentThreadId() != ui_thread_ || blocking_.load(std::memory_order_acquire) != 0 ||
      in_before_block_ || in_breath_) {
    return;
  }
  // Not before the thread first waits: the windows it makes at the start are
  // shown whole, as the first wait shows them.
  const auto now = std::chrono::steady_clock::now();
  if (last_pump_ == std::chrono::steady_clock::time_point{} || now - last_pump_ < kBreathEvery) return;
  last_pump_ = now;
  in_breath_ = true;
  if (before_block_) {
    in_before_block_ = true;
    before_block_();
    in_before_block_ = false;
  }
  for (int i = 0; i < kBreathEvents && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  in_breath_ = false;
  last_turn_end_ = std::chrono::steady_clock::now();
  last_turn_cost_ = last_turn_end_ - now;
  // Input taken meanwhile is delivered at a loop's turn (a loop it opens
  // breathes too); in the middle of the program's work it waits for the loop.
  if (deliver_input && after_pump_) after_pump_();
}

GlibWait::Blocking::Blocking(GlibWait& wait) : wait_(wait) {
  wait_.blocking_.fetch_add(1, std::memory_order_acq_rel);
  timeout_source_ = g_timeout_add(kBlockingTickMs, BlockingTick, &wait_);
}

GlibWait::Blocking::~Blocking() {
  g_source_remove(timeout_source_);
  wait_.blocking_.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace kt::display
