// The repeating heartbeat timer of one session handler, on the installed
// clock (win32/clock.h), so that tests move time instead of waiting. It runs
// its own thread (started by ACE, so it logs where the session logs); each
// expiry calls the handler on that thread. Beside the heartbeat it keeps one
// alarm: a single expiry, for the deadline of an answer the connection waits
// for, which neither the heartbeat's cancel nor its interval touch.
//
//   timer.start([&](long id) { handler.heartbeat_expired(id); },
//               [&](long id) { handler.answer_overdue(id); });
//   long id = timer.schedule(90);   // first expiry in 90 s, then every 90 s
//   timer.set_interval(0);          // the pending expiry still comes, nothing after it
//   timer.cancel();                 // nothing comes
//   long a = timer.arm_alarm(30000);  // the alarm once, 30 s from now
//   timer.disarm_alarm();           // it does not come
//   timer.stop();                   // ends and joins the thread
#pragma once

#include <ace/Task.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class HeartbeatTimer : public ACE_Task_Base {
 public:
  using Expiry = std::function<void(long id)>;

  HeartbeatTimer() = default;
  ~HeartbeatTimer() override;

  // Starts the thread; 0, or -1 when it cannot start. `alarm` runs when the
  // alarm expires (none: the alarm is never armed).
  int start(Expiry expiry, Expiry alarm = nullptr);
  // First expiry after `seconds`, then every `seconds`; replaces any
  // pending expiry. The new timer's id, or -1 for a non-positive interval or
  // a stopped timer.
  long schedule(int seconds);
  // Nothing more expires. 0, or -1 when no timer was pending.
  int cancel();
  // Changes the interval that follows the pending expiry without moving it;
  // 0 ends the series after that expiry. 0, or -1 when no timer is pending.
  int set_interval(int seconds);
  // Arms the alarm `ms` from now, replacing one that is armed; its id, or -1
  // once the timer is stopped.
  long arm_alarm(std::uint64_t ms);
  void disarm_alarm();
  // Ends the thread and waits for it; no expiry runs afterwards. Never call
  // from inside an expiry.
  void stop();

  bool pending() const;

 private:
  int svc() override;

  // The deadline the thread sleeps for next (under lock_).
  std::uint64_t next_due() const;
  // Wakes the sleeping thread when next_due() changed (under lock_).
  void wake_for_new_due();

  Expiry expiry_;
  Expiry alarm_;
  mutable std::mutex lock_;
  std::condition_variable_any changed_;
  bool changedFlag_ = false;
  bool stopping_ = false;
  bool started_ = false;
  bool active_ = false;
  std::uint64_t deadline_ = 0;
  std::uint64_t interval_ = 0;
  // The deadline the thread sleeps for (0 while it does not sleep).
  std::uint64_t sleepingUntil_ = 0;
  long id_ = -1;
  long nextId_ = 0;
  bool alarmActive_ = false;
  std::uint64_t alarmDeadline_ = 0;
  long alarmId_ = -1;
};
