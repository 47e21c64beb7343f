// The formatting of the library's log lines. Formats are those of ACE's
// logger: printf's conversions (d i u x X o c s f e g, with flags, width,
// precision and length) plus %D (local date and time, as
// "2005-06-02 04:13:03.250000"), %P (process id), %t (thread id) and %p
// (its text argument, ": " and the text of errno as it was at the call).
// Arguments are typed: a numeric conversion given a text (or the reverse)
// prints the argument as it is, never reads memory it was not given.
//
// Every text argument is written with its control characters (below 0x20)
// and the backslash escaped ("\r", "\n", "\t", "\\", "\x1b"), so a line
// holds exactly the line breaks of its format, whatever it was handed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace logfmt {

struct Arg {
  enum Kind : unsigned char { Signed, Unsigned, Double, Text };

  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  Arg(T v) : kind(Signed), i(v) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T>, int> = 0>
  Arg(T v) : kind(Unsigned), u(v) {}
  Arg(double v) : kind(Double), d(v) {}
  Arg(const char* v) : kind(Text), s(v != nullptr ? std::string_view(v) : std::string_view("(null)")) {}
  Arg(std::string_view v) : kind(Text), s(v) {}
  Arg(const std::string& v) : kind(Text), s(v) {}

  Kind kind;
  union {
    long long i;
    unsigned long long u;
    double d;
  };
  std::string_view s;
};

// Appends the formatted line to out. errorNumber is what %p reports.
void format(std::string& out, const char* format, const Arg* args, std::size_t count, int errorNumber);

// Appends text with its control characters and backslashes escaped.
void append_escaped(std::string& out, std::string_view text);

// Writes a formatted line to fd with as few writes as the kernel allows (one,
// normally); a log that cannot be written is no error of its caller.
void write_line(int fd, std::string_view text);

}  // namespace logfmt
