#include "client/LogMessage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/ServerLines.h"
#include "kt_test_root.h"
#include "win32/fake_clock.h"

namespace {

using kt::client::LogDate;

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The local time y/m/d h:mi:s as a clock reading.
std::chrono::system_clock::time_point Local(int y, int m, int d, int h = 9, int mi = 5, int s = 7) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(LogRestartRule, DatesTable) {
  struct Case {
    LogDate first, today;
    bool stale;
  } cases[] = {
      {{2005, 3, 1}, {2005, 3, 7}, false},                                          // six days
      {{2005, 3, 1}, {2005, 3, 8}, true},                                           // seven days
      {{2005, 1, 28}, {2005, 2, 3}, false},                                         // 31 - 28 + 3 = 6
      {{2005, 1, 28}, {2005, 2, 4}, true},   {{2005, 2, 27}, {2005, 3, 4}, true},   // February counts 30 days
      {{2004, 12, 29}, {2005, 1, 4}, false},                                        // 4 + 31 - 29 = 6
      {{2004, 12, 29}, {2005, 1, 5}, true},  {{2004, 11, 30}, {2005, 1, 1}, true},  // months apart
      {{2003, 6, 1}, {2005, 6, 1}, true},                                           // years apart
      {{2005, 1, 10}, {2005, 3, 1}, true},                                          // two months
      {{2005, 3, 20}, {2005, 3, 4}, false},                                         // later this month
      {{2005, 3, 4}, {2005, 3, 4}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.stale, kt::client::LogIsStale(c.first, c.today))
        << c.first.year << "/" << c.first.month << "/" << c.first.day << " on " << c.today.year << "/"
        << c.today.month << "/" << c.today.day;
  }
}

TEST(LogRestartRule, ReadsOnlyPlausibleDates) {
  struct Case {
    const char* line;
    bool valid;
    int y, m, d;
  } cases[] = {
      {"2005/02/27  9:05:07 text\n", true, 2005, 2, 27},
      {"1999/05/05  9:05:07 text\n", false, 1999, 5, 5},
      {"Hello world\n", false, 0, 0, 0},
      {"\n", false, 0, 0, 0},
      {"2005/13/01 x\n", false, 2005, 13, 1},
      {"2005/02 x\n", false, 2005, 2, 0},
  };
  for (const Case& c : cases) {
    LogDate d;
    EXPECT_EQ(c.valid, kt::client::ReadLogDate(c.line, d)) << c.line;
    EXPECT_EQ(c.y, d.year) << c.line;
    EXPECT_EQ(c.m, d.month) << c.line;
    EXPECT_EQ(c.d, d.day) << c.line;
  }
}

class LogMessageTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    folder_ = kt::client::DataFolder();
    ASSERT_FALSE(folder_.empty());
  }
  std::filesystem::path Log() const { return folder_ / "KQV.LOG"; }
  std::filesystem::path Errors() const { return folder_ / "ERROR.LOG"; }

  kt::clock::FakeClock clock_{Local(2005, 2, 3), 0};
  kt::clock::ScopedClock use_{clock_};
  std::filesystem::path folder_;
};

TEST_F(LogMessageTest, WritesStampedLinesAndCopiesErrorLines) {
  LogMessage("Dial request cancelled... (%s())", "StartDialFailed");
  LogMessage("%s", "100% of 50%s (Name())");
  LogMessage("Login(%s) (Login())", "joe@Example.com");
  EXPECT_EQ(
      "2005/02/03  9:05:07 Dial request cancelled... (StartDialFailed())\n"
      "2005/02/03  9:05:07 100% of 50%s (Name())\n"
      "2005/02/03  9:05:07 Login(joe@Example.com) (Login())\n",
      ReadAll(Log()));
  EXPECT_EQ("2005/02/03  9:05:07 Login(joe@Example.com) (Login())\n", ReadAll(Errors()));
}

TEST_F(LogMessageTest, DebugTextsWriteNothing) {
  LogMessage("DEBUG: @E Column sort by col=%d", 3);
  EXPECT_FALSE(std::filesystem::exists(Log()));
  EXPECT_FALSE(std::filesystem::exists(Errors()));
}

