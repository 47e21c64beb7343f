#include "HeartbeatTimer.h"

#include <algorithm>

#include "PlatformClock.h"
#include "SigpipeGuard.h"

HeartbeatTimer::~HeartbeatTimer() { stop(); }

int HeartbeatTimer::start(Expiry expiry, Expiry alarm) {
  std::lock_guard<std::mutex> g(lock_);
  if (started_) return 0;
  expiry_ = std::move(expiry);
  alarm_ = std::move(alarm);
  if (activate(THR_NEW_LWP | THR_JOINABLE, 1) == -1) return -1;
  started_ = true;
  return 0;
}

long HeartbeatTimer::schedule(int seconds) {
  if (seconds <= 0) return -1;
  std::lock_guard<std::mutex> g(lock_);
  if (stopping_) return -1;
  interval_ = static_cast<std::uint64_t>(seconds) * 1000;
  deadline_ = netclock::ticks() + interval_;
  active_ = true;
  id_ = ++nextId_;
  // A later expiry than the one the thread sleeps for needs no wake-up (it
  // is taken when the thread wakes); every request moves the heartbeat on.
  if (deadline_ < sleepingUntil_) {
    changedFlag_ = true;
    changed_.notify_all();
  }
  return id_;
}

int HeartbeatTimer::cancel() {
  std::lock_guard<std::mutex> g(lock_);
  const bool was = active_;
  // The sleeping thread finds nothing due when it wakes.
  active_ = false;
  return was ? 0 : -1;
}

int HeartbeatTimer::set_interval(int seconds) {
  std::lock_guard<std::mutex> g(lock_);
  if (!active_) return -1;
  interval_ = seconds > 0 ? static_cast<std::uint64_t>(seconds) * 1000 : 0;
  return 0;
}

long HeartbeatTimer::arm_alarm(std::uint64_t ms) {
  std::lock_guard<std::mutex> g(lock_);
  if (stopping_) return -1;
  alarmDeadline_ = netclock::ticks() + ms;
  alarmActive_ = true;
  alarmId_ = ++nextId_;
  wake_for_new_due();
  return alarmId_;
}

void HeartbeatTimer::disarm_alarm() {
  std::lock_guard<std::mutex> g(lock_);
  alarmActive_ = false;
  wake_for_new_due();
}

void HeartbeatTimer::wake_for_new_due() {
  // A few alarms a connection: the sleeping thread takes the new deadline
  // at once, so that it always sleeps for the deadline that is due next.
  if (sleepingUntil_ != 0 && next_due() != sleepingUntil_) {
    changedFlag_ = true;
    changed_.notify_all();
  }
}

void HeartbeatTimer::stop() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
    active_ = false;
    alarmActive_ = false;
    changedFlag_ = true;
    changed_.notify_all();
  }
  wait();
}

bool HeartbeatTimer::pending() const {
  std::lock_guard<std::mutex> g(lock_);
  return active_;
}

std::uint64_t HeartbeatTimer::next_due() const {
  const std::uint64_t beat = active_ ? deadline_ : netclock::kForever;
  const std::uint64_t alarm = alarmActive_ && alarm_ ? alarmDeadline_ : netclock::kForever;
  return std::min(beat, alarm);
}

int HeartbeatTimer::svc() {
  SigpipeGuard::block_for_this_thread();
  std::unique_lock<std::mutex> lock(lock_);
  while (!stopping_) {
    changedFlag_ = false;
    const std::uint64_t due = next_due();
    sleepingUntil_ = due;
    // Returns early when an earlier expiry is scheduled or the timer stops;
    // the loop then takes the new deadline.
    const bool woken =
        netclock::wait_until(lock, changed_, due, [this] { return changedFlag_ || stopping_; });
    sleepingUntil_ = 0;
    if (woken) continue;
    if (alarmActive_ && alarm_ && alarmDeadline_ == due) {
      // The alarm first; a heartbeat due at the same time comes next round.
      alarmActive_ = false;
      const long id = alarmId_;
      lock.unlock();
      alarm_(id);
      lock.lock();
      continue;
    }
    if (!active_ || deadline_ != due) continue;
    const long id = id_;
    if (interval_ > 0) {
      deadline_ = due + interval_;
    } else {
      active_ = false;
    }
    lock.unlock();
    expiry_(id);
    lock.lock();
  }
  return 0;
}
