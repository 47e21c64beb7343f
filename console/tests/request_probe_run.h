// Runs the request probe (client/tests/request_probe.cpp), which sends the
// running client's published window one request record, while this thread's
// window queue is pumped so that the window can answer it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/harness.h"

extern char** environ;

// What the probe printed with `args` (without the line end), or "" when it
// did not end in 20 s. With `pump` false this thread takes no message until
// the probe has ended (a window thread busy with other work).
inline std::string RunRequestProbe(kt::ui::Harness& ui, const std::vector<std::string>& args,
                                   bool pump = true) {
  int fds[2];
  EXPECT_EQ(0, pipe2(fds, O_CLOEXEC));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<std::string> line{KT_REQUEST_PROBE_PATH};
  line.insert(line.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : line) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(0, posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ));
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool open = true;
  while (open && std::chrono::steady_clock::now() < deadline) {
    if (pump) ui.RunUntilIdle();
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 2) > 0) {
      char buffer[256];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
      open = n > 0;
    }
  }
  close(fds[0]);
  if (open) kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (pump) ui.RunUntilIdle();  // the posted handler
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return open ? "" : output;
}
