// The library's log lines:
//
//   KLOG(LM_DEBUG, "[%D]BYTES sent: %d[%s]\n", n, text);
//
// formats one line (formats and escaping: LogFormat.h) when the priority
// passes the logger's mask, and writes it with one write to each output the
// calling thread's ACE logger has: standard error, and the session's log file
// (or the stream a test installed). Unlike ACE's own logging it blocks no
// signals and asks nothing of the kernel but the writes. errno is kept.
#pragma once

#include <ace/Log_Priority.h>

#include <cerrno>
#include <cstddef>

#include "LogFormat.h"

namespace netlog {

// The priority passes the logger's process-wide (or the thread's) mask.
bool enabled(unsigned long priority);

void write(const char* format, const logfmt::Arg* args, std::size_t count, int errorNumber);

template <class... A>
void line(int errorNumber, const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    write(format, nullptr, 0, errorNumber);
  } else {
    const logfmt::Arg list[] = {logfmt::Arg(args)...};
    write(format, list, sizeof...(A), errorNumber);
  }
}

}  // namespace netlog

// Arguments are evaluated only when the line is written.
#define KLOG(priority, ...)                                              \
  do {                                                                   \
    const int klogErrno = errno;                                         \
    if (netlog::enabled(priority)) netlog::line(klogErrno, __VA_ARGS__); \
    errno = klogErrno;                                                   \
  } while (0)
