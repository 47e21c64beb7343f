// The budget of the log lines a server's input makes the library write: the
// trace of the stream's reads (their sizes, the parse, the raw bytes) and
// every line written while that input is handled (a dropped stanza, a queued
// event, the dispatcher's lines for it, the callback's record), kBudget bytes
// per kWindowMs of the installed clock for one connection. How many such
// lines there are is the server's choice: without the budget a server that
// sends without end would fill the disk through the log at the speed of the
// network. An ordinary session stays far below it and is logged in full.
//
// Lines are charged to a budget while a netlog::ChargeTo scope names it on
// the writing thread (NetLog.h). Beside the rate, the lines of all the
// handler's connections together have a bound, kTotalBudget, so that however
// long a flood lasts it never takes the log file to its size limit (where
// the session's ordinary lines would end too).
//
// Once a window's budget is spent, the lines
// are left out until the next window; the first line of that window, or the
// end of the connection, is preceded by one line that says how many lines,
// and how many reads of how many bytes, were left out.
//
// Shared by the thread that reads the connection, the dispatcher that
// handles what it queued, and the thread that closes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class LineBudget {
 public:
  LineBudget() = default;
  // What was left out and not yet said is said as the budget goes.
  ~LineBudget() { finish(); }
  LineBudget(const LineBudget&) = delete;
  LineBudget& operator=(const LineBudget&) = delete;

  static constexpr std::uint64_t kWindowMs = 60 * 1000;
  static constexpr std::size_t kBudget = 1024 * 1024;
  static constexpr std::uint64_t kTotalBudget = 16ull * 1024 * 1024;

  // A new connection: a full window's budget (what is left of the total),
  // after the line for what the last one left out.
  void restart();
  // Whether the trace of a read of `length` bytes is written: outside the
  // budget the read is counted as left out.
  bool admit_read(std::size_t length);
  // Whether a line is written: outside the budget it is counted as left out.
  bool admit_line();
  // An admitted line took `bytes`.
  void spend(std::size_t bytes);
  // The connection ends: the line for what was left out, if anything was.
  void finish();

 private:
  struct LeftOut {
    unsigned long long lines = 0;
    unsigned long long reads = 0;
    unsigned long long bytes = 0;
  };
  // Under lock_: starts a new window when the current one is over (or none
  // began), handing back what the old one left out; whether there is budget.
  bool open_window(LeftOut& report);
  static void report_left_out(const LeftOut& left);

  std::mutex lock_;
  bool started_ = false;           // under lock_
  std::uint64_t windowStart_ = 0;  // under lock_
  std::size_t spent_ = 0;          // under lock_
  std::uint64_t total_ = 0;        // under lock_, over all connections
  LeftOut left_;                   // under lock_
};
