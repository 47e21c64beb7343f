// What the log costs whatever a peer sends: the lines a server's input causes
// within their budget per window of the installed clock, and a log file that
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
#include "LineBudget.h"
#include "NetLog.h"
#include "log_capture.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Lines of about 1,000 bytes, charged to the budget.
void charged_lines(LineBudget& budget, int lines) {
  netlog::ChargeTo charge(&budget);
  const std::string text(960, 'x');
  for (int i = 0; i < lines; ++i) KLOG(LM_DEBUG, "[%D]%s\n", text);
}

TEST(LineBudget, AWindowsBudgetIsSpentThenOneLineCountsWhatWasLeftOut) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  LogCapture log;
  LineBudget budget;
  auto lines = [&] { return count(log.text(), std::string(960, 'x')); };
  // Lines pass while the window's budget lasts; the one that spends it is
  // the last, and a read is then not traced either.
  charged_lines(budget, 2000);
  const size_t perWindow = lines();
  EXPECT_GT(perWindow, LineBudget::kBudget / 1100);
  EXPECT_LT(perWindow, LineBudget::kBudget / 900);
  EXPECT_FALSE(budget.admit_read(2048));
  EXPECT_EQ(std::string::npos, log.text().find("left out")) << "not before the window ends";
  // Within the same window nothing more; the next one starts with the line.
  clock.Advance(LineBudget::kWindowMs - 1);
  charged_lines(budget, 10);
  EXPECT_EQ(perWindow, lines());
  clock.Advance(1);
  charged_lines(budget, 1);
  EXPECT_EQ(perWindow + 1, lines());
  EXPECT_NE(std::string::npos,
            log.text().find(std::to_string(2000 - perWindow + 10) + " lines left out, 1 reads of 2048 bytes"))
      << log.text().substr(log.text().size() - 400);
  // Lines outside a scope are never charged nor left out.
  for (int i = 0; i < 2000; ++i) KLOG(LM_DEBUG, "[%D]%s\n", std::string(960, 'y'));
  EXPECT_EQ(2000u, count(log.text(), std::string(960, 'y')));
  // Spent again, then the connection ends: the line for the rest; a new
  // connection has the whole budget at once.
  charged_lines(budget, 2000);
  budget.restart();
  EXPECT_EQ(2u, count(log.text(), "left out"));
  EXPECT_TRUE(budget.admit_read(2048));
}

// However long a flood lasts, and over reconnections, its lines stop at the
// total: a log file of 64 MiB is never filled by them.
TEST(LineBudget, AllWindowsTogetherStopAtTheTotal) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  CountingBuffer out;
  std::ostream stream(&out);
  LogCapture log;
  ACE_LOG_MSG->msg_ostream(&stream, false);
  LineBudget budget;
  for (int window = 0; window < 40; ++window) {
    charged_lines(budget, 1200);
    clock.Advance(LineBudget::kWindowMs);
    if (window % 10 == 9) budget.restart();
  }
  const size_t written = out.str().size();
  EXPECT_GT(written, LineBudget::kTotalBudget - 2 * LineBudget::kBudget);
  EXPECT_LT(written, LineBudget::kTotalBudget + 64 * 1024);  // and a line per window saying so
  EXPECT_FALSE(budget.admit_read(1));
  ACE_LOG_MSG->msg_ostream(nullptr, false);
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
