// Semantics that only show between processes, against real child processes
// (the kernel_probe helper) started through CreateProcessA itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>

#include "kt_test_root.h"
#include "win32/fake_clock.h"
#include "win32/filemapping.h"
#include "win32/process.h"
#include "win32/sync.h"

namespace {

namespace fs = std::filesystem;
// The probe program, whose path comes from the KT_PROBE_PATH macro.
constexpr const char* kProbe = KT_PROBE_PATH;

// A pipe whose write end the child inherits (not close-on-exec).
struct Pipe {
  // pipe() sets no close-on-exec flag, so both ends reach the child, which is told by number which
  // end to use.
  Pipe() { EXPECT_EQ(0, pipe(fd)); }
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
  std::string writer() const { return std::to_string(fd[1]); }
  std::string reader() const { return std::to_string(fd[0]); }
  // Marking the slot -1 keeps the destructor from closing the descriptor a second time.
  void CloseWriter() {
    close(fd[1]);
    fd[1] = -1;
  }
  // The next byte, or 0 when none came within 20 s (a broken test, not a timing).
  char Read() {
    // The probe writes '1' once it holds what it was asked to hold, and '2' after letting it go.
    pollfd p{fd[0], POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, 20000) == 1 && read(fd[0], &c, 1) == 1) return c;
    return 0;
  }
  void Write(char c) { EXPECT_EQ(1, write(fd[1], &c, 1)); }
  int fd[2] = {-1, -1};
};

// Start only records a failure, with the command line and last error, and then returns the zeroed
// process information. Kill sends SIGKILL, using dwProcessId as the pid, and waits on the process
// handle so the child has surely ended before its handles close.
class CrossProcessTest : public KtTestRoot {
 protected:
  // Starts `command_line` and returns its process information.
  PROCESS_INFORMATION Start(std::string command_line, const char* directory = nullptr) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory,
                               &si, &pi))
        << command_line << " error " << GetLastError();
    return pi;
  }
  void Kill(const PROCESS_INFORMATION& pi) {
    kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // Quoted, so the probe's path stays one argument even if it holds spaces.
  std::string Probe() const { return std::string("\"") + kProbe + "\""; }
};

// The probe holds the named mutex, writes '1', and on reading 'r' from the release pipe lets it go
// and writes '2'. CreateMutexA asking for ownership of an existing name returns a handle without
// ownership, so the zero wait times out.
TEST_F(CrossProcessTest, AMutexHeldByAnotherProcessTimesOutOnTheClockAndIsTakenWhenReleased) {
  Pipe ready, release;
  PROCESS_INFORMATION child =
      Start(Probe() + " hold-mutex _Add_Leg_Mutex_ " + ready.writer() + " " + release.reader());
  ASSERT_EQ('1', ready.Read());
  HANDLE m = CreateMutexA(nullptr, TRUE, "_Add_Leg_Mutex_");
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(m, 0));
  {
    // The mutex is changed by another process and so needs polling, yet the ten-second timeout
    // follows the fake clock. The wait ends only when the test advances 10000 ms, after
    // WaitForWaiters shows the waiter is asleep.
    kt::clock::FakeClock fake;
    kt::clock::ScopedClock use(fake);
    auto waited = std::async(std::launch::async, [m] { return WaitForSingleObject(m, 10000); });
    ASSERT_TRUE(fake.WaitForWaiters(1));
    fake.Advance(10000);
    EXPECT_EQ(WAIT_TIMEOUT, waited.get());
  }
  // The waiter releases the mutex on its own thread, because a mutex is owned by the thread that
  // took it.
  auto waited = std::async(std::launch::async, [m] {
    DWORD r = WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
    return r;
  });
  release.Write('r');
  EXPECT_EQ('2', ready.Read());
  EXPECT_EQ(WAIT_OBJECT_0, waited.get());
  Kill(child);
  CloseHandle(m);
}

// Killing the owner leaves the mutex abandoned. The next zero wait reports WAIT_ABANDONED and
// takes ownership with it, which is why ReleaseMutex succeeds.
TEST_F(CrossProcessTest, AMutexOfAKilledOwnerIsAbandonedAndCanBeTaken) {
  Pipe ready, release;
  PROCESS_INFORMATION child =
      Start(Probe() + " hold-mutex Tessaroval " + ready.writer() + " " + release.reader());
  ASSERT_EQ('1', ready.Read());
  HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "Tessaroval");
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(m, 0));
  Kill(child);
  EXPECT_EQ(WAIT_ABANDONED, WaitForSingleObject(m, 0));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));  // released cleanly this time
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
  // Once the last handle is closed, no file of the mutex stays in the run folder.
  EXPECT_FALSE(fs::exists(run() / "Tessaroval.mutex"));
}

