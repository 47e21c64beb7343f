/*
 * Events are Waitables kept in the handle table. The wait code takes them through TryTake, while
 * SetEvent and ResetEvent look the event up by handle and change its state under the shared wait
 * lock.
 */
#include "waitable.h"
#include "win32/sync.h"

namespace kt::kernel {
namespace {

class Event : public Waitable {
 public:
  Event(bool manual_reset, bool signalled) : manual_reset_(manual_reset), signalled_(signalled) {}

  DWORD TryTake() override {
    if (!signalled_) return WAIT_TIMEOUT;
    // A successful take on an auto-reset event clears the signal, so each Set lets one take
    // succeed; a manual-reset event stays signalled.
    if (!manual_reset_) signalled_ = false;
    return WAIT_OBJECT_0;
  }

  void Set(bool signalled) {
    std::lock_guard<std::mutex> g(WaitLock());
    signalled_ = signalled;
    // Only setting an event wakes waiters; a reset gives them nothing to take.
    if (signalled) WaitChanged().notify_all();
  }

 private:
  const bool manual_reset_;
  bool signalled_;  // under WaitLock()
};

BOOL SetState(HANDLE h, bool signalled) {
  auto event = FindHandleAs<Event>(h);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Set(signalled);
  return TRUE;
}

}  // namespace
}  // namespace kt::kernel

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  // Named events are refused; an empty name counts as no name.
  if (name && *name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  HANDLE h = kt::kernel::AddHandle(
      std::make_shared<kt::kernel::Event>(manual_reset != FALSE, initial_state != FALSE));
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL SetEvent(HANDLE event) { return kt::kernel::SetState(event, true); }

BOOL ResetEvent(HANDLE event) { return kt::kernel::SetState(event, false); }
