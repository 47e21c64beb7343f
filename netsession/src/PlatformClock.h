// The library's view of the installed clock (win32/clock.h): every pause,
// timer and loss window reads it, so that tests move time instead of
// waiting. Kept apart from ACE's headers, whose Win32 look-alike macros
// clash with the platform's types.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace netclock {

inline constexpr std::uint64_t kForever = ~std::uint64_t{0};

// Wall-clock time and monotonic milliseconds of the installed clock.
std::chrono::system_clock::time_point now();
std::uint64_t ticks();
// Waits on cv (lock held) until done() or ticks() reaches deadline; the last
// answer of done(). Whoever changes what done() reads notifies cv under lock.
bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, std::uint64_t deadline,
                const std::function<bool()>& done);

}  // namespace netclock
