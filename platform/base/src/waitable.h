// Kernel objects a thread can wait for, and the one lock and condition that
// every wait and every state change of them goes through.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "win32/handles.h"

namespace kt::kernel {

class Waitable : public KernelObject {
 public:
  // Called with WaitLock() held. When the object is signalled, takes it for
  // the calling thread (an auto-reset event resets, a mutex becomes owned) and
  // returns WAIT_OBJECT_0, or WAIT_ABANDONED for a mutex whose owner died.
  // WAIT_TIMEOUT when it is not signalled; WAIT_FAILED (last error set) when
  // its state cannot be read.
  virtual DWORD TryTake() = 0;

  // True when the object can become signalled without a notification in this
  // process (another process releases it, a child ends): waits then look
  // again every few milliseconds.
  virtual bool NeedsPolling() const { return false; }
};

// Guards the state of every waitable object. Never drop the last reference to
// a kernel object while holding it (destructors may take other locks).
std::mutex& WaitLock();

// Notified (all) with WaitLock() held whenever a waitable object may have
// become signalled.
std::condition_variable_any& WaitChanged();

// A number for the calling thread: non-zero, never reused in this process.
std::uint64_t ThreadKey();

}  // namespace kt::kernel
