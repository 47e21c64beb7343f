/*
 * Fills the server settings still left empty from a KEY=VALUE file. read_env collects the pairs,
 * and apply_rig_env copies each needed value into an unset field. It then fails naming the first
 * setting that is still missing.
 */
#include "RigEnvFile.h"

#include <fstream>
#include <map>

#include "Fields.h"

namespace kqvsim {
namespace {

constexpr size_t kMaxEnvBytes = 64 * 1024;

bool read_env(const std::string& path, std::map<std::string, std::string>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  size_t total = 0;
  while (std::getline(in, line)) {
    // Each line also counts one byte for its newline. Reading stops with an error as soon as the
    // running total passes 64 KiB.
    total += line.size() + 1;
    if (total > kMaxEnvBytes) {
      error = path + ": larger than 64 KiB";
      return false;
    }
    const size_t eq = line.find('=');
    // Lines without '=' or with an empty key are skipped; a value may itself contain '='.
    if (eq == std::string::npos || eq == 0) continue;
    out.emplace(line.substr(0, eq), line.substr(eq + 1));  // the first of repeated keys wins
  }
  return true;
}

}  // namespace

bool apply_rig_env(const std::string& path, ServerSettings& server, std::string& error) {
  std::map<std::string, std::string> env;
  if (!read_env(path, env, error)) return false;
  auto take = [&](std::string& field, const char* key) {
    // env[key] yields an empty value for an absent key, so the field stays empty and the final
    // check reports it.
    if (field.empty()) field = env[key];
  };
  take(server.host, "RIG_HOST");
  take(server.domain, "RIG_DOMAIN");
  take(server.ca_file, "RIG_CA_FILE");
  if (server.port == 0) {
    const char* key = server.tls ? "RIG_TLS_PORT" : "RIG_PLAIN_PORT";
    int port = 0;
    // An unparsable or out-of-range port leaves port 0, which is reported below under the key that
    // was looked up.
    if (parse_int(env[key], port) && port > 0 && port < 65536) server.port = port;
  }
  if (server.password.empty()) {
    const std::string account = env["RIG_ACCOUNT_KQVSERVER"];
    const std::string prefix = "kqvserver:";
    // Example: "kqvserver:abc" gives the password "abc"; a value for any other user leaves the
    // password empty.
    if (account.compare(0, prefix.size(), prefix) == 0) server.password = account.substr(prefix.size());
  }
  for (auto [missing, what] : {std::pair{server.host.empty(), "RIG_HOST"},
                               {server.domain.empty(), "RIG_DOMAIN"},
                               {server.port == 0, server.tls ? "RIG_TLS_PORT" : "RIG_PLAIN_PORT"},
                               {server.password.empty(), "RIG_ACCOUNT_KQVSERVER"}}) {
    if (missing) {
      error = path + ": no " + std::string(what);
      return false;
    }
  }
  return true;
}

}  // namespace kqvsim
