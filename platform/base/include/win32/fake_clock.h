// A clock for tests: time stands still until the test moves it.
//
//   kt::clock::FakeClock fake;
//   kt::clock::ScopedClock use(fake);
//   auto result = std::async(std::launch::async,
//                            [&] { return WaitForSingleObject(event, 10000); });
//   fake.WaitForWaiters(1);      // the wait has begun
//   fake.Advance(10000);         // its deadline passes: WAIT_TIMEOUT
//
// Pause() blocks until the test advances past its end, unless auto-advance is
// on, in which case it moves the clock forward itself and returns at once (for
// code under test that pauses on the test's own thread).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "win32/clock.h"

namespace kt::clock {

class FakeClock : public Clock {
 public:
  // 2020-01-01 00:00:00 UTC, tick count 0.
  FakeClock();
  FakeClock(std::chrono::system_clock::time_point start, std::uint64_t ticks);

  std::chrono::system_clock::time_point Now() override;
  std::uint64_t Ticks() override;
  void Pause(std::uint64_t ms) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, std::uint64_t deadline,
                 const std::function<bool()>& done,
                 std::chrono::milliseconds poll = std::chrono::milliseconds(0)) override;

  // Moves wall clock and tick count forward and wakes every waiter whose
  // deadline has passed.
  void Advance(std::uint64_t ms);

  // Sets the wall clock alone (the tick count does not jump).
  void SetNow(std::chrono::system_clock::time_point now);

  // With auto-advance, Pause() advances the clock by its length and returns.
  void SetAutoAdvance(bool on);

  // The thread that moves this clock (a test's own thread, which also runs
  // the code under test). A timed wait on that thread can end only by what
  // other threads do: when they have not ended it within `grace` of real
  // time, the clock moves on to its deadline, as no one else would move it.
  void SetDriverThread(std::thread::id driver, std::chrono::milliseconds grace);

  // The number of threads now waiting on this clock (timed waits and pauses).
  std::size_t Waiters();

  // Blocks until at least `count` threads wait on this clock; false when that
  // did not happen within `limit` of real time (a broken test, not a timing).
  bool WaitForWaiters(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(120));

  // Blocks until a thread waits on this clock for exactly the tick count
  // `deadline` (a pause of known length that began at a known tick); false
  // after `limit` of real time.
  bool WaitForDeadline(std::uint64_t deadline, std::chrono::milliseconds limit = std::chrono::seconds(120));

  // Every pause taken so far, in milliseconds, in order.
  std::vector<std::uint64_t> Pauses();

 private:
  // Moves the tick count (and the wall clock with it) to `ticks`, not back;
  // wakes the waiters whose deadline has passed. `mu_` is held.
  void MoveTo(std::uint64_t ticks);

  struct Waiter {
    std::uint64_t deadline;
    std::condition_variable_any* cv;
  };

  std::mutex mu_;  // guards everything below; taken after a waiter's own lock
  std::condition_variable waiters_changed_;
  std::chrono::system_clock::time_point now_;
  std::uint64_t ticks_;
  bool auto_advance_ = false;
  std::thread::id driver_;
  std::chrono::milliseconds driver_grace_{0};
  std::set<Waiter*> waiters_;
  std::vector<std::uint64_t> pauses_;
};

}  // namespace kt::clock
