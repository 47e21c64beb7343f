// The budget of the log lines a server's input makes the library write: the
// trace of the stream's reads (their sizes, the parse, the raw bytes) and
// every line written while that input is handled (a dropped stanza, a queued
// event, the dispatcher's lines for it, the callback's record). How many such
// lines there are is the server's choice: without a budget a server that
// sends without end would fill the log at the speed of the network and push
// the lines of the session itself out of it.
//
// The budget is kept per kind of line, as a call site's messages are limited
// by themselves: each kind (the line's format, one per call site) may take
// kindBudget bytes per window of windowMs on the installed clock, and so
// may the trace of the reads. A flood of one kind leaves that kind out and
// nothing else; an ordinary session stays far below every kind's budget and
// is logged in full. The kinds are kept in a small fixed table; past its
// size the remaining kinds share its last entry.
//
// Lines are charged to a budget while a netlog::ChargeTo scope names it on
// the writing thread (NetLog.h). The library's own lines (connecting, the
// log-in, a lost connection, the reconnection, a conference's start and end)
// are charged to nothing (KLOG_OWN, or no scope) and never left out; the
// disk is bounded by the log's rotation (AppendFileStream.h), not by the
// budget.
//
// When a window is over, the first line charged after it is preceded by one
// line for each kind that had lines left out, naming the kind and how many,
// and one for the reads not traced; what the last window left out is said
// when the budget goes (finish).
//
// One budget per connection: a new connection has a new one. Shared by the
// thread that reads the connection and by the event texts its input made,
// which the dispatcher handles after the connection may have ended: the
// budget goes with the last of them, so that what a connection left out is
// said once, counting all of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class LineBudget {
 public:
  struct Limits {
    std::size_t kindBudget = 256 * 1024;  // bytes of one kind of line per window
    std::uint64_t windowMs = 60 * 1000;
  };
  // The limits new budgets take; tests lower them to keep floods small.
  static Limits limits();
  static void set_limits(const Limits& limits);

  LineBudget();
  // What was left out and not yet said is said as the budget goes.
  ~LineBudget() { finish(); }
  LineBudget(const LineBudget&) = delete;
  LineBudget& operator=(const LineBudget&) = delete;

  // The kinds told apart; more share the last entry.
  static constexpr std::size_t kKinds = 64;

  // Whether the trace of a read of `length` bytes is written: outside the
  // reads' budget the read is counted as left out.
  bool admit_read(std::size_t length);
  // Whether a line of `kind` (its format) is written: outside the kind's
  // budget it is counted as left out.
  bool admit_line(const char* kind);
  // An admitted line of `kind` took `bytes`.
  void spend(const char* kind, std::size_t bytes);
  // The lines for what was left out and not yet said, if anything was.
  void finish();

  const Limits& limits_in_use() const { return limits_; }

 private:
  struct Kind {
    const char* format = nullptr;  // null: the entry is free
    std::size_t spent = 0;
    unsigned long long leftOut = 0;
    bool shared = false;  // the last entry, once kinds share it
  };
  struct Reads {
    std::size_t spent = 0;
    unsigned long long leftOut = 0;
    unsigned long long bytes = 0;
  };
  // What was left out, to be said (empty unless something was).
  struct Report {
    std::vector<Kind> kinds;
    Reads reads;
  };
  // Under lock_: the entry of `format` (taken or shared when new).
  Kind& entry(const char* format);
  // Under lock_: starts a new window when the current one is over (or none
  // began); true when it did, with what the old one left out in `report`.
  bool open_window(Report& report);
  // Under lock_: moves what was left out into `report`.
  void take_left_out(Report& report);
  void report_left_out(const Report& report) const;

  const Limits limits_;
  std::mutex lock_;
  bool started_ = false;            // under lock_
  std::uint64_t windowStart_ = 0;   // under lock_
  std::array<Kind, kKinds> kinds_;  // under lock_
  Reads reads_;                     // under lock_
  bool anyLeftOut_ = false;         // under lock_
};
