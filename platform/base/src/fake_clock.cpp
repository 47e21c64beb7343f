/*
 * A test clock whose time moves only when told to: through Advance, through a driver thread's
 * grace timeout, or through Pause when auto-advance is on. Each waiter registers its deadline and
 * condition variable in waiters_, so MoveTo can wake those whose deadline has passed.
 * WaitForWaiters and WaitForDeadline let a test wait until a thread is parked before it advances
 * time. Every Pause is recorded for later checks.
 */
#include "win32/fake_clock.h"

#include <limits>

namespace kt::clock {
namespace {

// Holds a waiter's own lock and the clock's together, so that a notification
// from Advance() cannot slip in between the waiter's check and its sleep.
class BothLocks {
 public:
  // Locks the waiter's lock before mu_ and unlocks them in reverse order.
  BothLocks(std::unique_lock<std::mutex>& outer, std::unique_lock<std::mutex>& inner)
      : outer_(outer), inner_(inner) {}
  void lock() {
    outer_.lock();
    inner_.lock();
  }
  void unlock() {
    inner_.unlock();
    outer_.unlock();
  }

 private:
  std::unique_lock<std::mutex>& outer_;
  std::unique_lock<std::mutex>& inner_;
};

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  // Caps the sum at the maximum instead of wrapping, so a huge pause stays far in the future.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

}  // namespace

FakeClock::FakeClock() : FakeClock(std::chrono::system_clock::from_time_t(1577836800), 0) {}

FakeClock::FakeClock(std::chrono::system_clock::time_point start, std::uint64_t ticks)
    : now_(start), ticks_(ticks) {}

std::chrono::system_clock::time_point FakeClock::Now() {
  std::lock_guard<std::mutex> g(mu_);
  return now_;
}

std::uint64_t FakeClock::Ticks() {
  std::lock_guard<std::mutex> g(mu_);
  return ticks_;
}

void FakeClock::Pause(std::uint64_t ms) {
  std::uint64_t end;
  bool advance;
  {
    std::lock_guard<std::mutex> g(mu_);
    pauses_.push_back(ms);
    advance = auto_advance_;
    // An INFINITE pause waits for kForever, which advancing the clock by milliseconds never meant
    // to reach.
    end = ms == INFINITE ? kForever : SaturatingAdd(ticks_, ms);
  }
  // With auto-advance on, the pause moves the clock forward itself and returns at once.
  if (advance) {
    Advance(ms);
    return;
  }
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock<std::mutex> lock(m);
  // Uses a private mutex and condition variable and a done() that is always false, so only
  // reaching the deadline ends the wait.
  WaitUntil(lock, cv, end, [] { return false; });
}

bool FakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                          std::uint64_t deadline, const std::function<bool()>& done,
                          std::chrono::milliseconds poll) {
  std::unique_lock<std::mutex> own(mu_);
  Waiter self{deadline, &cv};
  waiters_.insert(&self);
  waiters_changed_.notify_all();
  BothLocks both(lock, own);
  // When the driver thread waits for a real deadline, it moves the clock to that deadline itself
  // after driver_grace_ of real time without a wake, so a test driven by that thread cannot stall.
  const bool driver = driver_ == std::this_thread::get_id() && deadline != kForever;
  const auto give_up = std::chrono::steady_clock::now() + driver_grace_;
  bool ok;
  while (!(ok = done()) && ticks_ < deadline) {
    if (driver) {
      // Checked again after the timeout in case another thread advanced the clock or finished the
      // work in the meantime.
      if (cv.wait_until(both, give_up) == std::cv_status::timeout && !done() && ticks_ < deadline) {
        MoveTo(deadline);
      }
    } else if (poll.count() > 0) {
      cv.wait_for(both, poll);
    } else {
      cv.wait(both);
    }
  }
  waiters_.erase(&self);
  waiters_changed_.notify_all();
  return ok;
}

void FakeClock::Advance(std::uint64_t ms) {
  std::lock_guard<std::mutex> g(mu_);
  MoveTo(SaturatingAdd(ticks_, ms));
}

void FakeClock::MoveTo(std::uint64_t ticks) {
  // now_ moves by the same amount as the ticks: going from tick 100 to 350 adds 250 ms to now_.
  now_ += std::chrono::milliseconds(ticks - ticks_);
  ticks_ = ticks;
  for (Waiter* w : waiters_) {
    // Only waiters whose deadline has been reached are woken, each through its own condition
    // variable.
    if (w->deadline <= ticks_) w->cv->notify_all();
  }
}

void FakeClock::SetDriverThread(std::thread::id driver, std::chrono::milliseconds grace) {
  std::lock_guard<std::mutex> g(mu_);
  driver_ = driver;
  driver_grace_ = grace;
}

void FakeClock::SetNow(std::chrono::system_clock::time_point now) {
  std::lock_guard<std::mutex> g(mu_);
  now_ = now;
}

void FakeClock::SetAutoAdvance(bool on) {
  std::lock_guard<std::mutex> g(mu_);
  auto_advance_ = on;
}

std::size_t FakeClock::Waiters() {
  std::lock_guard<std::mutex> g(mu_);
  return waiters_.size();
}

bool FakeClock::WaitForWaiters(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> g(mu_);
  // Answers false if the limit passes before that many waiters are parked.
  return waiters_changed_.wait_for(g, limit, [&] { return waiters_.size() >= count; });
}

bool FakeClock::WaitForDeadline(std::uint64_t deadline, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> g(mu_);
  return waiters_changed_.wait_for(g, limit, [&] {
    for (const Waiter* w : waiters_) {
      if (w->deadline == deadline) return true;
    }
    return false;
  });
}

std::vector<std::uint64_t> FakeClock::Pauses() {
  std::lock_guard<std::mutex> g(mu_);
  return pauses_;
}

}  // namespace kt::clock
