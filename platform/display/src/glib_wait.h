// The display's message wait: while the UI thread has no message, GLib runs
// (so GTK paints and takes input); the thread's queue wakes it through an
// eventfd watched as a GLib source, and our next timer through a GLib
// timeout. Other threads wait headless.
//
// While the driver is inside a blocking toolkit call (a pop-up menu), GLib's
// loop is the toolkit's, not ours: then the eventfd and a short timeout
// dispatch our queue themselves, as the system's own menu loop does.
//
// Long work that keeps the UI thread from its loop still shows: a window
// drawn at once or a progress bar that moves gives GLib a short turn, at most
// every 20 ms and after the work has had four times as long as the last turn
// took (Refresh); the input taken then waits for the loop.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "ui/message_wait.h"

namespace kt::display {

class GlibWait : public kt::ui::MessageWait {
 public:
  // `before_block` runs on the UI thread (window lock not held) each time the
  // thread is about to block: the mirror catches up with the window table.
  // `after_pump` runs after each round of GLib: input taken meanwhile is
  // delivered.
  GlibWait(DWORD ui_thread, std::function<void()> before_block, std::function<void()> after_pump);
  ~GlibWait() override;
  GlibWait(const GlibWait&) = delete;
  GlibWait& operator=(const GlibWait&) = delete;

  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed, std::uint64_t deadline,
            const std::function<bool()>& ready, std::chrono::milliseconds poll) override;
  void Notify(DWORD thread_id) override;
  void Breathe() override;
  void Refresh() override;

  // For its GLib sources: empties the eventfd; dispatches everything our
  // queue holds when inside a blocking call.
  void OnWake();

  // Marks a blocking toolkit call for its lifetime.
  class Blocking {
   public:
    explicit Blocking(GlibWait& wait);
    ~Blocking();
    Blocking(const Blocking&) = delete;
    Blocking& operator=(const Blocking&) = delete;

   private:
    GlibWait& wait_;
    unsigned timeout_source_ = 0;
  };

 private:
  void DispatchQueue();
  // A turn of the toolkit of at most a few events, at most every 20 ms;
  // `deliver_input`: the input taken meanwhile is delivered after it.
  void Turn(bool deliver_input);

  const DWORD ui_thread_;
  std::function<void()> before_block_;
  std::function<void()> after_pump_;
  int event_fd_ = -1;
  unsigned fd_source_ = 0;
  std::atomic<int> blocking_{0};
  bool in_before_block_ = false;  // UI thread only
  bool in_breath_ = false;        // UI thread only
  // When the toolkit last had a turn (UI thread only): Breathe and Refresh
  // give it one when that was long enough ago.
  std::chrono::steady_clock::time_point last_pump_{};
  // When the last turn ended and what it took (UI thread only): a turn in
  // the middle of the program's work waits for the work to have had its
  // share since.
  std::chrono::steady_clock::time_point last_turn_end_{};
  std::chrono::steady_clock::duration last_turn_cost_{};
};

}  // namespace kt::display
