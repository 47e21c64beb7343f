// What the log costs whatever a peer sends: the trace of the stream's reads
// within its budget per window of the installed clock, and a log file that
// ends with one line at its size limit.
#include "win32/fake_clock.h"  // first: the platform's headers go before ACE's

#include <ace/Log_Msg.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AppendFileStream.h"
#include "NetLog.h"
#include "ReadTrace.h"
#include "log_capture.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Reads of 2,048 bytes, each tracing that many raw bytes while admitted: the
// number admitted.
int trace_reads(ReadTrace& trace, int reads) {
  int admitted = 0;
  for (int i = 0; i < reads; ++i) {
    if (!trace.admit(2048, 5)) continue;
    trace.spend(2048);
    ++admitted;
  }
  return admitted;
}

TEST(ReadTrace, AWindowsBudgetIsSpentThenOneLineCountsWhatWasLeftOut) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  LogCapture log;
  ReadTrace trace;
  // Within the budget: (2,048 + 5 lines) a read, and the read that passes it.
  const int perWindow = static_cast<int>(ReadTrace::kBudget / (2048 + 5 * ReadTrace::kLineCost)) + 1;
  EXPECT_EQ(perWindow, trace_reads(trace, perWindow + 100));
  EXPECT_FALSE(trace.admit(0, 1));  // a wake-up's line, too
  EXPECT_EQ("", log.text());
  // Within the same window nothing more; the next one starts with the line.
  clock.Advance(ReadTrace::kWindowMs - 1);
  EXPECT_EQ(0, trace_reads(trace, 10));
  clock.Advance(1);
  EXPECT_EQ(1, trace_reads(trace, 1));
  EXPECT_NE(std::string::npos, log.text().find("110 reads of 225280 bytes not traced")) << log.text();
  // Spent again, then the connection ends: the line for the rest.
  trace_reads(trace, perWindow + 6);
  trace.finish();
  EXPECT_NE(std::string::npos, log.text().find("7 reads of 14336 bytes not traced")) << log.text();
  EXPECT_EQ(2u, count(log.text(), "not traced"));
  // A new connection has the whole budget at once.
  trace_reads(trace, perWindow + 1);
  trace.restart();
  EXPECT_EQ(perWindow, trace_reads(trace, perWindow));
  EXPECT_EQ(3u, count(log.text(), "not traced"));
}

// The lines that would take the file past its limit are replaced by one line
// saying so; nothing comes after it, and what came before is whole.
TEST(AppendFileStream, StopsWithOneLineAtItsLimit) {
  char tmpl[] = "/tmp/ktlogbound.XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  const std::string path = (dir / "bounded.out").string();
  {
    std::ofstream before(path);
    before << "an earlier session's line\n";
  }
  constexpr std::uint64_t kLimit = 4096;
  std::unique_ptr<AppendFileStream> file = AppendFileStream::open(path, 0600, kLimit);
  ASSERT_NE(nullptr, file);
  {
    LogCapture log(LM_DEBUG | LM_ERROR);
    ACE_LOG_MSG->msg_ostream(file.get(), false);
    for (int i = 0; i < 1000; ++i) KLOG(LM_DEBUG, "line %d of the flood\n", i);
    KLOG(LM_ERROR, "an error after the limit\n");
    ACE_LOG_MSG->msg_ostream(nullptr, false);
  }
  file.reset();
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(0u, text.find("an earlier session's line\nline 0 of the flood\n"));
  EXPECT_LE(text.size(), kLimit + 200);
  EXPECT_GT(text.size(), kLimit - 100);
  const size_t last = text.find("The log file has reached its limit of 4096 bytes");
  ASSERT_NE(std::string::npos, last);
  EXPECT_EQ(text.size(), text.find('\n', last) + 1);  // the last line
  EXPECT_EQ(std::string::npos, text.find("an error after the limit"));
  EXPECT_EQ(1u, count(text, "limit of"));
  std::filesystem::remove_all(dir);
}

}  // namespace
