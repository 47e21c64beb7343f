// How a UI thread waits for its next message.
//
// Every message loop (GetMessage, WaitMessage, modal dialogs and message
// boxes at any depth) waits in one place, behind this interface. Headless
// (the default) it waits on the thread's queue and the installed clock, so
// that a test's fake clock drives timers. A display driver installs its own
// wait that pumps its toolkit meanwhile and wakes when Notify() is called.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "win32/wintypes.h"

namespace kt::ui {

class MessageWait {
 public:
  virtual ~MessageWait() = default;

  // Called with `lock` (the window system's lock) held; returns with it held
  // when ready() is true, when the installed clock reaches `deadline` (the
  // next timer; kt::clock::kForever for none), or, with a non-zero `poll`,
  // after that much real time. `changed` is notified (lock held) whenever the
  // thread's queue receives something; ready() must not call the clock.
  virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                    std::uint64_t deadline, const std::function<bool()>& ready,
                    std::chrono::milliseconds poll) = 0;

  // The queue of `thread_id` received something (called with the lock held).
  virtual void Notify(DWORD thread_id) { (void)thread_id; }

  // A message loop is about to take its next message, the last one handled
  // whole (called without the lock).
  // A driver whose toolkit brings the person's input gives it a turn now and
  // then, so that messages that never leave the queue empty (a flood of
  // reports) do not keep that input, and the screen's updates, out.
  virtual void Breathe() {}

  // A window was drawn at once (UpdateWindow, RedrawWindow with
  // RDW_UPDATENOW) or a progress bar moved, maybe in the middle of long work
  // that keeps the thread from its loop (called without the lock). A driver
  // whose screen changes only while its toolkit runs gives it a turn now and
  // then, so that the picture moves; the person's input that would run the
  // program's code waits for the loop.
  virtual void Refresh() {}
};

// Installs `wait` for every UI thread (nullptr: the headless wait) and
// returns the one it replaces. Install before the UI threads start.
MessageWait* SetMessageWait(MessageWait* wait);

// The headless wait, for a driver's threads that have nothing to pump.
MessageWait& HeadlessMessageWait();

// For a loop of the program's own that takes the thread's messages with
// PeekMessage in the middle of long work: the installed wait's Breathe, as
// GetMessage gives it before it takes a message.
void BreatheBeforeTaking();

}  // namespace kt::ui