const char kBlock[] = "CInstanceChecker_MMF_{b84fe794-be42-4823-a22c-3099e0fd7baf}";

// Gives 0 both when the block cannot be opened and when it holds zero; the check of a freshly
// created block relies on that.
std::uint32_t ReadBlock(DWORD access) {
  HANDLE h = OpenFileMappingA(access, FALSE, kBlock);
  if (!h) return 0;
  void* view = MapViewOfFile(h, access, 0, 0, 0);
  std::uint32_t value = 0;
  if (view) std::memcpy(&value, view, sizeof value);
  CloseHandle(h);  // the view keeps the block while it is read
  if (view) UnmapViewOfFile(view);
  return value;
}

// Runs twice, once opening after the kill before creating and once creating at once. Both times
// the stale file of the dead holder must give way to a fresh, zero-filled block.
TEST_F(CrossProcessTest, ABlockExistsOnlyWhileALiveProcessHoldsIt) {
  for (bool reopen_first : {true, false}) {
    Pipe ready;
    PROCESS_INFORMATION child = Start(Probe() + " hold-map " + kBlock + " " + ready.writer() + " 0x12345678");
    ASSERT_EQ('1', ready.Read());
    EXPECT_EQ(0x12345678u, ReadBlock(FILE_MAP_READ));
    EXPECT_EQ(0x12345678u, ReadBlock(FILE_MAP_ALL_ACCESS));
    // Creating a live block again returns a handle to it and sets ERROR_ALREADY_EXISTS.
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, kBlock);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    CloseHandle(again);
    // Every file in the run folder must be readable and writable by its owner only.
    for (const auto& entry : fs::directory_iterator(run())) {
      struct stat st {};
      ASSERT_EQ(0, stat(entry.path().c_str(), &st));
      EXPECT_EQ(0600u, st.st_mode & 0777) << entry.path();
    }
    Kill(child);  // its file stays behind, stale
    if (reopen_first) {
      // Opening looks past the file the killed holder left and reports the block as not there.
      EXPECT_EQ(nullptr, OpenFileMappingA(FILE_MAP_READ, FALSE, kBlock));
      EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    }
    HANDLE fresh = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, kBlock);
    ASSERT_NE(nullptr, fresh);
    // ERROR_SUCCESS shows that the stale file was not taken for a live block.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    EXPECT_EQ(0u, ReadBlock(FILE_MAP_READ));
    CloseHandle(fresh);
    // With its last handle closed and no view mapped, the block is gone.
    EXPECT_EQ(nullptr, OpenFileMappingA(FILE_MAP_READ, FALSE, kBlock));
  }
}

// A read-only handle cannot give a writable view, and a block file that others could read is
// refused on open. The file itself lasts until the last view is unmapped.
TEST_F(CrossProcessTest, ABlockFileOthersCouldReadIsRefused) {
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, kBlock);
  ASSERT_NE(nullptr, h);
  void* view = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 4);
  ASSERT_NE(nullptr, view);
  HANDLE reader = OpenFileMappingA(FILE_MAP_READ, FALSE, kBlock);
  EXPECT_EQ(nullptr, MapViewOfFile(reader, FILE_MAP_WRITE, 0, 0, 4));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  fs::path file;
  for (const auto& entry : fs::directory_iterator(run())) {
    if (entry.path().extension() == ".map") file = entry.path();
  }
  ASSERT_FALSE(file.empty());
  // Readable by group and others, the file is refused, although the block is still live.
  chmod(file.c_str(), 0644);
  EXPECT_EQ(nullptr, OpenFileMappingA(FILE_MAP_READ, FALSE, kBlock));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  chmod(file.c_str(), 0600);
  CloseHandle(reader);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(file));  // the view still holds the block
  UnmapViewOfFile(view);
  EXPECT_FALSE(fs::exists(file));
}

