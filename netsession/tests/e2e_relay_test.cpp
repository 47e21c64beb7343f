// End to end through the local proxy relay: the real library logs in to the
// rig's ejabberd through the rig's SOCKS5 proxy (plain stream) and its HTTP
// proxy with Basic authentication (TLS stream, certificate checked against
// the server's name), runs a short conference, and reports a proxy that goes
// away mid-session. Each scenario has a simulator account of its own.
#include "win32/fake_clock.h"  // before ACE's headers (see PlatformClock.h)

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "JSH_SSL.h"
#include "e2e_support.h"
#include "fake_proxy.h"

namespace {

using e2e::wait_record;
using fakeproxy::bytes;
using fakeproxy::read_exact;
using fakeproxy::write_all;

class RelayScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e2e::load_rig(rig));
    // The proxies' credentials go into the environment before the session
    // starts its threads: a thread starting up reads the environment, and
    // setenv alongside it is a race.
    setenv("LOGNAME", rig.socks_user.c_str(), 1);
    setenv("SOCKS5_PASSWORD", rig.socks_pass.c_str(), 1);
    setenv("HTTP_PROXY_USER", rig.http_proxy_user.c_str(), 1);
    setenv("HTTP_PROXY_PASSWORD", rig.http_proxy_pass.c_str(), 1);
    session = std::make_unique<TestSession>();
  }
  void TearDown() override { session.reset(); }

  // A conference with the moderator's leg, then its end.
  void short_conference() {
    size_t mark = session->count();
    ASSERT_EQ(KTMSGERR_OK,
              session->StartSession("5550100000", nullptr, "5550100001", nullptr, nullptr, "relay"));
    ASSERT_TRUE(wait_record(*session, {KTSTATUS_DIALING, KTSTATUS_MSGACK, 0}, mark));
    ASSERT_TRUE(wait_record(*session, {KTSTATUS_CONNECTED, KTSTATUS_OK, 0}, mark));
    mark = session->count();
    ASSERT_EQ(KTMSGERR_OK, session->EndSession());
    ASSERT_TRUE(wait_record(*session, {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0}, mark));
  }

  ktrig::RigEnv rig;
  std::unique_ptr<TestSession> session;
};

TEST_F(RelayScenario, ThroughSocksProxyWithUserAndPassword) {
  session->SetServerInfo(PROXY_SOCKS, rig.domain.c_str(), rig.plain_port, rig.host.c_str(), rig.socks_port, 0,
                         0);
  ASSERT_TRUE(e2e::log_in(*session, rig.account("e2e6")));
  EXPECT_EQ(kLogInRecords, session->records());
  short_conference();
  EXPECT_EQ(0, session->Logout());
}

TEST_F(RelayScenario, ThroughHttpProxyWithBasicAuthenticationOverTls) {
  // Both HTTP types behave alike.
  for (PROXY_TYPE type : {PROXY_HTTP, PROXY_HTTP_ALT}) {
    SCOPED_TRACE(type);
    session->clear();
    session->SetServerInfo(type, rig.domain.c_str(), rig.tls_port, rig.host.c_str(), rig.http_proxy_port, 0,
                           0);
    ASSERT_TRUE(e2e::log_in(*session, rig.account("e2e8")));
    EXPECT_EQ(kLogInRecords, session->records());
    short_conference();
    EXPECT_EQ(0, session->Logout());
  }
}

TEST_F(RelayScenario, TlsThroughTheProxyIsCheckedAgainstTheServerName) {
  // The proxy reaches the server by its address, but the server's
  // certificate names only the domain: the handshake through the tunnel to
  // 127.0.0.1 is refused. (The log-ins above pass only because the check is
  // made against the server's name, not the relay's address.)
  session->SetServerInfo(PROXY_HTTP, rig.host.c_str(), rig.tls_port, rig.host.c_str(), rig.http_proxy_port, 0,
                         0);
  const ktrig::Account account = rig.account("e2e5");
  ASSERT_EQ(0, session->Login(account.user.c_str(), account.password.c_str(), e2e::kReseller));
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_IPCONNECTION, KTSTATUS_FAILED, -1}));
  EXPECT_EQ(-1, e2e::find(*session, {KTSTATUS_IPCONNECTION, KTSTATUS_OK, -1}));
}

