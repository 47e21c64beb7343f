// Runs the browser program for a test: its script goes in by a pipe, its
// lines come back by another; ended by its pid when the test is done.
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

extern char** environ;

class HostProcess {
 public:
  explicit HostProcess(std::vector<std::string> args = {}) {
    int in[2], out[2];
    EXPECT_EQ(0, pipe2(in, O_CLOEXEC));
    EXPECT_EQ(0, pipe2(out, O_CLOEXEC));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> line{KT_BROWSER_PATH};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(0, posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~HostProcess() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(from_);
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  void Send(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(to_, text.data(), text.size()));
  }
  // The next line printed; "" when none came within 30 s (or the program ended).
  std::string Line() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (buffer_.find('\n') == std::string::npos) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{from_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[4096];
      ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    size_t end = buffer_.find('\n');
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
  }
  // Sends a command and returns its answer line.
  std::string Ask(const std::string& line) {
    Send(line);
    return Line();
  }
  // Lines of a dump, up to its end.
  std::string Dump() {
    Send("dump");
    std::string all;
    for (std::string line = Line(); !line.empty() && line != "end dump"; line = Line()) all += line + "\n";
    return all;
  }
  // Ends the script and waits for the program; its exit status (-1: killed by a signal).
  int Finish(bool by_signal = false) {
    if (by_signal) {
      kill(pid_, SIGTERM);
    } else {
      close(to_);
      to_ = -1;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

// Runs the program once with `args` (as an installer runs regsvr32); its exit status.
inline int RunBrowserOnce(const std::vector<std::string>& args) {
  HostProcess once(args);
  return once.Finish();
}
