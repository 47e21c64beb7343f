// The program tessaroval as installed: it says where its log is, ends with
// the desktop session (Ctrl-C, SIGHUP, SIGTERM), and a second copy hands its
// request to the first (a dial link's number reaches the first copy's call
// list), "-r" replacing it.
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;
using program_test::Copy;
using program_test::ProgramTest;

TEST_F(ProgramTest, SaysWhereItsLogIsAndEndsWithTheDesktopSession) {
  for (const int sig : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const std::size_t before = Log().size();
    // Started as a shell's background job is: with SIGINT ignored.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &previous);
    Copy& copy = Start();
    sigaction(SIGINT, &previous, nullptr);
    ASSERT_TRUE(WaitForPublishedWindow(copy));
    kill(copy.pid, sig);
    EXPECT_EQ(0, WaitForEnd(copy));
    // The exit logs off through the network library, whose trace goes to its
    // log: nothing of it reaches standard output.
    EXPECT_EQ("Tessaroval Desktop (no display: windows are headless). Log: " +
                  (kt::client::DataFolder() / "KQV.LOG").string() + "\nTessaroval Desktop has ended.\n",
              copy.output);
    const std::string log = Log().substr(before);
    EXPECT_NE(std::string::npos, log.find("***Starting primary instance***"));
    EXPECT_NE(std::string::npos, log.find("The desktop session ends (signal " + std::to_string(sig) + ")"));
    EXPECT_NE(std::string::npos, log.find("***Closing primary instance***"));
  }
}

// SIGUSR1 from another process is not the program's own: the watcher of the
// desktop session's signals stays, and SIGTERM still ends the program.
TEST_F(ProgramTest, AStraySigusr1LeavesItToEndWithTheDesktopSession) {
  Copy& copy = Start();
  ASSERT_TRUE(WaitForPublishedWindow(copy));
  ASSERT_EQ(0, kill(copy.pid, SIGUSR1));
  ASSERT_EQ(0, kill(copy.pid, SIGTERM));
  EXPECT_EQ(0, WaitForEnd(copy)) << "it still runs after SIGTERM";
  const std::string log = Log();
  EXPECT_NE(std::string::npos,
            log.find("A SIGUSR1 from process " + std::to_string(getpid()) + " is ignored"));
  EXPECT_NE(std::string::npos, log.find("The desktop session ends (signal " + std::to_string(SIGTERM) + ")"));
}

TEST_F(ProgramTest, ASecondCopyHandsItsRequestToTheFirstAndRestartReplacesIt) {
  Copy& first = Start();
  ASSERT_TRUE(WaitForPublishedWindow(first));

  // The run that supervises the copies learns of a clean exit from the
  // note a closed copy leaves, whoever started it; a copy that hands its
  // request over leaves none, and says where its request went.
  const fs::path note = root_ / "exit-note";
  setenv("TESSAROVAL_EXIT_NOTE", note.c_str(), 1);
  Copy& second = Start("99");
  EXPECT_EQ(0, WaitForEnd(second));
  EXPECT_EQ(0, waitpid(first.pid, nullptr, WNOHANG)) << "the first copy runs on";
  EXPECT_NE(
      std::string::npos,
      second.output.find("Tessaroval Desktop: the request went to the running client; this copy ends.\n"))
      << second.output;
  EXPECT_EQ(std::string::npos, second.output.find("has ended")) << second.output;
  EXPECT_FALSE(fs::exists(note)) << "a copy that handed its request over left an exit note";

  // A dial link: the number goes onto the first copy's call list (and, as it
  // is not logged in, waits there), stored with the list.
  Copy& link = Start("qvc://2125550199/");
  EXPECT_EQ(0, WaitForEnd(link));
  EXPECT_TRUE(WaitForStoredParty(first, "NAME=212-555-0199"));

  // A copy started by hand with "-r" replaces the first; its close leaves
  // the note naming it, in place of the one the replaced copy left.
  Copy& replacement = Start("-r");
  EXPECT_EQ(0, WaitForEnd(first));
  ASSERT_TRUE(WaitForPublishedWindow(replacement));
  const pid_t replacement_pid = replacement.pid;
  kill(replacement.pid, SIGTERM);
  EXPECT_EQ(0, WaitForEnd(replacement));
  unsetenv("TESSAROVAL_EXIT_NOTE");
  EXPECT_EQ("closed " + std::to_string(replacement_pid) + "\n", ReadFile(note));
  EXPECT_EQ(0600u, static_cast<unsigned>(fs::status(note).permissions() & fs::perms::all));

  const std::string log = Log();
  for (const char* text : {"***Starting secondary instance***", "Sending WM_REFRESH_ACTSEL",
                           "Zentrimax source: OUTLOOK_BROWSER_INSPECTOR | phone= 2125550199",
                           "Activated primary instance", "Restart detected... closing primary instance...",
                           "-> WM_FORCE_CLOSE rcvd", "***Primary instance reassigned***"}) {
    EXPECT_NE(std::string::npos, log.find(text)) << text;
  }
}

}  // namespace
