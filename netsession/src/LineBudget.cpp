/*
 * Keeps per-kind byte budgets for log lines over fixed windows on netclock. admit_read and
 * admit_line each take lock_, roll the window when it is over, decide, and collect what the old
 * window left out into a local Report. That Report is written after lock_ is released. spend
 * charges an admitted line's bytes afterwards. finish, also run by the destructor, says whatever
 * is still unsaid. Limits are process-wide atomics that each budget copies once, when it is
 * constructed.
 */
#include "LineBudget.h"

#include <atomic>
#include <string>
#include <string_view>

#include "NetLog.h"
#include "PlatformClock.h"

namespace {

// Read only by constructors, so set_limits affects budgets made after it and leaves existing ones
// unchanged.
std::atomic<std::size_t> g_kindBudget{LineBudget::Limits{}.kindBudget};
std::atomic<std::uint64_t> g_windowMs{LineBudget::Limits{}.windowMs};

// A kind's name in its report: the format without its date field and line
// end, cut to a readable length.
std::string kind_name(const char* format) {
  std::string_view text(format);
  if (text.starts_with("[%D]")) text.remove_prefix(4);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  constexpr std::size_t kShown = 60;
  if (text.size() > kShown) return std::string(text.substr(0, kShown)) + "...";
  return std::string(text);
}

}  // namespace

LineBudget::Limits LineBudget::limits() { return {g_kindBudget.load(), g_windowMs.load()}; }

void LineBudget::set_limits(const Limits& limits) {
  g_kindBudget = limits.kindBudget;
  g_windowMs = limits.windowMs;
}

LineBudget::LineBudget() : limits_(limits()) {}

bool LineBudget::admit_read(std::size_t length) {
  Report report;
  bool open;
  {
    std::lock_guard<std::mutex> g(lock_);
    open_window(report);
    // The trace is about as long as the bytes read.
    open = reads_.spent < limits_.kindBudget;
    if (open) {
      reads_.spent += length;
    } else {
      ++reads_.leftOut;
      reads_.bytes += length;
      anyLeftOut_ = true;
    }
  }
  report_left_out(report);
  return open;
}

bool LineBudget::admit_line(const char* kind) {
  Report report;
  bool open;
  {
    std::lock_guard<std::mutex> g(lock_);
    open_window(report);
    Kind& k = entry(kind);
    open = k.spent < limits_.kindBudget;
    if (!open) {
      ++k.leftOut;
      anyLeftOut_ = true;
    }
  }
  report_left_out(report);
  return open;
}

void LineBudget::spend(const char* kind, std::size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  entry(kind).spent += bytes;
}

void LineBudget::finish() {
  Report report;
  {
    std::lock_guard<std::mutex> g(lock_);
    take_left_out(report);
  }
  report_left_out(report);
}

LineBudget::Kind& LineBudget::entry(const char* format) {
  for (Kind& k : kinds_) {
    // Kinds are told apart by pointer, not by text, so one kind is one format literal.
    if (k.format == format) return k;
    if (k.format == nullptr) {
      k.format = format;
      return k;
    }
  }
  // The table is full: the last entry stands for every kind not in it.
  Kind& last = kinds_.back();
  last.shared = true;
  return last;
}

bool LineBudget::open_window(Report& report) {
  const std::uint64_t now = netclock::ticks();
  // Unsigned subtraction; started_ false forces the first window open.
  if (started_ && now - windowStart_ < limits_.windowMs) return false;
  take_left_out(report);
  started_ = true;
  windowStart_ = now;
  // leftOut counts are not reset here; take_left_out has already moved them into the report.
  for (Kind& k : kinds_) k.spent = 0;
  reads_.spent = 0;
  return true;
}

void LineBudget::take_left_out(Report& report) {
  if (!anyLeftOut_) return;
  anyLeftOut_ = false;
  for (Kind& k : kinds_) {
    if (k.leftOut == 0) continue;
    report.kinds.push_back(k);
    k.leftOut = 0;
  }
  // Copied even when no read was left out; report_left_out checks reads.leftOut before writing its
  // line.
  report.reads = reads_;
  reads_.leftOut = 0;
  reads_.bytes = 0;
}

void LineBudget::report_left_out(const Report& report) const {
  if (report.kinds.empty() && report.reads.leftOut == 0) return;
  // These lines are charged to nothing: they are what the budget costs, at
  // most one per kind and window.
  netlog::ChargeTo uncharged(nullptr);
  const int budget = static_cast<int>(limits_.kindBudget);
  // Truncates, so a 1500 ms window reports as 1 s.
  const int seconds = static_cast<int>(limits_.windowMs / 1000);
  for (const Kind& k : report.kinds) {
    const std::string name = k.shared ? std::string("(kinds past the table's ") + std::to_string(kKinds) + ")"
                                      : kind_name(k.format);
    KLOG(LM_ERROR,
         "[%D]Log over its budget of %d bytes in %d s for lines of one kind: %u lines left out of \"%s\"\n",
         budget, seconds, k.leftOut, name);
  }
  if (report.reads.leftOut > 0) {
    KLOG(LM_ERROR,
         "[%D]Log over its budget of %d bytes in %d s for the trace of reads: %u reads of %u bytes not "
         "traced\n",
         budget, seconds, report.reads.leftOut, report.reads.bytes);
  }
}
