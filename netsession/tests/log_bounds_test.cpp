// What the log costs whatever a peer sends: the lines a server's input causes
// within their budget per kind and window of the installed clock, and a log
// file that never passes its size limit.
#include "win32/fake_clock.h"  // first: the platform's headers go before ACE's

#include <ace/Log_Msg.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

// Lines of about 1,000 bytes of two kinds (two call sites), charged to the
// budget.
void flood_lines(LineBudget& budget, int lines) {
  netlog::ChargeTo charge(&budget);
  const std::string text(960, 'x');
  for (int i = 0; i < lines; ++i) KLOG(LM_DEBUG, "[%D]flood %s\n", text);
}
void other_lines(LineBudget& budget, int lines) {
  netlog::ChargeTo charge(&budget);
  const std::string text(960, 'o');
  for (int i = 0; i < lines; ++i) KLOG(LM_DEBUG, "[%D]other %s\n", text);
}

TEST(LineBudget, AKindsBudgetIsSpentThenOneLineCountsWhatWasLeftOut) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  LogCapture log;
  LineBudget budget;
  const LineBudget::Limits limits = budget.limits_in_use();
  auto floods = [&] { return count(log.text(), std::string(960, 'x')); };
  auto others = [&] { return count(log.text(), std::string(960, 'o')); };
  // Lines of a kind pass while its budget lasts; the one that spends it is
  // the last. Another kind, and the trace of a read, are not touched by it.
  flood_lines(budget, 2000);
  const size_t perWindow = floods();
  EXPECT_GT(perWindow, limits.kindBudget / 1100);
  EXPECT_LT(perWindow, limits.kindBudget / 900);
  other_lines(budget, 20);
  EXPECT_EQ(20u, others());
  EXPECT_TRUE(budget.admit_read(2048));
  EXPECT_EQ(std::string::npos, log.text().find("left out")) << "not before the window ends";
  // Within the same window nothing more of the kind; the next one starts
  // with the line naming it.
  clock.Advance(limits.windowMs - 1);
  flood_lines(budget, 10);
  EXPECT_EQ(perWindow, floods());
  clock.Advance(1);
  flood_lines(budget, 1);
  EXPECT_EQ(perWindow + 1, floods());
  EXPECT_NE(std::string::npos,
            log.text().find(std::to_string(2000 - perWindow + 10) + " lines left out of \"flood %s\""))
      << log.text().substr(log.text().size() - 400);
  // Lines outside a scope are never charged nor left out, and neither is
  // one of the library's own lines inside one.
  for (int i = 0; i < 2000; ++i) KLOG(LM_DEBUG, "[%D]%s\n", std::string(960, 'y'));
  EXPECT_EQ(2000u, count(log.text(), std::string(960, 'y')));
  flood_lines(budget, 2000);
  {
    netlog::ChargeTo charge(&budget);
    KLOG_OWN(LM_ERROR, "[%D]the library's own line\n");
  }
  EXPECT_EQ(1u, count(log.text(), "the library's own line"));
  // The reads' trace has a budget of its own.
  while (budget.admit_read(64 * 1024)) {
  }
  EXPECT_FALSE(budget.admit_read(2048));
  // The budget goes: the lines for the rest, said once.
  budget.finish();
  budget.finish();
  EXPECT_EQ(2u, count(log.text(), "lines left out of"));
  EXPECT_EQ(1u, count(log.text(), "2 reads of 67584 bytes not traced"));
}

// However long a flood lasts, and over reconnections (a budget each), each
// window admits its budget: nothing stops the lines for good (the disk is
// bounded by the log's rotation), so a session's lines after a flood are
// all written.
TEST(LineBudget, EveryWindowAdmitsItsBudgetHoweverLongTheFlood) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  LineBudget::set_limits({16 * 1024, LineBudget::Limits{}.windowMs});
  LogCapture log;
  auto budget = std::make_unique<LineBudget>();
  for (int window = 0; window < 40; ++window) {
    flood_lines(*budget, 40);
    clock.Advance(LineBudget::Limits{}.windowMs);
    if (window % 10 == 9) budget = std::make_unique<LineBudget>();
  }
  LineBudget::set_limits({});
  const size_t perWindow = 17;  // the line that spends 16 KiB
  EXPECT_EQ(40 * perWindow, count(log.text(), std::string(960, 'x')));
  EXPECT_EQ(40u, count(log.text(), "lines left out"));
  other_lines(*budget, 1);
  EXPECT_EQ(1u, count(log.text(), std::string(960, 'o')));
}

// Past its table's kinds, the kinds share its last entry: the table stays
// bounded however many call sites write.
TEST(LineBudget, KindsPastTheTableShareItsLastEntry) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  LineBudget budget;
  static char formats[LineBudget::kKinds + 8][4];
  for (auto& f : formats) EXPECT_TRUE(budget.admit_line(f));
  // The shared entry spent, every kind past the table is left out with it.
  budget.spend(formats[LineBudget::kKinds + 1], budget.limits_in_use().kindBudget);
  EXPECT_FALSE(budget.admit_line(formats[LineBudget::kKinds + 7]));
  EXPECT_FALSE(budget.admit_line(formats[LineBudget::kKinds - 1]));
  EXPECT_TRUE(budget.admit_line(formats[LineBudget::kKinds - 2]));
  LogCapture log;
  budget.finish();
  EXPECT_NE(std::string::npos, log.text().find("2 lines left out of \"(kinds past the table's 64)\""));
}

// Without a next part, the lines that would take the file past its limit
// are replaced by one line saying so, within the limit; nothing comes after
// it, and what came before is whole.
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
  EXPECT_LE(text.size(), kLimit);
  EXPECT_GT(text.size(), kLimit - AppendFileStream::kLastLineRoom - 100);
  const size_t last = text.find("The log file has reached its limit of 4096 bytes");
  ASSERT_NE(std::string::npos, last);
  EXPECT_EQ(text.size(), text.find('\n', last) + 1);  // the last line
  EXPECT_EQ(std::string::npos, text.find("an error after the limit"));
  EXPECT_EQ(1u, count(text, "limit of"));
  std::filesystem::remove_all(dir);
}

}  // namespace
