/*
 * Holds the process-wide MessageWait through which queue waits block. SetMessageWait swaps in a
 * driver's wait atomically and returns the previous one, and ActiveMessageWait falls back to a
 * headless wait when none is installed. The headless wait blocks on the queue's condition through
 * the installed clock, either until the deadline or, with a nonzero poll, for one bounded round
 * after which the caller looks again.
 */
#include <atomic>

#include "message_wait_impl.h"
#include "win32/clock.h"

namespace kt::ui {
namespace {

// Waits on the queue's condition and the installed clock.
class HeadlessWait : public MessageWait {
 public:
  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed, std::uint64_t deadline,
            const std::function<bool()>& ready, std::chrono::milliseconds poll) override {
    if (poll.count() == 0) {
      kt::clock::Get().WaitUntil(lock, changed, deadline, ready);
      return;
    }
    // One round of at most `poll` real time: the caller looks again.
    bool first = true;
    const auto until = std::chrono::steady_clock::now() + poll;
    kt::clock::Get().WaitUntil(
        lock, changed, deadline,
        [&] {
          if (ready()) return true;
          if (first) {
            // The first check fails unless the caller is ready, so each round blocks at least once
            // before the time test can end it.
            first = false;
            return false;
          }
          return std::chrono::steady_clock::now() >= until;
        },
        poll);
  }
};

std::atomic<MessageWait*> g_installed{nullptr};

}  // namespace

MessageWait* SetMessageWait(MessageWait* wait) {
  return g_installed.exchange(wait, std::memory_order_acq_rel);
}

MessageWait& HeadlessMessageWait() {
  // Allocated once and never freed, so the reference stays valid through static destruction.
  static HeadlessWait* headless = new HeadlessWait;
  return *headless;
}

void BreatheBeforeTaking() { detail::ActiveMessageWait().Breathe(); }

namespace detail {

MessageWait& ActiveMessageWait() {
  MessageWait* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : HeadlessMessageWait();
}

}  // namespace detail
}  // namespace kt::ui
