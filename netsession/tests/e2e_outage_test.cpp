// End-to-end scenarios that stop the Jabber server: each runs a rig and
// simulator of its own (kqvsim::PrivateService), never the run's shared one.
// The library's pauses run on a fake clock that the test moves once it sees
// the library waiting.
#include "win32/fake_clock.h"  // before ACE's headers (see PlatformClock.h)

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "JSH_SSL.h"
#include "PrivateService.h"
#include "e2e_support.h"
#include "jabber_peer.h"

namespace {

using e2e::wait_record;

class Outage : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktnetoutage.XXXXXX";
    dir = mkdtemp(tmpl);
    std::string error;
    ASSERT_TRUE(service.start(dir, KQVSIM_E2E_CONF, &error)) << error;
    setenv("KT_RIG_ENV", service.env_file().c_str(), 1);
    ASSERT_TRUE(e2e::load_rig(rig));
  }
  void TearDown() override {
    session.reset();
    service.stop();
    std::filesystem::remove_all(dir);
  }

  // Ends the Jabber server the way a crash or an outage would, without a
  // word to its clients, and waits until it is gone. (A server that shuts
  // down in order may first close the stream, which the library reports as
  // the end of the session, KTSTATUS_STREAMCLOSED, not as a loss.)
  bool kill_server() {
    const pid_t pid = static_cast<pid_t>(std::atoi(rig.raw("RIG_EJABBERD_PID").c_str()));
    if (pid <= 0) return false;
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (exited < 0) return false;
    ::kill(-pid, SIGKILL);  // its process group: the server and its helpers
    ::kill(pid, SIGKILL);
    pollfd p{exited, POLLIN, 0};
    const bool gone = ::poll(&p, 1, 20000) == 1;
    ::close(exited);
    // The rig's own stop then finds nothing to stop, and returns once the
    // process has been reaped, so that it can be started again.
    return gone && service.stop_server();
  }

  // How often the simulator has logged in to the Jabber server, as its log says.
  int simulator_log_ins() const {
    std::ifstream in(service.log_file());
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find("logged in as ") != std::string::npos;
    return count;
  }

  // Waits until the simulator has logged in more than `before` times: woken
  // by each change of its log, not by a clock. Two minutes: a bound for a
  // broken rig, which heavy load alone never reaches.
  bool simulator_logged_in_since(int before) const {
    const int changes = ::inotify_init1(IN_CLOEXEC);
    if (changes < 0) return false;
    // Watched before the first look, so that no line slips in between.
    const bool watched = ::inotify_add_watch(changes, service.log_file().c_str(), IN_MODIFY) >= 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool seen = false;
    while (watched && !(seen = simulator_log_ins() > before)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{changes, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) == 1) {
        alignas(inotify_event) char events[4096];
        if (::read(changes, events, sizeof events) < 0) break;
      }
    }
    ::close(changes);
    return seen;
  }

  // The simulator answers again once it has logged in to the restarted
  // server: an account check (refused for this probe account) comes back
  // instead of the server's "no such recipient" error.
  bool simulator_answers() {
    JabberPeer probe(rig, rig.account("alice"), "probe");
    if (!probe.connect()) return false;
    // Two minutes: a bound for a broken rig, which heavy load alone never reaches.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < limit) {
      const size_t before = probe.replies().size();
      probe.send_rpc("60,000000,77");
      if (!probe.wait_replies(before + 1, std::chrono::seconds(2))) continue;
      if (probe.replies().back() != "error") return true;
    }
    return false;
  }

  std::string dir;
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock{clock};
  kqvsim::PrivateService service;
  ktrig::RigEnv rig;
  std::unique_ptr<TestSession> session;
};

// 4. The server stopped and started again mid-session: the connection is
// lost, reconnected after a failed attempt and a 10 s pause, and the account
// is accepted again.
TEST_F(Outage, ServerStoppedAndStartedMidSession) {
  // The server dies without warning below; the accounts the simulator has
  // just registered are on its disk already (the rig answers a registration
  // once it is), so the log-in after the reconnection is accepted.
  session = e2e::make_session(rig);
  ASSERT_TRUE(e2e::log_in(*session, rig.account("e2e4")));
  session->clear();

  const int simulator_before = simulator_log_ins();
  ASSERT_TRUE(kill_server());
  // The clock stands still, so each pause ends exactly its length from now:
  // the test waits for that very pause before it moves the clock.
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kReconnectPause));
  clock.Advance(JSH_SSL::kReconnectPause);
  ASSERT_TRUE(wait_record(*session, {KTSTATUS_IGNORE, KTSTATUS_FAILED, -1}));
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kRetryPauses[0]));
  ASSERT_TRUE(service.start_server());
  // The simulator logs in to the restarted server after a pause of its own.
  ASSERT_TRUE(simulator_logged_in_since(simulator_before));
  ASSERT_TRUE(simulator_answers());
  clock.Advance(JSH_SSL::kRetryPauses[0]);
  ASSERT_TRUE(wait_record(*session, {KTSTATUS_IGNORE, KTSTATUS_OK, 0}));  // the versions

  const std::vector<Record> expected = {
      {KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, -1},
      {KTSTATUS_IGNORE, KTSTATUS_FAILED, -1},  // the attempt while the server was down
      {KTSTATUS_IGNORE, KTSTATUS_OK, -1},      // connected
      {KTSTATUS_IGNORE, KTSTATUS_OK, -1},      // stream
      {KTSTATUS_IGNORE, KTSTATUS_OK, -1},      // digest
      {KTSTATUS_IPRECONNECTED, KTSTATUS_OK, -1},
      {KTSTATUS_IGNORE, KTSTATUS_OK, 0},
  };
  EXPECT_EQ(expected, session->records());
  EXPECT_EQ(7004, session->record(5).UserID);

  // The session works again.
  const size_t mark = session->count();
  ASSERT_EQ(KTMSGERR_OK, session->GetVersionInfo(1));
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_VERSIONINFO, KTSTATUS_OK, 0}, mark));
}

// 5. The server down at log-in: exactly one failed attempt, no retry.
TEST_F(Outage, ServerDownAtLogIn) {
  ASSERT_TRUE(service.stop_server());
  session = e2e::make_session(rig);
  const ktrig::Account account = rig.account("e2e5");
  ASSERT_EQ(0, session->Login(account.user.c_str(), account.password.c_str(), e2e::kReseller));
  ASSERT_TRUE(wait_record(*session, {KTSTATUS_IPCONNECTION, KTSTATUS_FAILED, -1}));
  // Nothing waits for a retry, only the heartbeat (due 90 s after Login).
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + 90 * 1000));
  EXPECT_EQ(1u, clock.Waiters());
  session->Logout();
  EXPECT_EQ((std::vector<Record>{{KTSTATUS_IPCONNECTION, KTSTATUS_FAILED, -1}}), session->records());
}

}  // namespace
