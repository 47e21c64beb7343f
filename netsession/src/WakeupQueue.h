// The session's side of SessionPort: wake-ups go onto the dispatcher task's
// message queue, one block per event text that counts the text's length,
// so that the queue's marks bound the text pending. A producer never blocks
// inside ACE: a full queue is waited for here, where closing ends the wait.
// Nor does the dispatcher: it waits here for the next entry, woken once the
// producer has let go of the queue's lock. The queue's own wake-up comes
// from inside that lock, and a dispatcher woken at once stopped again on it.
#pragma once

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Message_Queue.h>
#include <ace/Synch_Traits.h>
#include <ace/Thread_Mutex.h>

#include <condition_variable>
#include <mutex>

#include "SessionPort.h"

class WakeupQueue : public SessionPort {
 public:
  WakeupQueue(ACE_Message_Queue<ACE_MT_SYNCH>* queue, ACE_Reactor* reactor)
      : queue_(queue), reactor_(reactor) {}

  int post_wakeup(unsigned long generation, std::size_t length, const std::atomic<bool>& abandon) override;
  void wake_producers() override;
  ACE_Reactor* reactor() const override { return reactor_; }

  // The dispatcher's wait, without a time limit, for the queue's head: 0 with
  // the entry, -1 once the queue is shut.
  int take(ACE_Message_Block*& block);
  // Deactivates the queue and wakes every waiter, producer or dispatcher.
  void shut();

 private:
  ACE_Message_Queue<ACE_MT_SYNCH>* queue_;
  ACE_Reactor* reactor_;
  // Producers waiting for room in the queue.
  std::mutex spaceLock_;
  std::condition_variable spaceFreed_;
  // The dispatcher waiting for an entry.
  std::mutex entryLock_;
  std::condition_variable entryAdded_;
};
