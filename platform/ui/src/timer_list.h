// The timers of one thread queue, on the installed clock's ticks.
//
// A timer is due `period` ms after it was set, and again `period` ms after
// each WM_TIMER was taken; however late it is taken, one WM_TIMER covers it
// (timers never queue up). Among due timers the earliest due comes first,
// ties in the order the timers were set.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "win32/messages.h"

namespace kt::ui::detail {

// The shortest period a timer runs with, as the system's.
inline constexpr UINT kMinTimerPeriod = 10;

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  std::uint64_t due = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t order = 0;
};

class TimerList {
 public:
  // Starts or restarts the timer (hwnd, id); without a window and with an id
  // that names no timer, a fresh id is made. Returns the timer's id.
  UINT_PTR Set(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc, std::uint64_t now);
  bool Kill(HWND hwnd, UINT_PTR id);
  void KillWindow(HWND hwnd);
  void Clear() {
    timers_.clear();
    ++version_;
  }

  // The earliest due tick among timers `accept` takes (kForever: none).
  std::uint64_t NextDue(const std::function<bool(HWND)>& accept) const;

  // The due timer to deliver at `now`, if any; with `remove` it is taken
  // (due again `period` after now).
  std::optional<Timer> TakeDue(std::uint64_t now, const std::function<bool(HWND)>& accept, bool remove);

  bool Exists(HWND hwnd, UINT_PTR id) const;

  // Changes whenever a timer is set or killed (a waiting thread then looks
  // at its deadline again).
  std::uint64_t version() const { return version_; }

 private:
  std::uint64_t version_ = 0;
  std::vector<Timer> timers_;
  std::uint64_t next_order_ = 1;
  UINT_PTR next_thread_timer_ = 1;
};

}  // namespace kt::ui::detail
