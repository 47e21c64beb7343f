// Calls run one at a time by one thread, as a host's object thread runs them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace remote_test {

class CallQueue {
 public:
  // Returns when the call has run, or without running it when the queue has
  // stopped before the call began.
  void Run(const std::function<void()>& call) {
    std::unique_lock<std::mutex> hold(lock_);
    if (stopped_) return;
    Pending pending{&call};
    queue_.push_back(&pending);
    changed_.notify_all();
    changed_.wait(hold, [&] { return pending.done; });
  }
  // Runs calls until Stop.
  void Loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      changed_.wait(hold, [&] { return stopped_ || !queue_.empty(); });
      if (stopped_) return;
      Pending* next = queue_.front();
      queue_.pop_front();
      hold.unlock();
      (*next->call)();
      hold.lock();
      next->done = true;
      changed_.notify_all();
    }
  }
  // Ends Loop; calls still queued end without running.
  void Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    for (Pending* p : queue_) p->done = true;
    queue_.clear();
    changed_.notify_all();
  }

 private:
  struct Pending {
    const std::function<void()>* call;
    bool done = false;  // guarded by lock_
  };

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Pending*> queue_;  // guarded by lock_
  bool stopped_ = false;        // guarded by lock_
};

}  // namespace remote_test
