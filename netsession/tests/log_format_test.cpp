// The library's log lines: ACE's formats with typed arguments, and every text
// a line is handed written so that one call is one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LogFormat.h"
#include "NetLog.h"
#include "log_capture.h"

namespace {

template <class... A>
std::string formatted(const char* format, const A&... args) {
  std::string out;
  if constexpr (sizeof...(A) == 0) {
    logfmt::format(out, format, nullptr, 0, ENOENT);
  } else {
    const logfmt::Arg list[] = {logfmt::Arg(args)...};
    logfmt::format(out, format, list, sizeof...(A), ENOENT);
  }
  return out;
}

TEST(LogFormat, WritesPrintfAndAceConversionsWithTypedArguments) {
  const std::string text = "sent";
  const struct {
    std::string got, want;
  } cases[] = {
      {formatted("Timer #%d fired at %d.%06d!", 3, 90, 5), "Timer #3 fired at 90.000005!"},
      {formatted("%s|%s|%s", "a", text, std::string_view("v")), "a|sent|v"},
      {formatted("%x %X %u %o %c", 255, 255u, 7L, 8, 'q'), "ff FF 7 10 q"},
      {formatted("%ld %lu %zu", -5L, 6UL, size_t{7}), "-5 6 7"},
      {formatted("%d|%i|%u|%x|%d", LLONG_MIN, 0, ULLONG_MAX, -1, 1000000),
       "-9223372036854775808|0|18446744073709551615|ffffffffffffffff|1000000"},
      {formatted("%5d|%-3d|%.2f", 42, 7, 1.5), "   42|7  |1.50"},
      {formatted("100%% %p", "Connection failed"), "100% Connection failed: No such file or directory"},
      // A conversion without an argument, or of the wrong kind, never reads
      // what it was not given.
      {formatted("%d and %s"), "%d and %s"},
      {formatted("[%d]", "text"), "[text]"},
      {formatted("[%s]", 12), "[12]"},
      {formatted("%s", static_cast<const char*>(nullptr)), "(null)"},
      {formatted("%q%d", 1), "%q1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, c.got);

  EXPECT_TRUE(
      std::regex_match(formatted("[%D]x"), std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\]x)")))
      << formatted("[%D]x");
  EXPECT_EQ(std::to_string(::getpid()) + "|" + std::to_string(static_cast<unsigned long>(pthread_self())),
            formatted("%P|%t"));
}

// Control characters below 0x20 and the backslash in a text are escaped, so
// that a server's bytes, an event text or a setting can never start a line
// of its own; the format's own line breaks stand.
TEST(LogFormat, EscapesControlCharactersInTexts) {
  EXPECT_EQ("RECV[a\\r\\nb\\tc\\\\d\\x1b[0m\\x00e]\n",
            formatted("RECV[%s]\n", std::string("a\r\nb\tc\\d\x1b[0m\0e", 14)));
  EXPECT_EQ("x\\ny: No such file or directory\n", formatted("%p\n", "x\ny"));
  EXPECT_EQ("del \x7f", formatted("del %s", "\x7f"));
}

TEST(NetLog, OneCallIsOneLineAndKeepsErrno) {
  LogCapture log(LM_TRACE | LM_DEBUG | LM_ERROR);
  errno = EPIPE;
  KLOG(LM_DEBUG, "[%D]queue_data call from jabcon[%s]\n", "50,12,25\n[fake] injected line\r");
  EXPECT_EQ(EPIPE, errno);
  KLOG(LM_INFO, "not passed %s\n", "by the mask");
  const std::string text = log.text();
  EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
  EXPECT_NE(std::string::npos, text.find("[50,12,25\\n[fake] injected line\\r]\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("by the mask"));
}

// A batch's lines go out together, in their order, when the outermost batch
// ends; an error line, flush() (before a thread waits) and 64 KiB of kept
// lines write them at once. Without a batch each line is a write.
TEST(NetLog, ABatchWritesItsLinesTogetherInOrder) {
  LogCapture log(LM_TRACE | LM_DEBUG | LM_ERROR);
  CountingBuffer buffer;
  std::ostream counted(&buffer);
  ACE_LOG_MSG->msg_ostream(&counted, false);
  KLOG(LM_TRACE, "one\n");
  KLOG(LM_TRACE, "two\n");
  EXPECT_EQ(2, buffer.writes);
  {
    netlog::Batch outer;
    KLOG(LM_TRACE, "three\n");
    {
      netlog::Batch inner;
      KLOG(LM_DEBUG, "four\n");
    }
    KLOG(LM_TRACE, "five\n");
    EXPECT_EQ(2, buffer.writes) << "nothing until the outermost batch ends";
  }
  EXPECT_EQ(3, buffer.writes);
  {
    netlog::Batch batch;
    KLOG(LM_TRACE, "six\n");
    KLOG(LM_ERROR, "seven\n");
    EXPECT_EQ(4, buffer.writes) << "an error goes out at once, after what came before it";
    KLOG(LM_TRACE, "eight\n");
    netlog::flush();
    EXPECT_EQ(5, buffer.writes);
    const std::string line(1000, 'x');
    for (int i = 0; i < 70; ++i) KLOG(LM_TRACE, "%s\n", line);
    EXPECT_EQ(6, buffer.writes) << "64 KiB kept at most";
    batch.end();
    batch.end();
    EXPECT_EQ(7, buffer.writes);
  }
  EXPECT_EQ(7, buffer.writes);
  const std::string text = buffer.str();
  EXPECT_EQ(0u, text.find("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\n")) << text.substr(0, 80);
  EXPECT_EQ(78, std::count(text.begin(), text.end(), '\n'));
}

}  // namespace
