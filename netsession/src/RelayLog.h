// Diagnostics of the proxy relay: one line on standard error beginning
// "ERROR: " or "FATAL: ", written with one write. Formats as for the
// library's log (LogFormat.h): texts a line is handed have their control
// characters escaped. Nothing the relay logs carries a password.
#pragma once

#include <cstddef>

#include "LogFormat.h"

namespace relaylog {

void write(const char* prefix, const char* format, const logfmt::Arg* args, std::size_t count);

template <class... A>
void line(const char* prefix, const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    write(prefix, format, nullptr, 0);
  } else {
    const logfmt::Arg list[] = {logfmt::Arg(args)...};
    write(prefix, format, list, sizeof...(A));
  }
}

template <class... A>
void error(const char* format, const A&... args) {
  line("ERROR: ", format, args...);
}

template <class... A>
void fatal(const char* format, const A&... args) {
  line("FATAL: ", format, args...);
}

}  // namespace relaylog