TEST_F(LogMessageTest, RestartsAWeekOldLogOnly) {
  clock_.SetNow(Local(2005, 3, 7, 14, 30, 0));
  LogMessage("first");
  clock_.SetNow(Local(2005, 3, 13, 8, 0, 0));  // six days later: kept
  LogMessage("second");
  EXPECT_EQ("2005/03/07 14:30:00 first\n2005/03/13  8:00:00 second\n", ReadAll(Log()));
  clock_.SetNow(Local(2005, 3, 14, 8, 0, 0));  // seven days: starts afresh
  LogMessage("third @E");
  LogMessage("fourth");
  EXPECT_EQ("2005/03/14  8:00:00 third @E\n2005/03/14  8:00:00 fourth\n", ReadAll(Log()));
  EXPECT_EQ("2005/03/14  8:00:00 third @E\n", ReadAll(Errors()));
}

TEST_F(LogMessageTest, KeepsALogWithoutADate) {
  std::filesystem::create_directories(folder_);
  std::ofstream(Log()) << "1999/05/05 old\n";
  clock_.SetNow(Local(2026, 1, 1));
  LogMessage("new");
  EXPECT_EQ("1999/05/05 old\n2026/01/01  9:05:07 new\n", ReadAll(Log()));
}

TEST_F(LogMessageTest, CutsLongTextsToTheLine) {
  LogMessage("%s", std::string(20000, 'x').c_str());
  const std::string log = ReadAll(Log());
  EXPECT_EQ(8000u, log.size());
  EXPECT_EQ('\n', log.back());

  // A text of characters of two, three and four bytes is cut between characters.
  for (const std::string one : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
    std::filesystem::remove(Log());
    std::string text;
    while (text.size() < 9000) text += one;
    LogMessage("%s", text.c_str());
    const std::string line = ReadAll(Log());
    const std::string stamp = "2005/02/03  9:05:07 ";
    ASSERT_TRUE(line.ends_with("\n")) << one.size();
    EXPECT_GT(line.size(), 8000u - one.size());
    EXPECT_EQ(0u, (line.size() - 1 - stamp.size()) % one.size()) << one.size();
  }
}

// A text handed to the log (a token of the command line, a name from a
// contact) cannot start a line of its own, nor carry terminal controls.
TEST_F(LogMessageTest, ControlCharactersAreEscapedSoOneCallIsOneLine) {
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      {"joe\n2005/02/03  9:05:07 @E forged", "joe\\x0a2005/02/03  9:05:07 @E forged"},
      {"a\r\tb\x1b[2J\x01\x1f", "a\\x0d\tb\\x1b[2J\\x01\\x1f"},
      {"printable \x7f \xc3\xa9 \\x0a", "printable \x7f \xc3\xa9 \\x0a"},
      // C1 controls as characters (NEL, CSI) and as lone bytes that form none.
      {"a\xc2\x85"
       "b\xc2\x9b[2J \x9b[2J \xe9",
       "a\\xc2\\x85b\\xc2\\x9b[2J \\x9b[2J \\xe9"},
  };
  std::string expected;
  for (const auto& c : cases) {
    LogMessage("Login(%s) (Login())", c.text);
    expected += std::string("2005/02/03  9:05:07 Login(") + c.logged + ") (Login())\n";
  }
  EXPECT_EQ(expected, ReadAll(Log()));
  EXPECT_EQ("2005/02/03  9:05:07 Login(joe\\x0a2005/02/03  9:05:07 @E forged) (Login())\n",
            ReadAll(Errors()));

  // A long text of controls is cut at the line's end, never inside an escape.
  std::filesystem::remove(Log());
  LogMessage("%s", std::string(5000, '\n').c_str());
  const std::string log = ReadAll(Log());
  EXPECT_GE(8000u, log.size());
  EXPECT_LT(7990u, log.size());
  EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n'));
  EXPECT_TRUE(log.ends_with("\\x0a\n"));
  EXPECT_EQ(0u, (log.size() - 1 - std::string("2005/02/03  9:05:07 ").size()) % 4);
}

