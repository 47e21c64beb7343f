/*
 * Forwards each call to the clock held by kt::clock::Get(), so every caller reads whatever clock a
 * test installed.
 */
#include "PlatformClock.h"

#include "win32/clock.h"

namespace netclock {

std::chrono::system_clock::time_point now() { return kt::clock::Get().Now(); }

std::uint64_t ticks() { return kt::clock::Get().Ticks(); }

bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, std::uint64_t deadline,
                const std::function<bool()>& done) {
  return kt::clock::Get().WaitUntil(lock, cv, deadline, done);
}

}  // namespace netclock