// The probe's record of its working folder and argv.
std::pair<std::string, std::vector<std::string>> ReadRecord(const fs::path& file) {
  // The first line is the working folder; the rest is argv, with NUL bytes between the arguments.
  std::ifstream in(file, std::ios::binary);
  std::string cwd;
  std::getline(in, cwd);
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> argv;
  for (std::size_t start = 0; start < rest.size();) {
    std::size_t end = rest.find('\0', start);
    argv.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return {cwd, argv};
}

// KT_PROBE_OUT and KT_PROBE_READY_FD tell the probe where to write its record and which descriptor
// to send '1' on. The copy named "Kt Probe" puts a space in both the folder and the file name.
// TearDown puts the opener back because one test points it at the probe.
class LaunchTest : public CrossProcessTest {
 protected:
  void SetUp() override {
    CrossProcessTest::SetUp();
    setenv("KT_PROBE_OUT", (root_ / "record").c_str(), 1);
    setenv("KT_PROBE_READY_FD", ready_.writer().c_str(), 1);
    fs::create_directories(root_ / "Program Files" / "work dir");
    fs::copy_file(kProbe, root_ / "Program Files" / "Kt Probe");
  }
  void TearDown() override {
    unsetenv("KT_PROBE_OUT");
    unsetenv("KT_PROBE_READY_FD");
    kt::process::SetUrlOpener("xdg-open");
    CrossProcessTest::TearDown();
  }
  Pipe ready_;
};

TEST_F(LaunchTest, AWindowsCommandLineReachesTheChildAsItsArgumentText) {
  // A backslashed path with ".exe", as the callers build it, in quotes.
  std::string program = (root_ / "Program Files").string() + "\\Kt Probe.exe";
  const std::string args = "20,0A1B,2,0C3D \"two words\" a\\\"b";
  std::string work = (root_ / "Program Files" / "work dir").string();
  // The file has no ".exe", yet the child starts in the given working folder and sees the program
  // text exactly as passed in its argv[0].
  PROCESS_INFORMATION pi = Start("\"" + program + "\" " + args, work.c_str());
  ASSERT_EQ('1', ready_.Read());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  auto [cwd, argv] = ReadRecord(root_ / "record");
  EXPECT_EQ(work, cwd);
  ASSERT_EQ(4u, argv.size());
  EXPECT_EQ(program, argv[0]);
  EXPECT_EQ((std::vector<std::string>{"20,0A1B,2,0C3D", "two words", "a\"b"}),
            std::vector<std::string>(argv.begin() + 1, argv.end()));
  std::vector<const char*> raw;
  for (const auto& a : argv) raw.push_back(a.c_str());
  // Rebuilding the child's arguments gives back the exact argument text, so no quoting was lost on
  // the way.
  EXPECT_EQ(args, kt::process::CommandLineFromArgs(static_cast<int>(raw.size()), raw.data()));
}

TEST_F(LaunchTest, TheShellStartsProgramsAndHandsAddressesToTheOpener) {
  std::string program = "\"" + (root_ / "Program Files" / "Kt Probe").string() + "\"";
  std::string work = (root_ / "Program Files" / "work dir").string();
  // ShellExecuteA reports success with a value above 32; the quoted program starts with "-r" as
  // its only argument.
  EXPECT_GT(
      reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", program.c_str(), "-r", work.c_str(), 1)),
      32);
  ASSERT_EQ('1', ready_.Read());
  auto [cwd, argv] = ReadRecord(root_ / "record");
  EXPECT_EQ(work, cwd);
  EXPECT_EQ((std::vector<std::string>{(root_ / "Program Files" / "Kt Probe").string(), "-r"}), argv);

  // With the probe as URL opener, the address reaches it whole as one argument, spaces and query
  // included.
  kt::process::SetUrlOpener(kProbe);
  const char* page = "https://www.example.com/help?topic=log in&id=7";
  EXPECT_GT(reinterpret_cast<std::intptr_t>(ShellExecuteA(0, "open", page, nullptr, nullptr, 1)), 32);
  ASSERT_EQ('1', ready_.Read());
  EXPECT_EQ((std::vector<std::string>{kProbe, page}), ReadRecord(root_ / "record").second);

  // WinExec reports success with a value above 31 and splits the rest of its line into arguments.
  EXPECT_GT(WinExec((program + " 99").c_str(), 1), 31u);
  ASSERT_EQ('1', ready_.Read());
  EXPECT_EQ("99", ReadRecord(root_ / "record").second.at(1));
}

// A "mailto:" address goes to the real xdg-email, which hands it on whole,
// spaces in the subject and all, to the user's mail program: here its hook
// (xdg-email-hook.sh, found on PATH before anything else) records it.
TEST_F(LaunchTest, TheShellHandsMailAddressesToXdgEmail) {
  // bin goes first on PATH so the hook is found before anything else. The verb "OPEN" in capitals
  // still counts as open.
  const fs::path bin = root_ / "bin";
  fs::create_directories(bin);
  fs::copy_file(kProbe, bin / "xdg-email-hook.sh");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const char* mail =
      "mailto:support@example.com?subject=Desktop Customer Service Request&body=[Describe it here]%0A%0Aend";
  const auto result = reinterpret_cast<std::intptr_t>(ShellExecuteA(0, "OPEN", mail, nullptr, nullptr, 1));
  // PATH is put back before any assertion, since a failing ASSERT returns at once and would leave
  // it changed.
  const char ready = ready_.Read();
  setenv("PATH", path.c_str(), 1);
  EXPECT_GT(result, 32);
  ASSERT_EQ('1', ready);
  const std::vector<std::string> argv = ReadRecord(root_ / "record").second;
  ASSERT_EQ(2u, argv.size());
  EXPECT_EQ(mail, argv[1]);
}

// A quoted path whose folder is missing gives ERROR_PATH_NOT_FOUND. A bare name found nowhere
// gives ERROR_FILE_NOT_FOUND. A missing working folder gives ERROR_DIRECTORY.
TEST_F(LaunchTest, StartFailuresAreReportedWithTheirCodes) {
  std::string missing = "\"" + (root_ / "nowhere" / "tessaroval.exe").string() + "\" -r";
  std::string present = "\"" + (root_ / "Program Files" / "Kt Probe").string() + "\"";
  STARTUPINFOA si{};
  PROCESS_INFORMATION pi{};
  EXPECT_FALSE(
      CreateProcessA(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
  std::string bare = "no-such-program-here";
  EXPECT_FALSE(CreateProcessA(nullptr, bare.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  const std::string no_dir = (root_ / "no such folder").string();
  EXPECT_FALSE(
      CreateProcessA(nullptr, present.data(), nullptr, nullptr, FALSE, 0, nullptr, no_dir.c_str(), &si, &pi));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
  // ShellExecuteA answers with its own small codes: an empty quoted program is SE_ERR_FNF, and the
  // verb "print" is SE_ERR_NOASSOC.
  EXPECT_EQ(SE_ERR_FNF,
            reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", "\"\"", nullptr, nullptr, 1)));
  EXPECT_EQ(SE_ERR_NOASSOC, reinterpret_cast<std::intptr_t>(
                                ShellExecuteA(nullptr, "print", present.c_str(), nullptr, nullptr, 1)));
  // WinExec returns the Win32 error itself, which is below 32.
  EXPECT_EQ(static_cast<UINT>(ERROR_PATH_NOT_FOUND), WinExec(missing.c_str(), 1));
}

// Names match regardless of case, with or without ".exe", but a shorter prefix does not match.
// Children that were killed are no longer found.
TEST_F(CrossProcessTest, ProcessesAreFoundByProgramNameWithoutRegardToCase) {
  fs::copy_file(kProbe, root_ / "KtEnumProbe");
  std::vector<PROCESS_INFORMATION> children;
  for (int i = 0; i < 2; ++i) {
    Pipe ready;
    children.push_back(Start("\"" + (root_ / "KtEnumProbe").string() + "\" wait " + ready.writer()));
    ASSERT_EQ('1', ready.Read());
  }
  std::vector<DWORD> expected{children[0].dwProcessId, children[1].dwProcessId};
  std::sort(expected.begin(), expected.end());
  for (const char* name : {"ktenumprobe.exe", "KTENUMPROBE", "KtEnumProbe"}) {
    std::vector<DWORD> found = kt::process::FindProcessesByName(name);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(expected, found) << name;
  }
  EXPECT_TRUE(kt::process::FindProcessesByName("ktenumprob").empty());
  for (const auto& child : children) Kill(child);
  EXPECT_TRUE(kt::process::FindProcessesByName("ktenumprobe.exe").empty());

  // The running test program is found too, under the file name that /proc/self/exe points at.
  std::string self = fs::read_symlink("/proc/self/exe").filename().string();
  std::vector<DWORD> found = kt::process::FindProcessesByName(self);
  EXPECT_NE(found.end(), std::find(found.begin(), found.end(), GetCurrentProcessId()));
}

}  // namespace
