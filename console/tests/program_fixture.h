// The program tessaroval as installed (beside libkelmotechrouter.so, run
// under a name of its own so that no other test's copies count), started as
// a process of its own with its standard output read by the test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/InstanceChecker.h"
#include "client/LogMessage.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "qvshared/QvSettings.h"
#include "win32/registry.h"

extern char** environ;

namespace program_test {

namespace fs = std::filesystem;

struct Copy {
  pid_t pid = -1;
  int out = -1;  // its standard output
  std::string output;
};

class ProgramTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    const fs::path built = KT_PROGRAM_PATH;
    bin_ = root_ / "bin";
    fs::create_directories(bin_);
    program_ = bin_ / ("tsv" + std::to_string(getpid()));
    fs::copy_file(built, program_);
    fs::copy_file(built.parent_path() / "libkelmotechrouter.so", bin_ / "libkelmotechrouter.so");
    Put("InstallPath", bin_.string());
    Put("AppExecName", program_.filename().string());
  }
  void TearDown() override {
    for (Copy& copy : copies_) {
      if (copy.pid > 0 && waitpid(copy.pid, nullptr, WNOHANG) == 0) {
        kill(copy.pid, SIGKILL);
        waitpid(copy.pid, nullptr, 0);
      }
      close(copy.out);
    }
    KtTestRoot::TearDown();
  }
  static void Put(const char* name, const std::string& value) {
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, name, value);
  }
  Copy& Start(const std::string& argument = "") {
    int fds[2];
    EXPECT_EQ(0, pipe2(fds, O_CLOEXEC));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<std::string> args{program_.string()};
    if (!argument.empty()) args.push_back(argument);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Copy copy;
    EXPECT_EQ(0, posix_spawn(&copy.pid, program_.c_str(), &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    copy.out = fds[0];
    copies_.push_back(copy);
    return copies_.back();
  }
  // Reads what the copy wrote for at most `wait`; false once it closed its output.
  static bool ReadSome(Copy& copy, std::chrono::milliseconds wait) {
    pollfd p{copy.out, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buffer[512];
    const ssize_t n = read(copy.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    copy.output.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // Waits (20 s at most) until a copy's main window is published.
  static bool WaitForPublishedWindow(Copy& copy) {
    CInstanceChecker checker(kt::client::kInstanceMutexName);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (checker.IsAnotherInstanceRunning()) return true;
      ReadSome(copy, std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits for the copy to end, reading what it writes; its exit status, or
  // -1. A copy still running after two minutes (a broken test) is killed and
  // fails the test.
  static int WaitForEnd(Copy& copy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool open = true;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(copy.pid, &status, WNOHANG)) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "the program did not end within two minutes; it is killed";
        kill(copy.pid, SIGKILL);
        waitpid(copy.pid, nullptr, 0);
        copy.pid = -1;
        return -1;
      }
      if (open) {
        open = ReadSome(copy, std::chrono::milliseconds(20));
      } else {
        poll(nullptr, 0, 20);
      }
    }
    if (ended != copy.pid) return -1;
    copy.pid = -1;
    while (open && std::chrono::steady_clock::now() < deadline)
      open = ReadSome(copy, std::chrono::milliseconds(20));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits (20 s at most) until "grpitems.dat" holds `line`.
  static bool WaitForStoredParty(Copy& copy, const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(kt::client::DataFolder() / "grpitems.dat", std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      if (s.str().find(line + "\r\n") != std::string::npos) return true;
      ReadSome(copy, std::chrono::milliseconds(20));
    }
    return false;
  }
  static std::string Log() { return ReadFile(kt::client::DataFolder() / "KQV.LOG"); }
  static std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path bin_, program_;
  std::deque<Copy> copies_;  // stable references as copies are added
};

}  // namespace program_test
