// A stand-in host program run as a test's peer: started with pipes to its
// script input and from its output, read line by line with bounded waits,
// and stopped by its pid (SIGTERM, then SIGKILL when it does not end in time).
//
//   KtHostProgram host("/path/to/host");
//   ASSERT_TRUE(host.Start({"--store", path}, "ready"));
//   host.Send("dump");
//   std::string line = host.ReadLine();
//   EXPECT_EQ(0, host.Stop());
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

class KtHostProgram {
 public:
  explicit KtHostProgram(std::string path) : path_(std::move(path)) {}
  KtHostProgram(const KtHostProgram&) = delete;
  KtHostProgram& operator=(const KtHostProgram&) = delete;
  ~KtHostProgram() {
    Kill();
    CloseFds();
  }

  // Sets NAME=value in the environment of the programs Start runs (beside
  // the test's own environment, whose NAME it replaces).
  void SetEnvironment(const std::string& name, const std::string& value) {
    env_.push_back(name + "=" + value);
  }

  // Runs the program with `args`; true once it printed the line `ready`.
  bool Start(const std::vector<std::string>& args, const std::string& ready) {
    return Spawn(args) && ReadLine() == ready;
  }

  // Runs the program with `args` without waiting for any line.
  bool Spawn(const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> line{path_};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      const std::string_view name = entry.substr(0, entry.find('=') + 1);  // "NAME="
      const auto same_name = [&](const std::string& set) { return set.starts_with(name); };
      if (std::none_of(env_.begin(), env_.end(), same_name)) env.emplace_back(entry);
    }
    env.insert(env.end(), env_.begin(), env_.end());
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
    return true;
  }

  // Runs the program with `args` to its end; its exit status, or -1.
  static int Run(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> line{path};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  pid_t pid() const { return pid_; }
  bool timed_out() const { return timed_out_; }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    if (to_ >= 0) [[maybe_unused]]
      ssize_t n = write(to_, text.data(), text.size());
  }
  // Closes the program's input (its end of the script).
  void CloseInput() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }

  // The next output line without its end; "" with timed_out() when none came in `limit`.
  std::string ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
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

  // Ends it as a person's signal does; its exit status, or -1 when it had to be killed.
  int Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return Reap(std::chrono::seconds(10));
  }
  // Waits for it to end by itself; its exit status, or -1 when it had to be killed.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(10)) { return pid_ > 0 ? Reap(limit) : -1; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Reap(std::chrono::seconds(10));
  }

 private:
  int Reap(std::chrono::seconds limit) {
    // A pidfd becomes readable when the child ends.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()));
      close(pidfd);
    }
    int status = 0;
    const pid_t done = waitpid(pid_, &status, pidfd >= 0 ? WNOHANG : 0);
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void CloseFds() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    to_ = from_ = -1;
  }

  std::string path_;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
  bool timed_out_ = false;
};
