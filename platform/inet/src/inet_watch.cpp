/*
 * Keeps a process-wide record that transfers update and test hooks wait on. Each setter changes a
 * set under mu and then wakes every waiter. Each wait re-checks its condition on every wake until
 * the condition holds or the time limit passes.
 */
#include "inet_watch.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "win32/wininet.h"

namespace kt::inet {
namespace {

struct Watched {
  std::mutex mu;  // guards the sets below
  std::condition_variable changed;
  std::set<const void*> awaiting;                // transfers waiting for their answer
  // A transfer has at most one entry. A new wait overwrites the byte count recorded before.
  std::map<const void*, std::uint64_t> readers;  // transfer -> body bytes arrived
};

Watched& State() {
  static Watched* state = new Watched;  // outlives every thread
  return *state;
}

}  // namespace

namespace watch {

void SetAwaitingAnswer(const void* transfer, bool on) {
  Watched& s = State();
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (on) {
      s.awaiting.insert(transfer);
    } else {
      s.awaiting.erase(transfer);
    }
  }
  s.changed.notify_all();
}

void SetReaderWaiting(const void* transfer, bool on, std::uint64_t received) {
  Watched& s = State();
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (on) {
      s.readers[transfer] = received;
    } else {
      s.readers.erase(transfer);
    }
  }
  s.changed.notify_all();
}

}  // namespace watch

bool WaitForSentRequests(std::size_t count, std::chrono::milliseconds limit) {
  Watched& s = State();
  std::unique_lock<std::mutex> lock(s.mu);
  // Returns false if the limit passes first. For a count of 2, it returns true once any two
  // transfers are awaiting their answers.
  return s.changed.wait_for(lock, limit, [&] { return s.awaiting.size() >= count; });
}

bool WaitForBodyWait(std::uint64_t received, std::chrono::milliseconds limit) {
  Watched& s = State();
  std::unique_lock<std::mutex> lock(s.mu);
  // True as soon as some reader waits at exactly `received` bytes, for any transfer.
  return s.changed.wait_for(lock, limit, [&] {
    return std::any_of(s.readers.begin(), s.readers.end(),
                       [&](const auto& r) { return r.second == received; });
  });
}

}  // namespace kt::inet
