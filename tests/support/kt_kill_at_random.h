// Kills a writer at a random moment of its work, for tests that show a file
// survives a SIGKILL at any point of a save.
//
//   std::mt19937 rng(12345);
//   ASSERT_TRUE(kt_test::KillAtRandom(rng, 400, [&](int report) {
//     for (;;) { Save(...); kt_test::ReportStep(report); }
//   }));
//   // ... check the file
//
// The child runs `work`, which reports each finished step on the pipe; the
// parent waits for 0-2 steps, spins up to `max_spin_us` microseconds and
// kills the child, so that over many runs the kill lands in every part of a
// step. False when the child could not be made or waited for.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>

namespace kt_test {

inline void ReportStep(int report) {
  if (write(report, "s", 1) != 1) _exit(1);
}

inline bool KillAtRandom(std::mt19937& rng, unsigned max_spin_us,
                         const std::function<void(int report)>& work) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(pipe_fds[0]);
    work(pipe_fds[1]);
    _exit(0);
  }
  close(pipe_fds[1]);
  const unsigned steps = rng() % 3;
  char byte = 0;
  bool ok = true;
  for (unsigned i = 0; i < steps && ok; ++i) ok = read(pipe_fds[0], &byte, 1) == 1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % max_spin_us);
  while (std::chrono::steady_clock::now() < until) {
  }
  kill(child, SIGKILL);
  int status = 0;
  ok = waitpid(child, &status, 0) == child && ok;
  close(pipe_fds[0]);
  return ok;
}

}  // namespace kt_test
