/*
 * Supplies the process-wide time source. Get() answers the Clock installed by SetClock, or else a
 * RealClock built on system_clock and steady_clock. GetTickCount, Sleep, GetLocalTime, Time and
 * DeadlineAfter all go through Get(), so installing one clock redirects all of them at once.
 */
#include "win32/clock.h"

#include <atomic>
#include <thread>

namespace kt::clock {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class RealClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }

  // Milliseconds on steady_clock, which never runs backwards when the wall clock is set.
  std::uint64_t Ticks() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  void Pause(std::uint64_t ms) override {
    // INFINITE never returns: the thread sleeps a day at a time for ever.
    if (ms == INFINITE) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(milliseconds(ms));
  }

  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, std::uint64_t deadline,
                 const std::function<bool()>& done, milliseconds poll) override {
    // Deadlines beyond a century are as good as never.
    constexpr std::uint64_t kFar = std::uint64_t{100} * 365 * 24 * 3600 * 1000;
    const bool forever = deadline >= kFar;
    bool ok;
    // done() is checked before each sleep, so a condition that already holds returns at once. The
    // deadline is in Ticks() milliseconds: with Ticks() at 4990 and deadline 5000, the thread
    // sleeps at most until steady time 5000 ms, or less if poll is shorter.
    while (!(ok = done()) && (forever || Ticks() < deadline)) {
      if (forever && poll.count() == 0) {
        // Waiting for ever with no poll: only a notify or a spurious wake brings the thread back
        // to recheck done().
        cv.wait(lock);
        continue;
      }
      auto wake = forever ? steady_clock::now() + poll
                          : steady_clock::time_point(milliseconds(static_cast<std::int64_t>(deadline)));
      if (poll.count() > 0) wake = std::min(wake, steady_clock::now() + poll);
      cv.wait_until(lock, wake);
    }
    return ok;
  }
};

Clock& Real() {
  // Never destroyed: threads may still read the time while the program exits.
  static RealClock* real = new RealClock;
  return *real;
}

std::atomic<Clock*> g_installed{nullptr};

}  // namespace

Clock& Get() {
  Clock* c = g_installed.load(std::memory_order_acquire);
  return c ? *c : Real();
}

Clock* SetClock(Clock* clock) {
  // Answers the clock that was installed before, so a caller can put it back; passing nullptr
  // restores the real clock.
  Clock* previous = g_installed.exchange(clock, std::memory_order_acq_rel);
  return previous;
}

std::uint64_t DeadlineAfter(DWORD timeout_ms) {
  // For example, a 250 ms timeout at Ticks() 1000 gives a deadline of 1250.
  if (timeout_ms == INFINITE) return kForever;
  return Get().Ticks() + timeout_ms;
}

std::time_t Time(std::time_t* out) {
  std::time_t t = std::chrono::system_clock::to_time_t(Get().Now());
  if (out) *out = t;
  return t;
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace kt::clock

DWORD GetTickCount() { return static_cast<DWORD>(kt::clock::Get().Ticks()); }

void Sleep(DWORD ms) { kt::clock::Get().Pause(ms); }

void GetLocalTime(LPSYSTEMTIME st) {
  if (!st) return;
  auto now = kt::clock::Get().Now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The millisecond part of the time. The remainder is negative for times before the epoch, so
  // 1000 is added back.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  std::tm tm = kt::clock::LocalTime(t);
  st->wYear = static_cast<WORD>(tm.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st->wDay = static_cast<WORD>(tm.tm_mday);
  st->wHour = static_cast<WORD>(tm.tm_hour);
  st->wMinute = static_cast<WORD>(tm.tm_min);
  st->wSecond = static_cast<WORD>(tm.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ms);
}
