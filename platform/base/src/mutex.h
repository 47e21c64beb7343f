// A mutex as the system has it: owned by one thread at a time, recursive for
// that thread, and abandoned (not lost) when the owner ends while holding it.
#pragma once

#include <cstdint>

#include "waitable.h"

namespace kt::kernel {

class Mutex : public Waitable {
 public:
  DWORD TryTake() override;

  // With WaitLock() held: one release by the calling thread; false when it is
  // not the owner.
  bool Release();

  // With WaitLock() held: the thread `key` ended; if it owns the mutex, the
  // mutex becomes free and abandoned.
  void Abandon(std::uint64_t key);

 protected:
  // The part that other processes see (named mutexes), with WaitLock() held:
  // take it (WAIT_OBJECT_0, WAIT_ABANDONED when a dead process left it,
  // WAIT_TIMEOUT while another process owns it, WAIT_FAILED) and give it back.
  virtual DWORD TakeShared() { return WAIT_OBJECT_0; }
  virtual void ReleaseShared(bool /*abandoned*/) {}

  bool OwnedByAnyThread() const { return owner_ != 0; }

 private:
  std::uint64_t owner_ = 0;  // ThreadKey() of the owner; 0 when free
  std::uint32_t count_ = 0;  // recursion depth of the owner
  bool abandoned_ = false;   // the last owner ended holding it
};

// Abandons every mutex the calling thread still owns. Runs when a thread ends.
void AbandonOwnedMutexes();

}  // namespace kt::kernel
