// Whether a program runs: over a scripted process list (names, modes, long
// lists, errors) and over this machine's real processes.
#include "client/RunningProcesses.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kt_test_root.h"
#include "win32/sync.h"
#include "win32/version.h"

namespace {

using kt::process::ProcessEntry;

// Builds a lister that always succeeds and replaces whatever `out` held with a copy of the fixed
// list; the lambda captures the vector by value, so each lister keeps its own entries however the
// caller's vector changes later.
kt::client::ProcessLister ListOf(std::vector<ProcessEntry> processes) {
  return [processes](std::vector<ProcessEntry>& out) {
    out = processes;
    return true;
  };
}

// The table shows the matching rules: case is ignored, and a query may add ".exe" that the entry
// lacks, but an entry's ".exe" must also be in the query, so "outlook" misses "OUTLOOK.EXE";
// prefixes never match. Mode 0 gives 1 when one copy runs, mode 1 gives 1 only for a second copy.
TEST(CountRunningProcesses, NamesAndModes) {
  // `one` holds a single copy of the program and `two` holds two copies that differ only in case,
  // which lets mode 1 tell them apart.
  const auto one = ListOf({{1, "bash"}, {2, "tessaroval"}, {3, "OUTLOOK.EXE"}});
  const auto two = ListOf({{1, "tessaroval"}, {2, "bash"}, {3, "Tessaroval"}});
  struct Case {
    const char* name;
    int mode;
    const kt::client::ProcessLister* lister;
    int expected;
  } cases[] = {
      {"tessaroval", 0, &one, 1},     {"tessaroval", 1, &one, 0},  {"TESSAROVAL.EXE", 1, &two, 1},
      {"tessaroval.exe", 0, &one, 1}, {"outlook.exe", 0, &one, 1}, {"act.exe", 0, &one, 0},
      {"tessaroval", -3, &two, 1},    {"tessarova", 0, &one, 0},   {"outlook", 0, &one, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, kt::client::CountRunningProcesses(c.name, c.mode, *c.lister))
        << c.name << " " << c.mode;
  }
}

// A busy machine runs hundreds of processes: a program far down the list
// still counts (a fixed window of 250 would report it as not running).
TEST(CountRunningProcesses, EveryProcessIsLookedAt) {
  // There are 1000 entries, with copies at index 10 and index 999, so the second copy lies far
  // past any early cut-off.
  std::vector<ProcessEntry> processes;
  for (DWORD id = 0; id < 1000; ++id) processes.push_back({id, "other"});
  processes[10].name = processes[999].name = "tessaroval";
  EXPECT_EQ(1, kt::client::CountRunningProcesses("tessaroval", 1, ListOf(processes)));
  // With only the copy at index 999 left, mode 1 sees one copy and gives 0, while mode 0 still
  // finds it and gives 1, which proves the last entry is reached.
  processes[10].name = "other";
  EXPECT_EQ(0, kt::client::CountRunningProcesses("tessaroval", 1, ListOf(processes)));
  EXPECT_EQ(1, kt::client::CountRunningProcesses("tessaroval", 0, ListOf(processes)));
}

TEST(CountRunningProcesses, Errors) {
  const auto list = ListOf({{1, "x"}});
  // An empty name and a 261-character name both give 632, while 260 characters is the longest name
  // still accepted and matched.
  EXPECT_EQ(632, kt::client::CountRunningProcesses("", 0, list));
  EXPECT_EQ(632, kt::client::CountRunningProcesses(std::string(261, 'x'), 0, list));
  EXPECT_EQ(
      1, kt::client::CountRunningProcesses(std::string(260, 'x'), 0, ListOf({{1, std::string(260, 'x')}})));
  EXPECT_EQ(632, CountRunningProcesses(nullptr, 0));
  // When the lister itself reports failure, the result is 605 rather than a count.
  EXPECT_EQ(605, kt::client::CountRunningProcesses("x", 0, [](std::vector<ProcessEntry>&) { return false; }));

  // The faked OS version decides the path: on NT with both version queries failing the result is
  // 606, and the Win32s platform gives 607.
  kt::version::OsVersion os;
  os.info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  os.plain_fails = os.extended_fails = true;
  kt::version::SetOsVersion(os);
  EXPECT_EQ(606, kt::client::CountRunningProcesses("x", 0, list));
  os.plain_fails = os.extended_fails = false;
  os.info.dwPlatformId = VER_PLATFORM_WIN32s;
  kt::version::SetOsVersion(os);
  EXPECT_EQ(607, kt::client::CountRunningProcesses("x", 0, list));
  // The other known platform compares the names as they come.
  os.info.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  kt::version::SetOsVersion(os);
  EXPECT_EQ(0, kt::client::CountRunningProcesses("x", 0, list));
  EXPECT_EQ(1, kt::client::CountRunningProcesses("x", 0, ListOf({{1, "X"}})));
  // Restores the real version so that later tests are not run against the faked platform.
  kt::version::ResetOsVersion();
}

class RealProcesses : public KtTestRoot {};

TEST_F(RealProcesses, SeesASecondCopyOfAProgram) {
  // A program of a name no other test uses.
  const std::string name = "ktcount" + std::to_string(getpid());
  // A copy of sleep under a name derived from the pid, so that no other process on the machine can
  // share the name being counted.
  const auto program = root_ / name;
  std::filesystem::copy_file("/bin/sleep", program);
  // Starts the copy with argument 1000 so it keeps running until it is killed; the path is quoted
  // because it could hold spaces.
  auto start = [&] {
    std::string line = "\"" + program.string() + "\" 1000";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info));
    return info;
  };
  // Kills the process by its id, then waits on its handle so that it has left the process list
  // before the final count, and closes both handles.
  auto stop = [](PROCESS_INFORMATION& info) {
    kill(static_cast<pid_t>(info.dwProcessId), SIGKILL);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  };
  EXPECT_EQ(0, CountRunningProcesses(name.c_str(), 0));
  PROCESS_INFORMATION first = start();
  EXPECT_EQ(1, CountRunningProcesses(name.c_str(), 0));
  // With one copy running, mode 1 gives 0 even though the upper-case ".EXE" form matches.
  EXPECT_EQ(0, CountRunningProcesses((name + ".EXE").c_str(), 1));
  PROCESS_INFORMATION second = start();
  // A second copy makes mode 1 report 1.
  EXPECT_EQ(1, CountRunningProcesses((name + ".exe").c_str(), 1));
  stop(first);
  stop(second);
  EXPECT_EQ(0, CountRunningProcesses(name.c_str(), 0));
}

}  // namespace
