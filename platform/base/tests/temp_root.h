// A fixture that gives each test its own TESSAROVAL_ROOT (see kt_test_root.h)
// and runs pieces of a test in forked processes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "kt_test_root.h"

class TempRootTest : public KtTestRoot {
 protected:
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
};
