// Starts the act program as a test's peer, talks to its script through
// pipes, and stops it by pid. Every wait is bounded.
//
//   ActProgram act;
//   ASSERT_TRUE(act.Start({"--store", path}));
//   const std::string id = act.Command("contact 26=Ann 35=2125550100");
//   ... act.Dump() ...
//   act.Stop();   // SIGTERM, and SIGKILL when it does not end in time
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

class ActProgram {
 public:
  ActProgram() = default;
  ActProgram(const ActProgram&) = delete;
  ActProgram& operator=(const ActProgram&) = delete;
  ~ActProgram() { Kill(); }

  // Runs act with `args` (and `root` as its TESSAROVAL_ROOT when given); true
  // once it printed "ready".
  bool Start(const std::vector<std::string>& args, const std::string& root = {}) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> line{KT_ACT_PATH};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (root.empty() || std::string_view(*e).substr(0, 16) != "TESSAROVAL_ROOT=") env.emplace_back(*e);
    }
    if (!root.empty()) env.push_back("TESSAROVAL_ROOT=" + root);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      return false;
    }
    return ReadLine() == "ready";
  }

  pid_t pid() const { return pid_; }

  // One script command and its one-line answer ("" when none came in time).
  std::string Command(const std::string& line) {
    Send(line);
    return ReadLine();
  }
  // The next line it prints ("" when none came in time).
  std::string Answer() { return ReadLine(); }
  // The host's dump, without its closing "end" line.
  std::string Dump() {
    Send("dump");
    std::string text;
    for (std::string line = ReadLine(); line != "end" && !timed_out_; line = ReadLine()) text += line + "\n";
    return text;
  }

  // Ends it as a person's signal does; its exit status, or -1 when it had to be killed.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    return Reap(std::chrono::seconds(10));
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Reap(std::chrono::seconds(10));
  }

 private:
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    if (to_ >= 0) [[maybe_unused]]
      ssize_t n = write(to_, text.data(), text.size());
  }

  std::string ReadLine() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    timed_out_ = false;
    while (true) {
      const auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      pollfd p{from_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char chunk[4096];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) break;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    timed_out_ = true;
    return {};
  }

  int Reap(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        status = -1;
        break;
      }
      poll(nullptr, 0, 10);
    }
    pid_ = -1;
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    to_ = from_ = -1;
    return status < 0 ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
  bool timed_out_ = false;
};
