// The budget of the trace of the stream's reads: the lines each read writes
// (its size, the parse, and its raw bytes as RECV RAW) are written while the
// connection's budget of the current window lasts, kBudget bytes of trace per
// kWindowMs of the installed clock. A server that sends without end would
// otherwise fill the disk through the log at the speed of the network; an
// ordinary session stays far below the budget and is traced in full.
//
// Once a window's budget is spent, the reads' lines are left out until the
// next window; the first read of that window, or the end of the connection,
// first writes one line that says how many reads and bytes went untraced.
//
// Used by the one thread that reads the connection (the reactor's), and by
// the thread that closes it once the reactor no longer reads it.
#pragma once

#include <cstddef>
#include <cstdint>

class ReadTrace {
 public:
  static constexpr std::uint64_t kWindowMs = 60 * 1000;
  static constexpr std::size_t kBudget = 1024 * 1024;
  // What each fixed line costs (its date and text), beside the raw bytes.
  static constexpr std::size_t kLineCost = 64;

  // A new connection: a full budget, after the line for what the last one
  // left out.
  void restart();
  // Whether `lines` fixed lines about a read of `length` bytes (0: about the
  // wake-up before any read) are written. Outside the budget a read is
  // counted as left out.
  bool admit(std::size_t length, std::size_t lines);
  // An admitted read wrote `traced` bytes of raw trace.
  void spend(std::size_t traced);
  // The connection ends: the line for what was left out, if anything was.
  void finish();

 private:
  void report_left_out();

  bool started_ = false;
  std::uint64_t windowStart_ = 0;
  std::size_t spent_ = 0;
  unsigned long long leftReads_ = 0;
  unsigned long long leftBytes_ = 0;
};
