#include "LogFormat.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>

namespace logfmt {
namespace {

// The process id, read once (the library never forks).
const long kProcessId = static_cast<long>(::getpid());

// "2005-06-02 04:13:03.250000" in local time. The date and time to the
// second are kept per thread, so that most lines need no conversion.
void append_date(std::string& out) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  thread_local time_t cachedSecond = -1;
  thread_local char cached[32];
  if (now.tv_sec != cachedSecond) {
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    std::strftime(cached, sizeof cached, "%Y-%m-%d %H:%M:%S", &local);
    cachedSecond = now.tv_sec;
  }
  // ".%06ld" of the microseconds, written digit by digit.
  char micro[7] = {'.'};
  long us = static_cast<long>(now.tv_nsec / 1000);
  for (int i = 6; i >= 1; --i, us /= 10) micro[i] = static_cast<char>('0' + us % 10);
  out += cached;
  out.append(micro, sizeof micro);
}

void append_error_text(std::string& out, int errorNumber) {
  char buffer[256];
  // The GNU strerror_r returns the text, which need not be in the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  out += text != nullptr ? text : "unknown error";
}

// One printf conversion of a number, with the caller's flags, width and
// precision ("%06" + "lld"). Without any, a whole number in decimal or
// lower-case hexadecimal is written as printf would, without printf.
template <class T>
void append_number(std::string& out, const std::string& spec, const char* conversion, T value) {
  if constexpr (std::is_integral_v<T>) {
    const char c = conversion[std::strlen(conversion) - 1];
    if (spec.size() == 1 && (c == 'd' || c == 'u' || c == 'x')) {
      char digits[24];
      const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, c == 'x' ? 16 : 10);
      out.append(digits, r.ptr);
      return;
    }
  }
  const std::string full = spec + conversion;
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, full.c_str(), value);
  if (n > 0)
    out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

void append_arg_as_is(std::string& out, const Arg& a) {
  switch (a.kind) {
    case Arg::Signed:
      out += std::to_string(a.i);
      break;
    case Arg::Unsigned:
      out += std::to_string(a.u);
      break;
    case Arg::Double:
      out += std::to_string(a.d);
      break;
    case Arg::Text:
      append_escaped(out, a.s);
      break;
  }
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  size_t plain = 0;  // start of the run not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0x0f];
    }
  }
  out.append(text.data() + plain, text.size() - plain);
}

void write_line(int fd, std::string_view text) {
  const char* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= static_cast<size_t>(n);
  }
}

void format(std::string& out, const char* fmt, const Arg* args, std::size_t count, int errorNumber) {
  std::size_t next = 0;  // the next argument
  const char* p = fmt;
  while (*p != '\0') {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      out += p;
      break;
    }
    out.append(p, static_cast<size_t>(percent - p));
    p = percent + 1;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    // Flags, width and precision, as printf reads them.
    std::string spec = "%";
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) spec += *p++;
    while (*p >= '0' && *p <= '9') spec += *p++;
    if (*p == '.') {
      spec += *p++;
      while (*p >= '0' && *p <= '9') spec += *p++;
    }
    // Length modifiers say nothing the typed argument does not know.
    while (*p == 'h' || *p == 'l' || *p == 'z' || *p == 'j' || *p == 'L') ++p;
    const char conversion = *p;
    if (conversion == '\0') break;
    ++p;
    switch (conversion) {
      case 'D':
        append_date(out);
        continue;
      case 'P':
        out += std::to_string(kProcessId);
        continue;
      case 't':
        out += std::to_string(static_cast<unsigned long>(pthread_self()));
        continue;
      default:
        break;
    }
    // An unknown conversion, or one without an argument, is written as it
    // stands.
    if (std::strchr("psdiuxXocfeg", conversion) == nullptr || next >= count) {
      out.append(percent, static_cast<size_t>(p - percent));
      continue;
    }
    const Arg& a = args[next++];
    switch (conversion) {
      case 'p':
        append_arg_as_is(out, a);
        out += ": ";
        append_error_text(out, errorNumber);
        break;
      case 's':
        append_arg_as_is(out, a);
        break;
      case 'd':
      case 'i':
        if (a.kind == Arg::Signed) {
          append_number(out, spec, "lld", a.i);
        } else if (a.kind == Arg::Unsigned) {
          append_number(out, spec, "llu", a.u);
        } else {
          append_arg_as_is(out, a);
        }
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const char conv[] = {'l', 'l', conversion, '\0'};
        if (a.kind == Arg::Signed || a.kind == Arg::Unsigned) {
          append_number(out, spec, conv, a.kind == Arg::Signed ? static_cast<unsigned long long>(a.i) : a.u);
        } else {
          append_arg_as_is(out, a);
        }
        break;
      }
      case 'c':
        if (a.kind == Arg::Signed || a.kind == Arg::Unsigned) {
          const char c = static_cast<char>(a.kind == Arg::Signed ? a.i : static_cast<long long>(a.u));
          append_escaped(out, std::string_view(&c, 1));
        } else {
          append_arg_as_is(out, a);
        }
        break;
      case 'f':
      case 'e':
      case 'g': {
        const char conv[] = {conversion, '\0'};
        if (a.kind == Arg::Double) {
          append_number(out, spec, conv, a.d);
        } else {
          append_arg_as_is(out, a);
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace logfmt
