// From the start of the program to its main window ready: tessaroval (the
// application object, settings, process count, single-instance block, main
// window with its menus, status strip and tray icon) against two minimal
// programs that show one window (one_window_program.cpp):
//   BM_OneWindowSameLibrariesReady  links and starts what the client links and
//                                   starts, display included: it loads the
//                                   same shared objects, so the comparison
//                                   with the client is the work of its start;
//   BM_OneWindowProgramReady        links the client's own libraries only and
//                                   loads about a third of the shared objects:
//                                   it shows what the loading itself costs.
// The counter "shared_objects" gives the shared objects each program has
// mapped once ready. A program counts as ready when its published window
// answers a message, that is when its user-interface thread has finished
// starting and runs its message loop. Each run's program is then ended (not
// timed). The three run interleaved (repetitions in random order); run with
// --benchmark_repetitions=5 and compare the medians.
//
// The settings exist already (a second start): a user's first start also
// writes the seeded values.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "client/InstanceChecker.h"
#include "interleaved_main.h"
#include "published_window.h"
#include "qvshared/QvContracts.h"
#include "ui/cross_process.h"
#include "win32/messages.h"
#include "win32/registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A TESSAROVAL_ROOT of its own in which `program` is installed.
class BenchRoot {
 public:
  explicit BenchRoot(const fs::path& program) {
    char path[] = "/tmp/ktbench.XXXXXX";
    root_ = mkdtemp(path);
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
    kt::registry::AllowMachineWrites(true);
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                   nullptr);
    Put(key, "InstallPath", program.parent_path().string());
    Put(key, "AppExecName", program.filename().string());
    RegCloseKey(key);
    kt::registry::AllowMachineWrites(false);
    kt::ui::StartCrossProcessMessages();
  }
  ~BenchRoot() {
    kt::ui::StopCrossProcessMessages();
    unsetenv("TESSAROVAL_ROOT");
    fs::remove_all(root_);
  }

 private:
  static void Put(HKEY key, const char* name, const std::string& value) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
  }
  fs::path root_;
};

// Starts `program`, waits until its window answers, and answers whether it did.
bool StartUntilReady(const fs::path& program, pid_t& pid) {
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  const timespec pause{0, 50'000};
  for (int tries = 0; tries < 200'000; ++tries) {
    if (HWND window = PublishedWindow()) {
      DWORD_PTR answer = 0;
      return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 10'000, &answer) != 0;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    nanosleep(&pause, nullptr);
  }
  return false;
}

// The shared objects `pid` has mapped.
int SharedObjects(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") != std::string::npos) objects.insert(path);
  }
  return static_cast<int>(objects.size());
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

void ProgramReady(benchmark::State& state, const fs::path& program) {
  BenchRoot root(program);
  pid_t pid = 0;
  if (!StartUntilReady(program, pid)) state.SkipWithError("the program did not start");  // seeds the settings
  End(pid);
  int objects = 0;
  for (auto _ : state) {
    if (!StartUntilReady(program, pid)) {
      state.SkipWithError("the program did not start");
      break;
    }
    state.PauseTiming();
    objects = SharedObjects(pid);
    End(pid);
    state.ResumeTiming();
  }
  state.counters["shared_objects"] = objects;
}

void BM_TessarovalReady(benchmark::State& state) { ProgramReady(state, KT_PROGRAM_PATH); }
BENCHMARK(BM_TessarovalReady)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_OneWindowSameLibrariesReady(benchmark::State& state) {
  ProgramReady(state, KT_SAME_LIBS_BASELINE_PATH);
}
BENCHMARK(BM_OneWindowSameLibrariesReady)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_OneWindowProgramReady(benchmark::State& state) { ProgramReady(state, KT_BASELINE_PATH); }
BENCHMARK(BM_OneWindowProgramReady)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

KT_BENCHMARK_INTERLEAVED_MAIN()
