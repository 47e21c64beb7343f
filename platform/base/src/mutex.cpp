/*
 * Implements a recursive mutex owned by one thread at a time. TryTake, Release and Abandon all run
 * with WaitLock() held. They track the owner's ThreadKey() and recursion depth, and hand the
 * cross-process part to TakeShared and ReleaseShared. Each thread keeps weak pointers to the
 * mutexes it owns, and at thread exit AbandonOwnedMutexes frees them, so the next taker gets
 * WAIT_ABANDONED. CreateMutexA, OpenMutexA and ReleaseMutex expose this through handles; named
 * mutexes come from NamedMutex::Get.
 */
#include "mutex.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "named_mutex.h"
#include "win32/sync.h"

namespace kt::kernel {
namespace {

// The mutexes a thread owns, so that they are abandoned when it ends.
struct OwnedMutexes {
  std::vector<std::weak_ptr<KernelObject>> list;
  // Runs when this thread's thread_local storage is destroyed, that is, as the thread ends.
  ~OwnedMutexes() { AbandonOwnedMutexes(); }
};

OwnedMutexes& Owned() {
  // Function-local thread_local: each thread builds its own list the first time it takes a mutex.
  thread_local OwnedMutexes owned;
  return owned;
}

}  // namespace

DWORD Mutex::TryTake() {
  const std::uint64_t me = ThreadKey();
  if (owner_ == me) {
    // The depth is capped rather than allowed to wrap to 0, which would let one Release free a
    // mutex still held many times over.
    if (count_ == UINT32_MAX) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return WAIT_FAILED;
    }
    ++count_;
    return WAIT_OBJECT_0;
  }
  // Another thread of this process owns it, so other processes need not be asked.
  if (owner_ != 0) return WAIT_TIMEOUT;
  DWORD shared = TakeShared();
  // WAIT_TIMEOUT or WAIT_FAILED from the shared part leave owner_ and count_ untouched.
  if (shared != WAIT_OBJECT_0 && shared != WAIT_ABANDONED) return shared;
  owner_ = me;
  count_ = 1;
  // WAIT_ABANDONED is reported once: for a thread of this process that died holding it, or for a
  // dead process; the flag is then cleared.
  const bool abandoned = abandoned_ || shared == WAIT_ABANDONED;
  abandoned_ = false;
  // A weak pointer, so the list never keeps a mutex alive after its last handle closes.
  Owned().list.push_back(weak_from_this());
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

bool Mutex::Release() {
  if (owner_ == 0 || owner_ != ThreadKey()) return false;
  if (--count_ == 0) {
    owner_ = 0;
    ReleaseShared(false);
    auto& list = Owned().list;
    // Compared without lock(), which could make this thread the last owner
    // of another mutex while the wait lock is held.
    std::weak_ptr<KernelObject> self = weak_from_this();
    // Drops this mutex and any expired entries; owner_before in both directions means the two
    // pointers share one control block.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&self](const std::weak_ptr<KernelObject>& w) {
                                return w.expired() || (!w.owner_before(self) && !self.owner_before(w));
                              }),
               list.end());
    // Wakes waiters so they retry TryTake.
    WaitChanged().notify_all();
  }
  return true;
}

void Mutex::Abandon(std::uint64_t key) {
  if (owner_ != key) return;
  owner_ = 0;
  // The whole recursion depth is dropped at once, however many times the dead thread took it.
  count_ = 0;
  abandoned_ = true;
  ReleaseShared(true);
  WaitChanged().notify_all();
}

void AbandonOwnedMutexes() {
  // Keeps the last references until WaitLock() is released, so no destructor (such as
  // NamedMutex's) runs under that lock.
  std::vector<std::shared_ptr<Mutex>> held;  // dropped after the lock
  {
    std::lock_guard<std::mutex> g(WaitLock());
    const std::uint64_t me = ThreadKey();
    for (auto& w : Owned().list) {
      // The cast holds because only Mutex::TryTake adds entries; lock() fails for mutexes already
      // destroyed.
      if (auto m = std::static_pointer_cast<Mutex>(w.lock())) {
        m->Abandon(me);
        held.push_back(std::move(m));
      }
    }
    Owned().list.clear();
  }
}

}  // namespace kt::kernel

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
  using namespace kt::kernel;
  std::shared_ptr<Mutex> mutex;
  bool existed = false;
  // An empty name is treated like a null one and gives a private, unnamed mutex.
  if (name && *name) {
    mutex = NamedMutex::Get(name, /*create=*/true, &existed);
    if (!mutex) return nullptr;
  } else {
    mutex = std::make_shared<Mutex>();
  }
  // Initial ownership is only taken for a newly created mutex; opening an existing named one never
  // takes it.
  if (initial_owner && !existed) {
    std::lock_guard<std::mutex> g(WaitLock());
    mutex->TryTake();
  }
  HANDLE h = AddHandle(mutex);
  // ERROR_ALREADY_EXISTS is set on success too, so callers can tell an opened mutex from a created
  // one.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  using namespace kt::kernel;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  auto mutex = NamedMutex::Get(name, /*create=*/false, &existed);
  // NamedMutex::Get has already set the last error.
  if (!mutex) return nullptr;
  HANDLE h = AddHandle(mutex);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE h) {
  using namespace kt::kernel;
  auto mutex = FindHandleAs<Mutex>(h);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Release reads and changes owner_ and count_, which are guarded by WaitLock().
  std::lock_guard<std::mutex> g(WaitLock());
  if (!mutex->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
