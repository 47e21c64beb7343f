// From the start of tessaroval on an X server (Xvfb) to the first paint of
// its main window on the screen, and its resident memory then, against a
// minimal wxWidgets program that shows one frame (one_frame_program.cpp),
// in the same run. Both say "painted" on the descriptor named by
// TESSAROVAL_FIRST_PAINT_FD once their window's drawing is on the screen;
// that moment ends the timing, and VmRSS is read from /proc at it. Each
// program is then ended (not timed). The two run interleaved (repetitions in
// random order); run with --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display_rig.h"
#include "interleaved_main.h"

namespace {

namespace fs = std::filesystem;

DisplayRig& Rig() {
  static DisplayRig rig;
  return rig;
}

// A TESSAROVAL_ROOT in which the client is installed (no service: it shows
// its window logged out).
const std::string& ClientRoot() {
  static const std::string root = [] {
    const fs::path dir = fs::path(Rig().folder()) / "client";
    fs::create_directories(dir / "machine");
    const fs::path program = KT_PROGRAM_PATH;
    std::ofstream reg(dir / "machine" / "machine.reg");
    reg << "TESSAROVAL REGISTRY 1\n[SOFTWARE\\Tessaroval\\Tessaroval]\n"
        << "\"InstallPath\" = sz:\"" << program.parent_path().string() << "\"\n"
        << "\"AppExecName\" = sz:\"" << program.filename().string() << "\"\nEND\n";
    return dir.string();
  }();
  return root;
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long kb = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kb;
      return kb;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// Starts `program` on the rig's display; the seconds to its first paint and
// its resident memory then, or false.
bool FirstPaint(const std::string& program, double* seconds, long* rss_kb) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const std::string fd = std::to_string(fds[1]);
  const std::string display = Rig().display();
  const std::string xauthority = Rig().xauthority();
  const std::string root = ClientRoot();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    fcntl(fds[1], F_SETFD, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XAUTHORITY", xauthority.c_str(), 1);
    setenv("TESSAROVAL_FIRST_PAINT_FD", fd.c_str(), 1);
    setenv("TESSAROVAL_ROOT", root.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    unsetenv("TESSAROVAL_HEADLESS");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  bool painted = false;
  pollfd p{fds[0], POLLIN, 0};
  if (pid > 0 && poll(&p, 1, 30000) > 0) {
    char line[16] = {};
    painted = read(fds[0], line, sizeof line) > 0 && std::string(line).starts_with("painted");
  }
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *rss_kb = painted ? ResidentKb(pid) : 0;
  close(fds[0]);
  if (pid > 0) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  return painted;
}

void Run(benchmark::State& state, const std::string& program) {
  if (!Rig().ok()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  long rss_total = 0;
  for (auto _ : state) {
    double seconds = 0;
    long rss = 0;
    if (!FirstPaint(program, &seconds, &rss)) {
      state.SkipWithError("no first paint within 30 s");
      return;
    }
    state.SetIterationTime(seconds);
    rss_total += rss;
  }
  state.counters["rss_kb"] = benchmark::Counter(static_cast<double>(rss_total) / state.iterations());
}

void BM_ClientFirstPaint(benchmark::State& state) { Run(state, KT_PROGRAM_PATH); }
void BM_OneFrameFirstPaint(benchmark::State& state) { Run(state, KT_BASELINE_FRAME_PATH); }

BENCHMARK(BM_OneFrameFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ClientFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

KT_BENCHMARK_INTERLEAVED_MAIN()
