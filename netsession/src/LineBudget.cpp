#include "LineBudget.h"

#include "NetLog.h"
#include "PlatformClock.h"

void LineBudget::restart() {
  LeftOut report;
  {
    std::lock_guard<std::mutex> g(lock_);
    report = left_;
    left_ = {};
    started_ = false;
  }
  report_left_out(report);
}

bool LineBudget::admit_read(std::size_t length) {
  LeftOut report;
  bool open;
  {
    std::lock_guard<std::mutex> g(lock_);
    open = open_window(report);
    if (!open) {
      ++left_.reads;
      left_.bytes += length;
    }
  }
  report_left_out(report);
  return open;
}

bool LineBudget::admit_line() {
  LeftOut report;
  bool open;
  {
    std::lock_guard<std::mutex> g(lock_);
    open = open_window(report);
    if (!open) ++left_.lines;
  }
  report_left_out(report);
  return open;
}

void LineBudget::spend(std::size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  spent_ += bytes;
  total_ += bytes;
}

void LineBudget::finish() {
  LeftOut report;
  {
    std::lock_guard<std::mutex> g(lock_);
    report = left_;
    left_ = {};
  }
  report_left_out(report);
}

bool LineBudget::open_window(LeftOut& report) {
  const std::uint64_t now = netclock::ticks();
  if (!started_ || now - windowStart_ >= kWindowMs) {
    report = left_;
    left_ = {};
    started_ = true;
    windowStart_ = now;
    spent_ = 0;
  }
  return spent_ < kBudget && total_ < kTotalBudget;
}

void LineBudget::report_left_out(const LeftOut& left) {
  if (left.lines == 0 && left.reads == 0) return;
  // The line itself is charged to nothing: it is what the budget costs.
  netlog::ChargeTo uncharged(nullptr);
  KLOG(LM_ERROR,
       "[%D]Log over its budget of %d bytes in %d s: %u lines left out, %u reads of %u bytes not traced\n",
       static_cast<int>(kBudget), static_cast<int>(kWindowMs / 1000), left.lines, left.reads, left.bytes);
}
