// The unrtf program as a baseline for the RTF converter (the test that both
// give the same words, and the benchmark): found on the PATH, run on a file,
// its output read fully through a pipe.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "rtf2html_markup.h"

extern char** environ;

namespace rtf2html_test {

// The unrtf program on the PATH, or empty.
inline std::string FindUnrtf() {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t from = 0; from <= dirs.size();) {
    size_t end = dirs.find(':', from);
    if (end == std::string::npos) end = dirs.size();
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(from, end - from)) / "unrtf";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    from = end + 1;
  }
  return {};
}

// Runs unrtf on the file; its whole output, or false when it could not run
// or failed.
inline bool RunUnrtf(const std::string& unrtf, const std::filesystem::path& file, std::string* html) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string arg0 = "unrtf", arg1 = "--html", arg2 = file.string();
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, unrtf.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  html->clear();
  char buffer[1 << 16];
  for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    html->append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The words of unrtf's document body (`theirs`) and of the converter's fragment, compared; empty
// when they are the same, otherwise where they part.
inline std::string CompareWords(const std::string& ours, const std::string& theirs) {
  const size_t body = theirs.find("<body>");
  const size_t end = theirs.rfind("</body>");
  const std::string theirBody =
      body == std::string::npos ? theirs
                                : theirs.substr(body + 6, end == std::string::npos ? end : end - body - 6);
  const auto a = rtf2html_test::Words(rtf2html_test::VisibleText(ours, false));
  const auto b = rtf2html_test::Words(rtf2html_test::VisibleText(theirBody, true));
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return "word " + std::to_string(i) + ": \"" + a[i] + "\" against \"" + b[i] + "\"";
  }
  if (a.size() != b.size()) return std::to_string(a.size()) + " words against " + std::to_string(b.size());
  return {};
}

}  // namespace rtf2html_test
