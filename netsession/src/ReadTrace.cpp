/*
 * Decides for each read whether its trace lines are written, by charging fixed line costs in admit
 * and raw bytes in spend against a budget for each window.
 */
#include "ReadTrace.h"

#include "NetLog.h"
#include "PlatformClock.h"

void ReadTrace::restart() {
  finish();
  started_ = false;
}

bool ReadTrace::admit(std::size_t length, std::size_t lines) {
  const std::uint64_t now = netclock::ticks();
  if (!started_ || now - windowStart_ >= kWindowMs) {
    report_left_out();
    started_ = true;
    windowStart_ = now;
    spent_ = 0;
  }
  // Only the amount spent before the read is checked, so an admitted read can carry the window
  // well past kBudget.
  if (spent_ < kBudget) {
    spent_ += lines * kLineCost;
    return true;
  }
  if (length > 0) {
    ++leftReads_;
    leftBytes_ += length;
  }
  return false;
}

void ReadTrace::spend(std::size_t traced) { spent_ += traced; }

void ReadTrace::finish() { report_left_out(); }

void ReadTrace::report_left_out() {
  if (leftReads_ == 0) return;
  KLOG(LM_TRACE,
       "[%D]Trace of the reads over its budget of %d bytes in %d s: %u reads of %u bytes not traced\n",
       static_cast<int>(kBudget), static_cast<int>(kWindowMs / 1000), leftReads_, leftBytes_);
  leftReads_ = 0;
  leftBytes_ = 0;
}
