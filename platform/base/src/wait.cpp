/*
 * Implements the Win32 waits over kernel objects. WaitForMultipleObjects turns each handle into a
 * Waitable. WaitAny then holds the one WaitLock, offers each object a TryTake in array order, and
 * sleeps on WaitChanged until the deadline while none is signalled. Objects change state under the
 * same lock and notify WaitChanged, so a change cannot slip in between a wait's try and its sleep.
 * Objects that other processes change are looked at again every 10 ms.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "waitable.h"
#include "win32/clock.h"
#include "win32/sync.h"

namespace kt::kernel {
namespace {

// How often a wait looks again at objects that other processes change.
constexpr std::chrono::milliseconds kPollInterval(10);

// The first signalled object in array order wins, and its code is offset by its index: an
// abandoned mutex at index 2 gives WAIT_ABANDONED + 2, and an event at index 1 gives WAIT_OBJECT_0
// + 1.
DWORD WaitAny(const std::vector<std::shared_ptr<Waitable>>& objects, DWORD timeout_ms) {
  bool poll = false;
  for (const auto& o : objects) poll = poll || o->NeedsPolling();
  kt::clock::Clock& clock = kt::clock::Get();
  const std::uint64_t deadline = kt::clock::DeadlineAfter(timeout_ms);

  DWORD result = WAIT_TIMEOUT;
  auto attempt = [&] {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      DWORD r = objects[i]->TryTake();
      if (r == WAIT_TIMEOUT) continue;
      result = r == WAIT_FAILED ? WAIT_FAILED : r + static_cast<DWORD>(i);
      return true;
    }
    return false;
  };
  std::unique_lock<std::mutex> lock(WaitLock());
  // A zero timeout makes one try and never sleeps.
  if (!attempt() && timeout_ms != 0) {
    clock.WaitUntil(lock, WaitChanged(), deadline, attempt,
                    poll ? kPollInterval : std::chrono::milliseconds(0));
  }
  return result;
}

}  // namespace

std::mutex& WaitLock() {
  // Never destroyed: threads that end during exit still take it.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::condition_variable_any& WaitChanged() {
  static std::condition_variable_any* changed = new std::condition_variable_any;
  return *changed;
}

// Counting starts at 1, so no thread ever gets 0; each thread draws its key on its first call and
// keeps it.
std::uint64_t ThreadKey() {
  static std::atomic<std::uint64_t> next{1};
  thread_local std::uint64_t key = next.fetch_add(1);
  return key;
}

}  // namespace kt::kernel

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (wait_all) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<kt::kernel::Waitable>> waitables;  // outlives the wait lock
  for (DWORD i = 0; i < count; ++i) {
    auto w = kt::kernel::FindHandleAs<kt::kernel::Waitable>(objects[i]);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    waitables.push_back(std::move(w));
  }
  return kt::kernel::WaitAny(waitables, timeout_ms);
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeout_ms) {
  return WaitForMultipleObjects(1, &object, FALSE, timeout_ms);
}
