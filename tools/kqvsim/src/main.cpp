// kqvsim: plays the conference service for the desktop client in tests and
// the demo. Usage (see tools/kqvsim/README.md):
//   kqvsim [--rig-env <file>] [--ready-file <file>] <config>
//   kqvsim --list-accounts <config>     one "label user passcode" line per account
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "Config.h"
#include "Log.h"
#include "Responder.h"
#include "RigEnvFile.h"
#include "Service.h"

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets this flag");

void on_signal(int) { g_stop.store(true); }

int usage() {
  std::fprintf(stderr,
               "usage: kqvsim [--rig-env <file>] [--ready-file <file>] <config>\n"
               "       kqvsim --list-accounts <config>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string rig_env, ready_file, config_path;
  bool list_accounts = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--rig-env" || arg == "--ready-file") && i + 1 < argc) {
      (arg == "--rig-env" ? rig_env : ready_file) = argv[++i];
    } else if (arg == "--list-accounts") {
      list_accounts = true;
    } else if (!arg.empty() && arg[0] != '-' && config_path.empty()) {
      config_path = arg;
    } else {
      return usage();
    }
  }
  if (config_path.empty()) return usage();

  kqvsim::Config config;
  std::string error;
  if (!kqvsim::load_config(config_path, config, error)) {
    std::fprintf(stderr, "kqvsim: %s\n", error.c_str());
    return 1;
  }
  if (list_accounts) {
    for (const kqvsim::Account& a : config.accounts) {
      std::printf("%s %s %s\n", a.label.c_str(), a.user.c_str(), a.passcode.c_str());
    }
    return 0;
  }
  if (!rig_env.empty() && !kqvsim::apply_rig_env(rig_env, config.server, error)) {
    std::fprintf(stderr, "kqvsim: %s\n", error.c_str());
    return 1;
  }
  const kqvsim::ServerSettings& s = config.server;
  if (s.host.empty() || s.port == 0 || s.domain.empty() || s.password.empty()) {
    std::fprintf(stderr, "kqvsim: %s: [server] needs host, port, domain and password (or --rig-env)\n",
                 config_path.c_str());
    return 1;
  }

  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  kqvsim::log_line("starting with " + config_path + ": " + std::to_string(config.accounts.size()) +
                   " accounts, " + std::to_string(config.numbers.size()) + " numbers");
  kqvsim::Service service(config, s.domain);
  kqvsim::Responder responder(s, service, ready_file);
  return responder.run(g_stop);
}
