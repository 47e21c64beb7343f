// The rig's accounts outlive a server that is killed: an account registered
// just before the Jabber server dies without warning logs in, with its
// password, once the server has started again. The scenarios that stop the
// server rely on it. A rig of the test's own: the shared one's server is not
// to be killed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <strophe.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "rig_env.h"

namespace {

// Each wait ends on its event; the bound only ends one on a server that hangs
// (a start under the whole suite's load takes minutes).
constexpr std::chrono::seconds kHangGuard{240};

// Runs "bash rig.sh <args...>"; true when it exits 0.
bool rig_script(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"bash", KT_RIG_SCRIPT};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execvp("bash", const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the account logs in over direct TLS (checked against the rig's CA).
bool logs_in(const ktrig::RigEnv& rig, const ktrig::Account& account) {
  xmpp_ctx_t* ctx = xmpp_ctx_new(nullptr, nullptr);
  xmpp_conn_t* conn = xmpp_conn_new(ctx);
  const std::string jid = account.user + "@" + rig.domain + "/accounts";
  xmpp_conn_set_jid(conn, jid.c_str());
  xmpp_conn_set_pass(conn, account.password.c_str());
  xmpp_conn_set_flags(conn, XMPP_CONN_FLAG_LEGACY_SSL | XMPP_CONN_FLAG_MANDATORY_TLS);
  xmpp_conn_set_cafile(conn, rig.ca_file.c_str());
  int outcome = 0;  // 1 logged in, -1 refused or failed
  auto on_conn = [](xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* data) {
    int& out = *static_cast<int*>(data);
    if (out == 0) out = event == XMPP_CONN_CONNECT ? 1 : -1;
  };
  if (xmpp_connect_client(conn, rig.host.c_str(), static_cast<unsigned short>(rig.tls_port), on_conn,
                          &outcome) != XMPP_EOK) {
    outcome = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (outcome == 0 && std::chrono::steady_clock::now() < deadline) xmpp_run_once(ctx, 50);
  xmpp_conn_release(conn);
  xmpp_ctx_free(ctx);
  return outcome == 1;
}

class RigAccounts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xmpp_initialize(); }
  static void TearDownTestSuite() { xmpp_shutdown(); }

  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/ktrigaccounts.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
    dir_ = tmpl;
    env_ = dir_ + "/rig.env";
    ASSERT_TRUE(rig_script({"start", env_})) << "the test's own rig did not start";
    if (const char* shared = getenv("KT_RIG_ENV")) shared_env_ = shared;
    setenv("KT_RIG_ENV", env_.c_str(), 1);
    std::string error;
    ASSERT_TRUE(ktrig::load(rig_, &error)) << error;
  }
  void TearDown() override {
    rig_script({"stop", env_});
    if (shared_env_.empty()) {
      unsetenv("KT_RIG_ENV");
    } else {
      setenv("KT_RIG_ENV", shared_env_.c_str(), 1);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Ends the Jabber server as a crash would (SIGKILL, nothing written out on
  // the way) and waits until it is gone.
  bool kill_server() {
    const pid_t pid = static_cast<pid_t>(std::atoi(rig_.raw("RIG_EJABBERD_PID").c_str()));
    if (pid <= 0) return false;
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (exited < 0) return false;
    ::kill(-pid, SIGKILL);  // its session: the server and its helpers
    ::kill(pid, SIGKILL);
    pollfd p{exited, POLLIN, 0};
    const bool gone = ::poll(&p, 1, static_cast<int>(kHangGuard.count() * 1000)) == 1;
    ::close(exited);
    return gone && rig_script({"stop-server", env_});
  }

  std::string dir_, env_, shared_env_;
  ktrig::RigEnv rig_;
};

TEST_F(RigAccounts, AnAccountRegisteredJustBeforeTheServerIsKilledLogsInAfterItsRestart) {
  const ktrig::Account kept{"kept", "kept-4711"};
  ASSERT_TRUE(rig_.register_account(kept.user, kept.password));
  ASSERT_TRUE(kill_server());
  ASSERT_TRUE(rig_script({"start-server", env_}));

  EXPECT_TRUE(logs_in(rig_, kept));
  EXPECT_FALSE(logs_in(rig_, {kept.user, "not-its-password"}));
  // "register" makes no account anew: the one kept is there.
  EXPECT_FALSE(rig_.register_account(kept.user, "another-4712"));
  EXPECT_TRUE(logs_in(rig_, kept));
}

}  // namespace
