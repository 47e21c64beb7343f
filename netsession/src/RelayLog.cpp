#include "RelayLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace relaylog {
namespace {

void write(const char* prefix, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  // One write per line, so that lines of several threads never interleave.
  std::string line = std::string(prefix) + text;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write("ERROR: ", format, args);
  va_end(args);
}

void fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write("FATAL: ", format, args);
  va_end(args);
}

}  // namespace relaylog
