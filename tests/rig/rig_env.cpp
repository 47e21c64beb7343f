/*
 * Reads the test rig's description, a file of KEY=value lines whose path KT_RIG_ENV gives, and
 * runs the rig script to register accounts. load fills a RigEnv from that file once. raw rereads
 * the file on every call, so account lookups see the file as it stands at that moment.
 * register_account passes the password to the script through a pipe.
 */
#include "rig_env.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace ktrig {

std::string RigEnv::raw(const std::string& key) const {
  std::ifstream in(env_file);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos && line.compare(0, eq, key) == 0 && eq == key.size()) {
      return line.substr(eq + 1);
    }
  }
  // A missing key or an unreadable file both give the empty string.
  return {};
}

Account RigEnv::account(const std::string& name) const {
  std::string key = "RIG_ACCOUNT_";
  // "alice" looks up RIG_ACCOUNT_ALICE.
  for (char c : name) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string v = raw(key);
  auto colon = v.find(':');
  if (colon == std::string::npos) return {};
  // The split is at the first colon, so the password may itself contain colons. A value with no
  // colon gives an empty account.
  return {v.substr(0, colon), v.substr(colon + 1)};
}

// The password goes to the script on its standard input, never on a command
// line. It is written into the pipe before the script starts (a short line
// fits the pipe's buffer), so a script that ends early cannot raise SIGPIPE here.
bool RigEnv::register_account(const std::string& user, const std::string& password) const {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  const std::string line = password + "\n";
  const bool sent =
      line.size() < PIPE_BUF && write(in[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(in[1]);
  // A failed or partial write skips the fork and takes the same cleanup path as a failed fork.
  pid_t pid = sent ? fork() : -1;
  if (pid < 0) {
    close(in[0]);
    return false;
  }
  if (pid == 0) {
    // The pipe's original descriptors are close-on-exec, so the script keeps only its standard
    // input.
    dup2(in[0], STDIN_FILENO);
    const char* argv[] = {"bash", KT_RIG_SCRIPT, "register", env_file.c_str(), user.c_str(), nullptr};
    execvp("bash", const_cast<char* const*>(argv));
    // Reached only when exec fails; 127 makes the parent return false.
    _exit(127);
  }
  close(in[0]);
  int status = 0;
  // Success means the script exited normally with status 0; a signal or any other status gives
  // false.
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool load(RigEnv& out, std::string* error) {
  const char* path = std::getenv("KT_RIG_ENV");
  // An empty value counts as unset.
  if (!path || !*path) {
    if (error) *error = "KT_RIG_ENV is not set";
    return false;
  }
  RigEnv r;
  r.env_file = path;
  r.dir = r.raw("RIG_DIR");
  // RIG_DIR is what marks a running rig; without it no field is trusted.
  if (r.dir.empty()) {
    if (error) *error = std::string("no running rig described in ") + path;
    return false;
  }
  // atoi turns a missing or non-numeric port into 0.
  auto num = [&](const char* k) { return std::atoi(r.raw(k).c_str()); };
  r.host = r.raw("RIG_HOST");
  r.domain = r.raw("RIG_DOMAIN");
  r.tls_port = num("RIG_TLS_PORT");
  r.plain_port = num("RIG_PLAIN_PORT");
  r.ca_file = r.raw("RIG_CA_FILE");
  r.socks_port = num("RIG_SOCKS_PORT");
  r.socks_user = r.raw("RIG_SOCKS_USER");
  r.socks_pass = r.raw("RIG_SOCKS_PASS");
  r.http_proxy_port = num("RIG_HTTP_PROXY_PORT");
  r.http_proxy_user = r.raw("RIG_HTTP_PROXY_USER");
  r.http_proxy_pass = r.raw("RIG_HTTP_PROXY_PASS");
  // out changes only on success, so a failed load leaves the caller's RigEnv as it was.
  out = std::move(r);
  return true;
}

}  // namespace ktrig
