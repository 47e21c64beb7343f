// kqvsim: plays the conference service for the desktop client in tests and
// the demo. Usage (see tools/kqvsim/README.md):
//   kqvsim [--rig-env <file>] [--ready-file <file>]
//          [--site-folder <dir> --site-signatures <file> --site-cert <pem> [--site-port-file <file>]]
//          <config>
//   kqvsim --list-accounts <config>     one "label user passcode" line per account
//   kqvsim --sign-site <key> --site-folder <dir> <config>
//                                       the signatures of the site's files, for --site-signatures
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "CallRequest.h"
#include "Config.h"
#include "HttpsServer.h"
#include "Log.h"
#include "Responder.h"
#include "RigEnvFile.h"
#include "Service.h"
#include "Site.h"

namespace {

// Set by the signal handler and polled by the responder's run loop. It must be lock-free, because
// only such an atomic may be stored from a handler.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets this flag");

void on_signal(int) { g_stop.store(true); }

// Exit status 2 marks a bad command line, and 1 a failure while running.
int usage() {
  std::fprintf(stderr,
               "usage: kqvsim [--rig-env <file>] [--ready-file <file>]\n"
               "              [--site-folder <dir> --site-signatures <file> --site-cert <pem>\n"
               "               [--site-port-file <file>]] <config>\n"
               "       kqvsim --list-accounts <config>\n"
               "       kqvsim --sign-site <key> --site-folder <dir> <config>\n");
  return 2;
}

// Writes the site's port to `path` (whole, then renamed).
bool write_port_file(const std::string& path, int port) {
  // The port goes to a side file first and is then renamed into place, so a reader that polls for
  // the path never sees a partly written number.
  const std::string tmp = path + ".tmp";
  bool ok = false;
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    ok = std::fprintf(f, "%d\n", port) > 0;
    // Buffered output may fail only when the file is closed, so fclose's result counts as well.
    ok = std::fclose(f) == 0 && ok;
  }
  return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Reads the table `kqvsim --sign-site` wrote (at most 1 MiB).
bool read_signatures(const std::string& path, kqvsim::SiteSignatures& signatures, std::string& error) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= (1u << 20)) text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || text.size() > (1u << 20)) {
      error = path + ": cannot be read, or larger than 1 MiB";
      return false;
    }
  } else {
    error = path + ": cannot be read";
    return false;
  }
  if (!kqvsim::parse_signatures(text, signatures, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // These options each take a value. Given as the last argument, an option falls through to
  // usage(). When one is repeated, the later value wins. A second bare argument is also a usage
  // error.
  std::map<std::string, std::string> opts{
      {"--rig-env", ""},   {"--ready-file", ""},     {"--site-folder", ""}, {"--site-signatures", ""},
      {"--site-cert", ""}, {"--site-port-file", ""}, {"--sign-site", ""}};
  std::string config_path;
  bool list_accounts = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (opts.count(arg) && i + 1 < argc) {
      opts[arg] = argv[++i];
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
  // Listing accounts comes before every other mode and needs no server settings.
  if (list_accounts) {
    for (const kqvsim::Account& a : config.accounts) {
      std::printf("%s %s %s\n", a.label.c_str(), a.user.c_str(), a.passcode.c_str());
    }
    return 0;
  }
  if (!opts["--sign-site"].empty()) {
    kqvsim::SiteSignatures signatures;
    if (opts["--site-folder"].empty()) return usage();
    if (!kqvsim::sign_site(config, opts["--site-folder"], opts["--sign-site"], signatures, error)) {
      std::fprintf(stderr, "kqvsim: %s\n", error.c_str());
      return 1;
    }
    const std::string text = kqvsim::format_signatures(signatures);
    // Fails when the table cannot be written or flushed whole, so a cut-off table is not taken as
    // success.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0
                                                                                                       : 1;
  }
  const std::string& rig_env = opts["--rig-env"];
  // The rig file may fill in or replace server settings, so the check below runs only after it.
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
  // With SIGPIPE ignored, a write to a closed socket returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  kqvsim::log_line("starting with " + config_path + ": " + std::to_string(config.accounts.size()) +
                   " accounts, " + std::to_string(config.numbers.size()) + " numbers");
  // The update site and the call-request endpoint listen before the log-in,
  // so that they are up once the ready file exists.
  kqvsim::CallRequestEndpoint call_requests(config);
  kqvsim::HttpsServer site;
  // The site and the call-request endpoint share one HTTPS server, so either one needs all three
  // site options, even when [site] is empty.
  if (!config.site.empty() || config.call_request) {
    if (opts["--site-folder"].empty() || opts["--site-signatures"].empty() || opts["--site-cert"].empty()) {
      std::fprintf(
          stderr,
          "kqvsim: %s: [site] and [callrequest] need --site-folder, --site-signatures and --site-cert\n",
          config_path.c_str());
      return 1;
    }
    kqvsim::add_call_request_route(call_requests, site);
    kqvsim::SiteSignatures signatures;
    if (!read_signatures(opts["--site-signatures"], signatures, error) ||
        !kqvsim::add_site_routes(config, opts["--site-folder"], signatures, site, error) ||
        !site.start(opts["--site-cert"], 0, error)) {
      std::fprintf(stderr, "kqvsim: %s\n", error.c_str());
      return 1;
    }
    kqvsim::log_line("update site on https://localhost:" + std::to_string(site.port()) + "/ (" +
                     std::to_string(config.site.size()) + " paths, call requests at " +
                     kqvsim::kCallRequestPath + ")");
    if (!opts["--site-port-file"].empty() && !write_port_file(opts["--site-port-file"], site.port())) {
      std::fprintf(stderr, "kqvsim: cannot write %s\n", opts["--site-port-file"].c_str());
      return 1;
    }
  }

  kqvsim::Service service(config, s.domain);
  kqvsim::Responder responder(s, service, opts["--ready-file"]);
  // Runs until a signal sets g_stop, and returns the responder's result as the exit status.
  return responder.run(g_stop);
}
