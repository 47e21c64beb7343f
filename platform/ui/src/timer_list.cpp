/*
 * Keeps one thread's timers in a vector searched by window and id. Set, and each removal, bumps
 * version_, which WaitForMessage watches to learn its deadline may have moved.
 */
#include "timer_list.h"

#include <algorithm>

#include "win32/clock.h"

namespace kt::ui::detail {

UINT_PTR TimerList::Set(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc, std::uint64_t now) {
  // Periods below kMinTimerPeriod are raised, so 5 ms runs as 10 ms.
  period = std::max(period, kMinTimerPeriod);
  ++version_;
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // A new thread timer with id 0 takes the next free counter value. With timer 1 existing and the
  // counter at 1, it tries 1, then takes 2.
  if (it == timers_.end() && hwnd == nullptr) {
    while (id == 0 || Exists(nullptr, id)) id = next_thread_timer_++;
  }
  Timer timer{hwnd, id, period, now + period, proc, next_order_++};
  // Restarting keeps the slot but sets a new due tick and a new order, so the timer now loses ties
  // to timers set before it.
  if (it != timers_.end()) {
    *it = timer;
  } else {
    timers_.push_back(timer);
  }
  return id;
}

bool TimerList::Kill(HWND hwnd, UINT_PTR id) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  ++version_;
  return true;
}

void TimerList::KillWindow(HWND hwnd) {
  if (std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; }) > 0) ++version_;
}

bool TimerList::Exists(HWND hwnd, UINT_PTR id) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

std::uint64_t TimerList::NextDue(const std::function<bool(HWND)>& accept) const {
  std::uint64_t next = kt::clock::kForever;
  for (const Timer& t : timers_) {
    if (accept(t.hwnd)) next = std::min(next, t.due);
  }
  return next;
}

std::optional<Timer> TimerList::TakeDue(std::uint64_t now, const std::function<bool(HWND)>& accept,
                                        bool remove) {
  Timer* best = nullptr;
  for (Timer& t : timers_) {
    if (t.due > now || !accept(t.hwnd)) continue;
    if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
  }
  if (!best) return std::nullopt;
  Timer taken = *best;
  // Rescheduled from now, not from the old due tick, so missed periods collapse: a timer due at
  // 100 with period 10 and taken at 135 is next due at 145.
  if (remove) best->due = now + best->period;
  return taken;
}

}  // namespace kt::ui::detail
