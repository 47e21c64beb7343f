// Access to the running test rig (see rig.sh) from a test.
#pragma once

#include <string>

namespace ktrig {

struct Account {
  std::string user;
  std::string password;
};

struct RigEnv {
  std::string dir;
  std::string host;    // 127.0.0.1
  std::string domain;  // the Jabber domain, also the certificate's name
  int tls_port = 0;    // c2s with direct TLS
  int plain_port = 0;  // c2s without TLS
  std::string ca_file;
  int socks_port = 0;
  std::string socks_user, socks_pass;
  int http_proxy_port = 0;
  std::string http_proxy_user, http_proxy_pass;

  // A pre-registered account: "alice", "bob", "kqvserver" or "demo".
  Account account(const std::string& name) const;
  // Registers a new account on the running server; false on failure.
  bool register_account(const std::string& user, const std::string& password) const;

  std::string env_file;
  std::string raw(const std::string& key) const;
};

// Loads the rig description named by KT_RIG_ENV; false when no rig runs.
bool load(RigEnv& out, std::string* error = nullptr);

}  // namespace ktrig
