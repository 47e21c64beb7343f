// The library's log lines:
//
//   KLOG(LM_DEBUG, "[%D]BYTES sent: %d[%s]\n", n, text);
//
// formats one line (formats and escaping: LogFormat.h) when the priority
// passes the logger's mask, and writes it with one write to each output the
// calling thread's ACE logger has: standard error, and the session's log file
// (or the stream a test installed). Unlike ACE's own logging it blocks no
// signals and asks nothing of the kernel but the writes. errno is kept.
//
// While a Batch lives on a thread, that thread's lines are kept and written
// together, in their order, one write per output: when the outermost Batch
// ends, when flush() is called (before the thread waits for anything), at an
// error line, and whenever 64 KiB are kept. A request, the handling of one
// event and one read of the stream are each a batch, so that each costs a
// write per output instead of one per line; a crash loses at most the lines
// of the batch under way.
//
// While a ChargeTo scope names a LineBudget on a thread, that thread's lines
// are charged to it, each to its kind (its format), and left out once the
// kind's budget is spent (LineBudget.h): the lines whose number a server
// decides. KLOG_OWN writes one of the library's own lines (connecting, the
// log-in, a lost connection, the reconnection, a conference's start and
// end): charged to nothing, whatever scope it is written in.
//
// Standard error holds at most kStderrLimit bytes of lines in the process's
// life (the line that would pass it is replaced by one saying so, and
// nothing follows it); the log file is bounded by its rotation.
#pragma once

#include <ace/Log_Priority.h>

#include <cerrno>
#include <cstddef>

#include "LogFormat.h"

class LineBudget;

namespace netlog {

constexpr std::size_t kStderrLimit = 64u * 1024 * 1024;

// The priority passes the logger's process-wide (or the thread's) mask.
bool enabled(unsigned long priority);

void write(unsigned long priority, const char* format, const logfmt::Arg* args, std::size_t count,
           int errorNumber);

template <class... A>
void line(unsigned long priority, int errorNumber, const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    write(priority, format, nullptr, 0, errorNumber);
  } else {
    const logfmt::Arg list[] = {logfmt::Arg(args)...};
    write(priority, format, list, sizeof...(A), errorNumber);
  }
}

// Gives standard error a new allowance of `bytes` (tests lower it; the
// library never calls it).
void set_stderr_limit(std::size_t bytes);

// Charges the calling thread's lines to `budget` (none: to nothing) for the
// scope's life; scopes nest.
class ChargeTo {
 public:
  explicit ChargeTo(LineBudget* budget);
  ~ChargeTo();
  ChargeTo(const ChargeTo&) = delete;
  ChargeTo& operator=(const ChargeTo&) = delete;

 private:
  LineBudget* outer_;
};

// Writes the lines the calling thread keeps, if any.
void flush();
// What Batch does, for scopes that cannot hold one (LogSetup::ThreadScope).
void begin_batch();
void end_batch();

// Keeps the calling thread's lines from construction to end() (or
// destruction); batches nest, and only the outermost one writes.
class Batch {
 public:
  Batch();
  ~Batch() { end(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  void end();

 private:
  bool ended_ = false;
};

}  // namespace netlog

// Arguments are evaluated only when the line is written.
#define KLOG(priority, ...)                                                          \
  do {                                                                               \
    const int klogErrno = errno;                                                     \
    if (netlog::enabled(priority)) netlog::line((priority), klogErrno, __VA_ARGS__); \
    errno = klogErrno;                                                               \
  } while (0)

// One of the library's own lines: never charged to a budget.
#define KLOG_OWN(priority, ...)              \
  do {                                       \
    const netlog::ChargeTo klogOwn(nullptr); \
    KLOG(priority, __VA_ARGS__);             \
  } while (0)
