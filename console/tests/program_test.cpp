// The program tessaroval as installed: it says where its log is, ends with
// the desktop session (Ctrl-C, SIGHUP, SIGTERM), and a second copy hands its
// request to the first (a dial link's number reaches the first copy's call
// list), "-r" replacing it.
#include "kt_accented_texts.h"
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

namespace {

std::string DataFile(const char* name) {
  std::ifstream in(kt::client::DataFolder() / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A contact list left in Windows-1252 by a program of the Western ANSI page:
// the program started on it keeps every record (the next save writes the
// texts in UTF-8), names the one it must refuse with its line, and, started
// again, reads them back whole.
TEST_F(ProgramTest, AContactListInWindows1252KeepsEveryRecordAcrossSavesAndRestarts) {
  std::string file;
  int id = 0;
  for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
    if (t.cp1252.empty()) continue;
    file += "ID=" + std::to_string(++id) + "\r\nCAT=Sales\r\nNAME=" + t.cp1252 + "\r\nCOMPANY=" + t.cp1252 +
            "\r\nWORK1=2125550100\r\nDEF=1\r\n";
  }
  file += "ID=50\r\nCAT=Sales\r\nNAME=Bad\x81\r\nWORK1=2125550100\r\n";
  const std::size_t id_line = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')) - 3;
  std::filesystem::create_directories(kt::client::DataFolder());
  std::ofstream(kt::client::DataFolder() / "grpitems.dat", std::ios::binary) << file;

  for (const char* link : {"qvc://2125550198/", "qvc://2125550199/"}) {
    SCOPED_TRACE(link);
    Copy& copy = Start();
    ASSERT_TRUE(WaitForPublishedWindow(copy));
    Copy& dial = Start(link);
    EXPECT_EQ(0, WaitForEnd(dial));
    const std::string number = std::string(link).substr(6, 10);
    EXPECT_TRUE(WaitForStoredParty(
        copy, "NAME=" + number.substr(0, 3) + "-" + number.substr(3, 3) + "-" + number.substr(6)));
    kill(copy.pid, SIGTERM);
    EXPECT_EQ(0, WaitForEnd(copy));
    const std::string saved = DataFile("grpitems.dat");
    for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
      if (t.cp1252.empty()) continue;
      EXPECT_NE(std::string::npos, saved.find("NAME=" + t.utf8 + "\r\nCOMPANY=" + t.utf8 + "\r\n")) << t.utf8;
    }
  }
  // The refused record is named once, by the start that found it.
  const std::string errors = DataFile("ERROR.LOG");
  const std::string refused = " line " + std::to_string(id_line) + ": the record is left out";
  EXPECT_NE(std::string::npos, errors.find(refused)) << errors;
  EXPECT_EQ(errors.find(refused), errors.rfind(refused)) << errors;
}

}  // namespace
