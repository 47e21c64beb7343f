/*
 * Implements CreateThread, ResumeThread and GetCurrentThreadId on top of std::thread, with a
 * ThreadState shared between each thread and its ThreadObject handle. The new thread publishes its
 * kernel tid under WaitLock and then waits there until it is resumed. CreateThread waits for that
 * tid, so the id is known on return and CREATE_SUSPENDED holds the thread before its start routine
 * runs. When the routine returns, owned mutexes are abandoned and finished is set, which signals
 * the handle. Ended std::threads are joined lazily by the registry from CreateThread and
 * ~ThreadObject, and any left over are joined at exit.
 */
#include "win32/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "mutex.h"
#include "waitable.h"

namespace kt::kernel {
namespace {

// What a thread and its handles share. Fields under WaitLock(), except
// `exited`, which the thread sets as its very last step.
struct ThreadState {
  DWORD tid = 0;
  bool resumed = false;
  bool finished = false;
  // It is atomic because Reap reads it under the registry's mu_, not under WaitLock.
  std::atomic<bool> exited{false};
};

// Every thread started here until it is joined.
class ThreadRegistry {
 public:
  void Add(std::shared_ptr<ThreadState> state, std::thread thread) {
    std::lock_guard<std::mutex> g(mu_);
    threads_.emplace_back(std::move(state), std::move(thread));
  }

  // Joins the threads that have ended.
  void Reap() {
    std::vector<std::thread> ended;
    {
      std::lock_guard<std::mutex> g(mu_);
      for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->first->exited.load()) {
          ended.push_back(std::move(it->second));
          it = threads_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Joining happens outside mu_, so other Add and Reap calls are not held up. These threads have
    // already reached their last step.
    for (auto& t : ended) t.join();
  }

  // At exit: joins them all.
  ~ThreadRegistry() {
    std::vector<std::thread> all;
    {
      std::lock_guard<std::mutex> g(mu_);
      for (auto& entry : threads_) all.push_back(std::move(entry.second));
      threads_.clear();
    }
    for (auto& t : all) {
      if (t.joinable()) t.join();
    }
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<std::shared_ptr<ThreadState>, std::thread>> threads_;
};

ThreadRegistry& Threads() {
  static ThreadRegistry registry;
  return registry;
}

class ThreadObject : public Waitable {
 public:
  explicit ThreadObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}
  ~ThreadObject() override { Threads().Reap(); }

  // The handle becomes signalled once the start routine returns and stays that way.
  DWORD TryTake() override { return state_->finished ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }

  ThreadState& state() { return *state_; }

 private:
  std::shared_ptr<ThreadState> state_;
};

void RunThread(const std::shared_ptr<ThreadState>& state, LPTHREAD_START_ROUTINE start, LPVOID parameter) {
  {
    std::unique_lock<std::mutex> lock(WaitLock());
    state->tid = static_cast<DWORD>(syscall(SYS_gettid));
    WaitChanged().notify_all();
    // The notify above wakes CreateThread, which is waiting for the tid. The predicate then keeps
    // a suspended thread here until ResumeThread sets resumed.
    WaitChanged().wait(lock, [&] { return state->resumed; });
  }
  start(parameter);
  AbandonOwnedMutexes();
  {
    std::lock_guard<std::mutex> g(WaitLock());
    state->finished = true;
    WaitChanged().notify_all();
  }
  // This is stored after the lock is released and is the thread's last touch of the state, so
  // Reap's join cannot wait long.
  state->exited.store(true);
}

}  // namespace
}  // namespace kt::kernel

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD thread_id) {
  using namespace kt::kernel;
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Threads().Reap();
  auto state = std::make_shared<ThreadState>();
  // Setting resumed in advance lets an unsuspended thread pass its wait at once.
  state->resumed = (flags & CREATE_SUSPENDED) == 0;
  std::thread thread;
  try {
    thread = std::thread(RunThread, state, start, parameter);
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD tid;
  {
    std::unique_lock<std::mutex> lock(WaitLock());
    WaitChanged().wait(lock, [&] { return state->tid != 0; });
    tid = state->tid;
  }
  Threads().Add(state, std::move(thread));
  if (thread_id) *thread_id = tid;
  SetLastError(ERROR_SUCCESS);
  return AddHandle(std::make_shared<ThreadObject>(state));
}

DWORD ResumeThread(HANDLE h) {
  using namespace kt::kernel;
  auto thread = FindHandleAs<ThreadObject>(h);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> g(WaitLock());
  // resumed is a single flag, so only the call that releases a suspended thread returns 1; every
  // later call returns 0.
  if (thread->state().resumed) return 0;
  thread->state().resumed = true;
  WaitChanged().notify_all();
  return 1;
}

// This is the same id RunThread stores, so it matches the one CreateThread reports.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