// A proxy without authentication (SOCKS5, or HTTP CONNECT) that carries the
// stream to the rig's server until the test takes it away.
class VanishingProxy {
 public:
  VanishingProxy(bool http, int serverPort)
      : proxy_([this, http, serverPort](int fd, int) { serve(fd, http, serverPort); }) {}
  ~VanishingProxy() { vanish(); }
  int port() const { return proxy_.port(); }
  void vanish() { gone_ = true; }

 private:
  void serve(int fd, bool http, int serverPort) {
    if (http) {
      fakeproxy::read_until(fd, "\r\n\r\n");
    } else {
      read_exact(fd, 4);
      write_all(fd, bytes({5, 0}));
      const std::string head = read_exact(fd, 5);
      if (head.size() < 5) return;
      read_exact(fd, static_cast<unsigned char>(head[4]) + 2u);
    }
    const int server = fakeproxy::connect_local(serverPort);
    if (server < 0) return;
    write_all(fd, http ? std::string("HTTP/1.0 200 OK\r\n\r\n") : bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 1}));
    char buffer[4096];
    while (!gone_.load()) {
      pollfd p[2] = {{fd, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(p, 2, 20) <= 0) continue;
      if (p[0].revents != 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        write_all(server, std::string(buffer, static_cast<size_t>(n)));
      }
      if (p[1].revents != 0) {
        const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        write_all(fd, std::string(buffer, static_cast<size_t>(n)));
      }
    }
    ::close(server);
  }

  std::atomic<bool> gone_{false};
  fakeproxy::FakeProxy proxy_;
};

TEST_F(RelayScenario, ProxyGoingAwayMidSessionIsReportedAsALoss) {
  VanishingProxy proxy(false, rig.plain_port);
  session->SetServerInfo(PROXY_SOCKS, rig.domain.c_str(), rig.plain_port, rig.host.c_str(), proxy.port(), 0,
                         0);
  ASSERT_TRUE(e2e::log_in(*session, rig.account("e2e4")));
  const size_t mark = session->count();
  proxy.vanish();
  // Behind the SOCKS relay nothing reconnects: the loss is reported once.
  ASSERT_TRUE(session->wait_for(
      [](const KTMESSAGE_STATUS& r) {
        return r.CallState == KTSTATUS_NOSTATUS && r.CallStatus == KTSTATUS_NOSTATUS;
      },
      std::chrono::seconds(20), mark));
  EXPECT_EQ(-1, e2e::find(*session, {KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, -1}));
  EXPECT_EQ(0, session->Logout());
}

// The library's pauses run on a fake clock that the test moves.
class RelayLoss : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(e2e::load_rig(rig)); }
  void TearDown() override { session.reset(); }

  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock{clock};
  ktrig::RigEnv rig;
  std::unique_ptr<TestSession> session;
};

// Behind the HTTP relay the TLS handler reconnects, but the relay served its
// one connection and is gone: four refused attempts, then the library gives up.
TEST_F(RelayLoss, HttpProxyGoingAwayEndsInGivingUp) {
  VanishingProxy proxy(true, rig.tls_port);
  session = std::make_unique<TestSession>();
  session->SetServerInfo(PROXY_HTTP, rig.domain.c_str(), rig.tls_port, rig.host.c_str(), proxy.port(), 0, 0);
  ASSERT_TRUE(e2e::log_in(*session, rig.account("e2e5")));
  session->clear();
  proxy.vanish();
  // The clock stands still, so each pause ends exactly its length from now:
  // the test waits for that very pause before it moves the clock.
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kReconnectPause));
  clock.Advance(JSH_SSL::kReconnectPause);
  size_t seen = 2;  // the loss and the first refused attempt
  for (std::uint64_t pause : JSH_SSL::kRetryPauses) {
    ASSERT_TRUE(session->wait_records(seen));
    ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + pause));
    clock.Advance(pause);
    ++seen;
  }
  ASSERT_TRUE(wait_record(*session, {KTSTATUS_IPCONNECTIONPROBLEM, KTSTATUS_NOSTATUS, -1}));
  const std::vector<Record> expected = {
      {KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, -1},
      {KTSTATUS_IGNORE, KTSTATUS_FAILED, -1},
      {KTSTATUS_IGNORE, KTSTATUS_FAILED, -1},
      {KTSTATUS_IGNORE, KTSTATUS_FAILED, -1},
      {KTSTATUS_IGNORE, KTSTATUS_FAILED, -1},
      {KTSTATUS_IPCONNECTIONPROBLEM, KTSTATUS_NOSTATUS, -1},
  };
  EXPECT_EQ(expected, session->records());
  EXPECT_EQ(0, session->Logout());
}

}  // namespace
