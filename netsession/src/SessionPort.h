// What a session handler needs of the session that owns it, and nothing
// more: a wake-up of the dispatcher for each event text it queues, a way to
// release producers that wait for room in the dispatcher's queue, and the
// session's reactor, which watches the handler's stream.
#pragma once

#include <atomic>
#include <cstddef>

class ACE_Reactor;

class SessionPort {
 public:
  virtual ~SessionPort() = default;
  // Enqueues one wake-up for a text of `length` bytes queued by the handler
  // of `generation`. Waits while the queue is full, but not once `abandon`
  // is set (the handler is closing) or the queue is shut. 0, or -1 when
  // nothing was enqueued.
  virtual int post_wakeup(unsigned long generation, std::size_t length, const std::atomic<bool>& abandon) = 0;
  // Wakes producers waiting in post_wakeup, so that they look again.
  virtual void wake_producers() = 0;
  virtual ACE_Reactor* reactor() const = 0;
};
