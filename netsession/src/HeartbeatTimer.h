// The repeating heartbeat timer of one session handler, on the installed
// clock (win32/clock.h), so that tests move time instead of waiting. It runs
// its own thread (started by ACE, so it logs where the session logs); each
// expiry calls the handler on that thread.
//
//   timer.start([&](long id) { handler.heartbeat_expired(id); });
//   long id = timer.schedule(90);   // first expiry in 90 s, then every 90 s
//   timer.set_interval(0);          // the pending expiry still comes, nothing after it
//   timer.cancel();                 // nothing comes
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

  // Starts the thread; 0, or -1 when it cannot start.
  int start(Expiry expiry);
  // First expiry after `seconds`, then every `seconds`; replaces any
  // pending expiry. The new timer's id, or -1 for a non-positive interval or
  // a stopped timer.
  long schedule(int seconds);
  // Nothing more expires. 0, or -1 when no timer was pending.
  int cancel();
  // Changes the interval that follows the pending expiry without moving it;
  // 0 ends the series after that expiry. 0, or -1 when no timer is pending.
  int set_interval(int seconds);
  // Ends the thread and waits for it; no expiry runs afterwards. Never call
  // from inside an expiry.
  void stop();

  bool pending() const;

 private:
  int svc() override;

  Expiry expiry_;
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
};
