// A fixture that gives each test its own TESSAROVAL_ROOT, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

class TempRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktbase.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TESSAROVAL_ROOT");
    std::filesystem::remove_all(root_);
  }

  // Runs `body` in a forked child; the child's exit status is 0 when body answers true.
  static pid_t Spawn(const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    return pid;
  }
  static bool Succeeded(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::filesystem::path root_;
};
