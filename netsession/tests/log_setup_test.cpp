// The network log: its file name, mode and outputs. Each test runs in a
// temporary current directory, because the log folder is relative to it.
#include <ace/Log_Msg.h>
#include <ace/Thread_Manager.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LogFolder.h"
#include "NetLog.h"
#include "kelmo/LogSetup.h"
#include "kelmo/ProtocolStrings.h"

namespace fs = std::filesystem;

namespace {

TEST(LogSetupFileName, IsTheUnpaddedDateAndTime) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char* name;
  };
  const Case cases[] = {
      {2005, 6, 2, 4, 13, 3, "log/qvr200562_4133.out"},
      {2005, 12, 31, 23, 59, 59, "log/qvr20051231_235959.out"},
      {2005, 1, 12, 0, 0, 0, "log/qvr2005112_000.out"},
      {2005, 11, 2, 0, 0, 0, "log/qvr2005112_000.out"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, LogSetup::make_file_name(TXT_LOG_NAME, c.y, c.mo, c.d, c.h, c.mi, c.s));
  }
}

// 2 June 2005, 04:13:03.25 in the test's time zone (UTC).
std::chrono::system_clock::time_point june_2005() {
  std::tm t{};
  t.tm_year = 105;
  t.tm_mon = 5;
  t.tm_mday = 2;
  t.tm_hour = 4;
  t.tm_min = 13;
  t.tm_sec = 3;
  return std::chrono::system_clock::from_time_t(timegm(&t)) + std::chrono::milliseconds(250);
}

class LogSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    char tmpl[] = "/tmp/ktnetlog.XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    fs::current_path(dir_);
    savedFlags_ = ACE_LOG_MSG->flags();
    savedMask_ = ACE_LOG_MSG->priority_mask(ACE_Log_Msg::PROCESS);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
    ACE_LOG_MSG->clr_flags(ACE_LOG_MSG->flags());
    ACE_LOG_MSG->set_flags(savedFlags_);
    ACE_LOG_MSG->priority_mask(savedMask_, ACE_Log_Msg::PROCESS);
  }
  // What the session object's constructor does.
  static void set_up(LogSetup& log) {
    log.set_program_name(TXT_LOG_NAME);
    log.set_priority_mask(LM_ERROR | LM_DEBUG | LM_TRACE);
    log.open_file();
    log.echo_to_stderr();
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path dir_, old_;
  u_long savedFlags_ = 0, savedMask_ = 0;
};

ACE_THR_FUNC_RETURN log_from_library_thread(void*) {
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("[%D]from a library thread\n")));
  return 0;
}

TEST_F(LogSetupTest, WritesTheTracePrioritiesToAnOwnerOnlyFile) {
  fs::create_directory("log");
  LogSetup log(june_2005);
  set_up(log);
  EXPECT_EQ(134, log.priority_mask());
  ASSERT_EQ("log/qvr200562_4133.out", log.file_name());
  struct stat st {};
  ASSERT_EQ(0, stat(log.file_name().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  ACE_DEBUG((LM_DEBUG, ACE_TEXT("[%D]debug line\n")));
  ACE_DEBUG((LM_TRACE, ACE_TEXT("trace line\n")));
  ACE_DEBUG((LM_ERROR, ACE_TEXT("[%D]error line\n")));
  ACE_DEBUG((LM_INFO, ACE_TEXT("[%D]info line\n")));
  ACE_Thread_Manager::instance()->spawn(log_from_library_thread);
  ACE_Thread_Manager::instance()->wait();

  const std::string text = read(log.file_name());
  EXPECT_NE(std::string::npos, text.find("]debug line\n"));
  EXPECT_NE(std::string::npos, text.find("\ntrace line\n"));
  EXPECT_NE(std::string::npos, text.find("]error line\n"));
  EXPECT_NE(std::string::npos, text.find("]from a library thread\n"));
  EXPECT_EQ(std::string::npos, text.find("info line"));
  EXPECT_EQ('[', text[0]);  // no program name, host or priority before the line

  log.close_file();
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("after close\n")));
  EXPECT_EQ(std::string::npos, read("log/qvr200562_4133.out").find("after close"));
}

TEST_F(LogSetupTest, ASessionWhoseNameCollidesAppends) {
  fs::create_directory("log");
  {
    LogSetup first(june_2005);
    set_up(first);
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("first session\n")));
  }
  LogSetup second(june_2005);
  set_up(second);
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("second session\n")));
  const std::string text = read(second.file_name());
  EXPECT_NE(std::string::npos, text.find("first session\n"));
  EXPECT_NE(std::string::npos, text.find("second session\n"));
}

