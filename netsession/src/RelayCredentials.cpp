/*
 * Finds the relay's user name and password in one of three places: the first non-empty variable of
 * a list in the environment, the account name, or a line printed by the program named in
 * SSH_ASKPASS. ask_password spawns that program with the prompt as its only argument and reads its
 * standard output up to a line end. It gives up as soon as wakeFd becomes readable.
 */
#include "RelayCredentials.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "win32/environment.h"

extern char** environ;

namespace relaycred {
namespace {

// Characters past this count are dropped, but reading goes on to the line end.
constexpr size_t kMaxPassword = 999;

}  // namespace

namespace {

const char* first_set(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

bool from_environment(std::initializer_list<const char*> names, std::string& out) {
  const char* value = first_set(names);
  if (value != nullptr) out = value;
  return value != nullptr;
}

bool from_environment(std::initializer_list<const char*> names, SecretText& out) {
  const char* value = first_set(names);
  if (value != nullptr) out = std::string_view(value);
  return value != nullptr;
}

std::string account_name() {
  char name[1024];
  DWORD size = sizeof name;
  if (!GetUserName(name, &size)) return {};
  return name;
}

std::string relay_user_name() {
  std::string user;
  if (from_environment({"LOGNAME", "USER"}, user)) return user;
  return account_name();
}

bool ask_password(const std::string& prompt, int wakeFd, SecretText& out) {
  const char* program = std::getenv("SSH_ASKPASS");
  if (program == nullptr || *program == '\0') return false;
  int fds[2];
  // Close-on-exec keeps both ends of the pipe out of the child, so only the dup2 copy on its
  // standard output stays open there.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::string programText = program;
  std::string promptText = prompt;
  char* argv[] = {programText.data(), promptText.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return false;
  }
  SecretText line;
  line.reserve(kMaxPassword);
  bool ended = false;  // a line end or the end of the output
  bool stopped = false;
  while (!ended && !stopped) {
    pollfd p[2] = {{fds[0], POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int r = ::poll(p, wakeFd >= 0 ? 2 : 1, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (wakeFd >= 0 && (p[1].revents & POLLIN) != 0) {
      stopped = true;
      break;
    }
    char c;
    // Reads one byte at a time, so nothing beyond the line end is read.
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') {
      ended = true;
    } else if (line.size() < kMaxPassword) {
      line += c;
    }
  }
  ::close(fds[0]);
  // The line is read; a program that lingers is not waited for.
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // A CRLF line end leaves its CR behind, and it is removed here.
  if (!line.empty() && line.view().back() == '\r') line.resize(line.size() - 1);
  if (stopped || line.empty()) return false;
  out = std::move(line);
  return true;
}

}  // namespace relaycred
