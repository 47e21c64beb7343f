// One source of time and one pause for the whole program, so that tests can
// replace both and never sleep.
//
// Everything that reads the time or waits goes through the installed Clock:
// Time() instead of time(), LocalTime() instead of localtime(), GetTickCount(),
// Sleep(), the timeouts of WaitForSingleObject/WaitForMultipleObjects, and the
// timers built on WaitUntil(). A program that installs nothing runs on the real
// clock.
//
//   std::time_t now = kt::clock::Time();
//   Sleep(10000);                                    // Clock::Pause
//
//   // A timed wait on a condition of our own (cv_ is a
//   // std::condition_variable_any that whoever sets stopped_ notifies):
//   std::unique_lock<std::mutex> lock(mu_);
//   kt::clock::Clock& clock = kt::clock::Get();
//   bool stopped = clock.WaitUntil(lock, cv_, clock.Ticks() + 90'000,
//                                  [&] { return stopped_; });
//
// In a test (see fake_clock.h):
//
//   kt::clock::FakeClock fake;
//   kt::clock::ScopedClock use(fake);
//   std::thread t([] { Sleep(10000); });
//   fake.WaitForWaiters(1);                          // t is paused now
//   fake.Advance(10000);                             // and wakes
//   t.join();
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>

#include "win32/wintypes.h"

namespace kt::clock {

// A deadline that never passes.
inline constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();

class Clock {
 public:
  virtual ~Clock() = default;

  // Wall-clock time (what time() and the local time derive from).
  virtual std::chrono::system_clock::time_point Now() = 0;

  // Monotonic milliseconds from an arbitrary start; deadlines are in these.
  virtual std::uint64_t Ticks() = 0;

  // Suspends the calling thread for `ms` milliseconds of this clock.
  virtual void Pause(std::uint64_t ms) = 0;

  // Waits on `cv` until done() is true or Ticks() reaches `deadline`.
  // `lock` is held on entry and on return, and whenever done() runs; done()
  // runs once per wake-up and may have side effects (a wait that takes an
  // object), so the result is its last answer. Whoever changes what done()
  // looks at notifies `cv` while holding the lock. With a non-zero `poll`,
  // done() is also asked again after that much real time, for state that
  // changes without a notification (another process). done() must not call
  // the clock.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                         std::uint64_t deadline, const std::function<bool()>& done,
                         std::chrono::milliseconds poll = std::chrono::milliseconds(0)) = 0;
};

// The installed clock (the real one unless a test installed another).
Clock& Get();

// Installs `clock` (nullptr: the real clock) and returns the one it replaces.
// Install before starting the threads that use it, and restore after they are
// joined.
Clock* SetClock(Clock* clock);

// Installs a clock for the lifetime of the object, then restores the previous.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// The deadline `timeout_ms` from now on the installed clock; INFINITE gives
// kForever.
std::uint64_t DeadlineAfter(DWORD timeout_ms);

// Seconds since 1970, as time(); also stored in *out when it is not null.
std::time_t Time(std::time_t* out = nullptr);

// `t` broken down in the local time zone, as localtime_r.
std::tm LocalTime(std::time_t t);

}  // namespace kt::clock

// Local date and time with milliseconds.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// Milliseconds of the installed clock's tick count, wrapping at 2^32.
DWORD GetTickCount();

// Pauses the calling thread on the installed clock.
void Sleep(DWORD ms);

// The installed clock's time in the local time zone.
void GetLocalTime(LPSYSTEMTIME st);