// The files hold dialled numbers and contact ids: nobody else may read them,
// and a link planted under their names is not followed.
TEST_F(LogMessageTest, FilesArePrivateAndNoLinkIsFollowed) {
  auto mode = [](const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(0, lstat(p.c_str(), &st)) << p;
    return st.st_mode & 0777;
  };
  LogMessage("@E fresh");
  EXPECT_EQ(0700u, mode(folder_));
  EXPECT_EQ(0600u, mode(Log()));
  EXPECT_EQ(0600u, mode(Errors()));

  // Left readable by an earlier version: narrowed, and the lines kept.
  chmod(folder_.c_str(), 0755);
  chmod(Log().c_str(), 0644);
  chmod(Errors().c_str(), 0644);
  LogMessage("@E again");
  EXPECT_EQ(0700u, mode(folder_));
  EXPECT_EQ(0600u, mode(Log()));
  EXPECT_EQ(0600u, mode(Errors()));
  EXPECT_EQ("2005/02/03  9:05:07 @E fresh\n2005/02/03  9:05:07 @E again\n", ReadAll(Errors()));

  const std::filesystem::path outside = root_ / "outside";
  std::ofstream(outside) << "keep\n";
  chmod(outside.c_str(), 0644);
  std::filesystem::remove(Errors());
  std::filesystem::create_symlink(outside, Errors());
  LogMessage("@E not through a link");
  std::filesystem::remove(Log());
  std::filesystem::create_symlink(outside, Log());
  LogMessage("nor here");
  EXPECT_EQ("keep\n", ReadAll(outside));
  EXPECT_EQ(0644u, mode(outside));

  // A pipe under the log's name neither blocks the caller nor takes the line.
  std::filesystem::remove(Log());
  ASSERT_EQ(0, mkfifo(Log().c_str(), 0600));
  LogMessage("@E into no pipe");
  EXPECT_TRUE(std::filesystem::is_fifo(Log()));
}

TEST_F(LogMessageTest, FailuresAreSilent) {
  std::filesystem::create_directories(folder_ / "KQV.LOG");  // cannot be opened as a file
  LogMessage("lost @E");
  EXPECT_FALSE(std::filesystem::exists(Errors()));
}

TEST_F(LogMessageTest, ThreadsWriteWholeLines) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) LogMessage("thread %d line %d", t, i);
    });
  }
  for (std::thread& t : threads) t.join();
  std::istringstream lines(ReadAll(Log()));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(0u, line.find("2005/02/03  9:05:07 thread ")) << line;
    ++count;
  }
  EXPECT_EQ(200, count);
}

// The lines logged while the network's reports are handled share a budget per
// minute: a flood writes about that much, one line then says how many were
// left out, and the user's own lines are written throughout.
TEST_F(LogMessageTest, TheNetworksReportsHaveABudgetPerMinute) {
  const std::string text(1000, 'x');
  constexpr int kReports = 4000;  // about 4 MB
  {
    kt::client::ServerCausedLines server;
    for (int i = 0; i < kReports; ++i) LogMessage("-> [LegID %d] %s @E", i, text.c_str());
  }
  LogMessage("the user's own line");
  const auto flooded = std::filesystem::file_size(Log());
  EXPECT_LE(flooded, kt::client::ServerLineBudget::kBudget + 2000);
  EXPECT_LE(std::filesystem::file_size(Errors()), kt::client::ServerLineBudget::kBudget + 2000);
  EXPECT_NE(std::string::npos, ReadAll(Log()).find("the user's own line"));

  clock_.SetNow(Local(2005, 2, 3, 9, 6, 10));  // the next minute's window
  LogMessage("after the flood");
  const std::string log = ReadAll(Log());
  const auto admitted = static_cast<int>(std::count(log.begin(), log.end(), '\n')) - 3;
  const std::string said =
      " " + std::to_string(kReports - admitted) + " line(s) of the network's reports left out";
  const auto at = log.find(said);
  ASSERT_NE(std::string::npos, at) << said;
  EXPECT_LT(at, log.find("after the flood"));
  EXPECT_GT(admitted, 500);
}

// A log file that has reached its cap takes no more of the network's lines, in
// any window; the user's lines still go in, and so do their error copies.
TEST_F(LogMessageTest, AFullLogTakesNoMoreOfTheNetworksLines) {
  std::filesystem::create_directories(folder_);
  for (const auto& file : {Log(), Errors()}) {
    std::ofstream out(file, std::ios::binary);
    out << "2005/02/03  9:00:00 first\n";
    out << std::string(kt::client::ServerLineBudget::kFileCap, '.') << '\n';
  }
  const auto full = std::filesystem::file_size(Log());
  {
    kt::client::ServerCausedLines server;
    LogMessage("a report @E");
  }
  EXPECT_EQ(full, std::filesystem::file_size(Log()));
  EXPECT_EQ(full, std::filesystem::file_size(Errors()));
  LogMessage("the user's own line @E");
  EXPECT_GT(std::filesystem::file_size(Log()), full);
  EXPECT_GT(std::filesystem::file_size(Errors()), full);
  clock_.SetNow(Local(2005, 2, 3, 9, 7, 10));  // nothing left unsaid for later tests
  LogMessage("next window");
}

}  // namespace