// What was planted in the log file's place is neither followed nor written:
// a link to another file, a FIFO, a folder, a file of another user. The
// user's own file keeps its lines and is made owner-only.
TEST_F(LogSetupTest, RefusesAnythingButTheUsersOwnRegularFile) {
  fs::create_directory("log");
  const std::string name = "log/qvr200562_4133.out";
  {
    std::ofstream("victim") << "keep\n";
    fs::create_symlink(fs::absolute("victim"), name);
    LogSetup log(june_2005);
    log.set_program_name(TXT_LOG_NAME);
    EXPECT_EQ(-1, log.open_file());
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("not into the link\n")));
    EXPECT_EQ("keep\n", read("victim"));
    fs::remove(name);
  }
  {
    ASSERT_EQ(0, mkfifo(name.c_str(), 0600));
    LogSetup log(june_2005);
    log.set_program_name(TXT_LOG_NAME);
    EXPECT_EQ(-1, log.open_file());  // at once: no reader is waited for
    fs::remove(name);
  }
  {
    fs::create_directory(name);
    LogSetup log(june_2005);
    log.set_program_name(TXT_LOG_NAME);
    EXPECT_EQ(-1, log.open_file());
    fs::remove(name);
  }
  if (geteuid() == 0) {
    std::ofstream(name) << "theirs\n";
    ASSERT_EQ(0, chown(name.c_str(), 65534, 65534));
    LogSetup log(june_2005);
    log.set_program_name(TXT_LOG_NAME);
    EXPECT_EQ(-1, log.open_file());
    EXPECT_EQ("theirs\n", read(name));
    fs::remove(name);
  }
  std::ofstream(name) << "earlier\n";
  ASSERT_EQ(0, chmod(name.c_str(), 0644));
  LogSetup log(june_2005);
  set_up(log);
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("later\n")));
  struct stat st {};
  ASSERT_EQ(0, stat(name.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ("earlier\nlater\n", read(name));
}

TEST_F(LogSetupTest, WithoutALogFolderOnlyStandardErrorIsWritten) {
  LogSetup log(june_2005);
  log.set_program_name(TXT_LOG_NAME);
  EXPECT_EQ(-1, log.open_file());
  log.echo_to_stderr();
  ACE_DEBUG((LM_DEBUG, ACE_TEXT("still logging\n")));
  EXPECT_FALSE(fs::exists("log"));
  EXPECT_TRUE(ACE_LOG_MSG->flags() & ACE_Log_Msg::STDERR);
  EXPECT_FALSE(ACE_LOG_MSG->flags() & ACE_Log_Msg::OSTREAM);
}

// Each session leaves a file: at the next session's start the oldest of the
// library's files go until the others hold at most 64 MiB and number at most
// 50; a file too large to fit goes alone. The file in use (here an old one
// whose name the new session shares) stays, and so does everything that is
// not the library's own file.
TEST_F(LogSetupTest, ASessionPrunesTheOldestFilesOfEarlierSessions) {
  constexpr auto kMiB = std::uintmax_t{1} << 20;
  const struct {
    const char* name;
    int files;
    std::uintmax_t size;  // each (sparse)
    int kept;             // the newest
    int large = -1;       // this one has 65 MiB
  } cases[] = {
      {"by size", 10, 10 * kMiB, 6},
      {"by number", 60, 1000, 50},
      {"all within the bounds", 5, kMiB, 5},
      {"one file over the bound", 5, kMiB, 5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("log");
    fs::create_directory("log");
    const auto now = fs::file_time_type::clock::now();
    auto file = [](int i) { return "log/qvr2005" + std::to_string(i) + "_1.out"; };
    for (int i = 0; i < c.files; ++i) {
      std::ofstream(file(i)).close();
      fs::resize_file(file(i), i == c.large ? 65 * kMiB : c.size);
      fs::last_write_time(file(i), now - std::chrono::hours(c.files - i));  // higher i: newer
    }
    const std::string inUse = "log/qvr200562_4133.out";
    std::ofstream(inUse) << "an old session of the same name\n";
    fs::last_write_time(inUse, now - std::chrono::hours(1000));
    std::ofstream("log/notes.txt") << "mine\n";
    fs::last_write_time("log/notes.txt", now - std::chrono::hours(1000));
    std::ofstream("outside.out") << "elsewhere\n";
    fs::create_symlink(fs::absolute("outside.out"), "log/qvr1_1.out");

    LogSetup log(june_2005);
    set_up(log);
    ACE_DEBUG((LM_DEBUG, ACE_TEXT("[%D]after the pruning\n")));
    for (int i = 0; i < c.files; ++i) {
      EXPECT_EQ(i >= c.files - c.kept && i != c.large, fs::exists(file(i))) << file(i);
    }
    EXPECT_NE(std::string::npos, read(inUse).find("after the pruning"));
    EXPECT_EQ(c.kept < c.files || c.large >= 0, read(inUse).find(" older log files (") != std::string::npos);
    EXPECT_TRUE(fs::exists("log/notes.txt"));
    EXPECT_TRUE(fs::is_symlink("log/qvr1_1.out"));
    EXPECT_EQ("elsewhere\n", read("outside.out"));
    fs::remove("outside.out");
  }
}

// A session's file that reaches its limit goes on in the next part; each
// new part prunes the folder, so the newest lines are kept, the oldest files
// go, and no file passes its limit. Where no next part can be opened, the
// file ends with a line saying so, within its limit.
TEST_F(LogSetupTest, AFullFileGoesOnInTheNextPartAndTheOldestFilesGo) {
  constexpr std::uint64_t kFile = 16 * 1024;
  constexpr std::uint64_t kKeep = 40 * 1024;
  logfolder::set_bounds({kFile, kKeep, 50});
  struct Restore {
    ~Restore() { logfolder::set_bounds({}); }
  } restore;
  fs::create_directory("log");
  std::ofstream("log/qvr2004_1.out") << "an earlier session\n";
  fs::last_write_time("log/qvr2004_1.out", fs::file_time_type::clock::now() - std::chrono::hours(1));
  {
    LogSetup log(june_2005);
    set_up(log);
    ACE_LOG_MSG->clr_flags(ACE_Log_Msg::STDERR);
    for (int i = 0; i < 2000; ++i) KLOG(LM_DEBUG, "[%D]line %d of many\n", i);
  }
  std::uint64_t total = 0;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("log")) {
    EXPECT_LE(entry.file_size(), kFile) << entry.path();
    total += entry.file_size();
    names.push_back(entry.path().filename().string());
  }
  EXPECT_LE(total, kKeep + kFile);
  EXPECT_GE(names.size(), 3u);
  EXPECT_FALSE(fs::exists("log/qvr2004_1.out"));
  EXPECT_FALSE(fs::exists("log/qvr200562_4133.out")) << "the first part is the oldest";
  // The newest part (the highest number) holds the last line, and begins by
  // naming the one before, which ends naming it; the lines run on unbroken.
  unsigned newest = 0;
  for (const std::string& name : names) {
    newest = std::max(newest, static_cast<unsigned>(std::stoul(name.substr(name.rfind('_') + 1))));
  }
  const std::string part = "log/qvr200562_4133_" + std::to_string(newest) + ".out";
  const std::string before = "log/qvr200562_4133_" + std::to_string(newest - 1) + ".out";
  const std::string text = read(part);
  EXPECT_NE(std::string::npos,
            text.find("]The log continues from qvr200562_4133_" + std::to_string(newest - 1) + ".out\n"));
  EXPECT_TRUE(text.ends_with("]line 1999 of many\n")) << text.substr(text.size() - 100);
  const std::string last = read(before);
  EXPECT_TRUE(last.ends_with("]The log continues in qvr200562_4133_" + std::to_string(newest) + ".out\n"));
  const size_t at = last.rfind("]line ");
  const int lastBefore = std::stoi(last.substr(at + 6));
  EXPECT_NE(std::string::npos, text.find("]line " + std::to_string(lastBefore + 1) + " of many\n"));

  // No part can be opened (a folder is in the next one's place): the file
  // stops within its limit.
  fs::remove_all("log");
  fs::create_directories("log/qvr200562_4133_1.out");
  {
    LogSetup log(june_2005);
    set_up(log);
    ACE_LOG_MSG->clr_flags(ACE_Log_Msg::STDERR);
    for (int i = 0; i < 2000; ++i) KLOG(LM_DEBUG, "[%D]line %d of many\n", i);
  }
  const std::string stopped = read("log/qvr200562_4133.out");
  EXPECT_LE(stopped.size(), kFile);
  EXPECT_TRUE(stopped.ends_with("bytes: nothing more is written to it\n"))
      << stopped.substr(stopped.size() - 100);
}

// Standard error has one allowance for the process's life: a session that
// opens its log later does not start a new one.
TEST_F(LogSetupTest, StandardErrorHasOneAllowanceForTheProcess) {
  constexpr std::size_t kLimit = 4096;
  fs::create_directory("log");
  std::fflush(nullptr);
  const int saved = ::dup(STDERR_FILENO);
  const int captured = ::open("captured-stderr", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(captured, STDERR_FILENO);
  ::close(captured);
  netlog::set_stderr_limit(kLimit);
  for (int session = 0; session < 3; ++session) {
    LogSetup log([session] { return june_2005() + std::chrono::seconds(session); });
    set_up(log);
    for (int i = 0; i < 100; ++i) KLOG(LM_DEBUG, "[%D]line %d of session %d\n", i, session);
  }
  std::fflush(nullptr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  netlog::set_stderr_limit(netlog::kStderrLimit);
  const std::string text = read("captured-stderr");
  EXPECT_LE(text.size(), kLimit + 200);
  EXPECT_EQ(std::string::npos, text.find("of session 1\n"));
  size_t finals = 0;
  for (size_t at = text.find("Standard error has taken"); at != std::string::npos;
       at = text.find("Standard error has taken", at + 1)) {
    ++finals;
  }
  EXPECT_EQ(1u, finals);
  EXPECT_TRUE(text.ends_with("this process's 4096 bytes of log lines: nothing more is written to it\n"));
}

}  // namespace
