// The network test after a timed-out log-in: the HTTP fetch against a local
// web server, the trace route on loopback and through the routed test
// namespaces (netns_route.h), and the log lines of each, tab-separated.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <regex>
#include <string>
#include <vector>

#include "client/IcmpTracer.h"
#include "client/NetworkDiagnostics.h"
#include "client/SettingsStore.h"
#include "netns_route.h"
#include "registry_fixture.h"
#include "test_http_server.h"
#include "win32/icmpapi.h"
#include "win32/winsock.h"

using kt::client::CIcmpTracer;
using kt::client::IcmpEchoResult;
using kt::client::IcmpHopResult;
using kt::client::TraceHopLogger;

namespace {

// Message for tests skipped where this process can open neither kind of ICMP socket.
constexpr char kNoIcmp[] =
    "No ICMP socket can be opened here: datagram ICMP sockets are not allowed to this group "
    "(net.ipv4.ping_group_range) and raw sockets need root";

// Whether this process may open an ICMP socket at all.
bool IcmpOpens() {
  // Probes by opening an ICMP handle and closing it again. Tests that need real echoes skip when
  // this fails.
  const HANDLE icmp = IcmpCreateFile();
  if (icmp == INVALID_HANDLE_VALUE) return false;
  IcmpCloseHandle(icmp);
  return true;
}

// Log offsets are taken as Log().size() before an action, so LogLines(before) sees only what that
// action wrote.
class NetworkDiagnosticsTest : public RegistryFixture {
 protected:
  // The log's lines since `from`, without their time stamps.
  static std::vector<std::string> LogLines(std::size_t from = 0) {
    std::vector<std::string> lines;
    const std::string log = Log().substr(from);
    std::size_t start = 0;
    // Splits on '\n'. A trailing piece with no newline is not taken, so only finished lines count.
    for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = log.substr(start, end - start);
      // Drops the 20-character stamp. A line no longer than the stamp becomes an empty string.
      lines.push_back(line.size() > kStampSize ? line.substr(kStampSize) : "");
    }
    return lines;
  }
  // TestHttpConnection reads its host and port from this per-user HttpTestTarget value.
  static void SetTarget(const std::string& target) { Put(HKEY_CURRENT_USER, "HttpTestTarget", target); }

  // 10 date characters, a space, 8 time characters and a space make 20.
  static constexpr std::size_t kStampSize = 20;  // "YYYY/MM/DD HH:MM:SS "
};

}  // namespace

namespace kt::client {
// Defined in kt::client so that argument-dependent lookup finds it for the whole-struct EXPECT_EQ
// in the routed trace test.
bool operator==(const IcmpHopResult& a, const IcmpHopResult& b) {
  return a.dwError == b.dwError && a.dwAddress == b.dwAddress && a.dwMinRtt == b.dwMinRtt &&
         a.dwAvgRtt == b.dwAvgRtt && a.dwMaxRtt == b.dwMaxRtt;
}
}  // namespace kt::client

// The split is at the last colon, and the port must be all digits in 1..65535. On a refused port
// the host is still set and port becomes 0. With an empty host the parse fails and the port is
// left at 80.
TEST_F(NetworkDiagnosticsTest, TheTargetSettingIsHostAndPortWithPort80ByDefault) {
  EXPECT_EQ("www.example.com:80", kt::client::ReadSettingText(qv_settings::HttpTestTarget));
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"www.example.com:80", true, "www.example.com", 80},
      {"intranet", true, "intranet", 80},
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {"a:b:81", true, "a:b", 81},  // split at the last colon
      {"host:", false, "host", 0},
      {"host:0", false, "host", 0},
      {"host:65536", false, "host", 0},
      {"host:80x", false, "host", 0},
      {":80", false, "", 80},
      {"", false, "", 80},
  };
  for (const Case& c : cases) {
    std::string host;
    int port = -1;
    EXPECT_EQ(c.valid, kt::client::ParseHttpTestTarget(c.text, host, port)) << c.text;
    EXPECT_EQ(c.host, host) << c.text;
    EXPECT_EQ(c.port, port) << c.text;
  }
}

// The 302 names "/moved", which this server answers with 200. The single exchange checked below
// shows that the redirect is not followed, so it fails like any other status that is not 200.
TEST_F(NetworkDiagnosticsTest, OnlyA200FromTheTargetPassesAndEachStepIsLogged) {
  struct Case {
    const char* what;
    int status;
    std::vector<std::string> headers;
  };
  const Case cases[] = {
      {"ok", 200, {}},
      {"not found", 404, {}},
      {"redirect", 302, {"Location: /moved"}},
      {"server error", 500, {}},
  };
  for (const Case& c : cases) {
    TestHttpServer answering([&](const HttpExchange& x) {
      if (x.target == "/moved") return HttpReply{200, "OK", {}, "here"};
      return HttpReply{c.status, "Status", c.headers, "body"};
    });
    const std::string target = "127.0.0.1:" + std::to_string(answering.port());
    SetTarget(target);
    const std::size_t before = Log().size();
    EXPECT_EQ(c.status == 200, kt::client::TestHttpConnection()) << c.what;
    // The four progress lines come in every case. Only the fifth line differs between success and
    // failure.
    std::vector<std::string> expected = {"Testing HTTP connection to: " + target, "GetHttpConnection() OK",
                                         "OpenRequest() OK", "HTTP SendRequest() OK"};
    expected.push_back(c.status == 200 ? "HTTP_STATUS_OK" : "Error testing HTTP connection to " + target);
    EXPECT_EQ(expected, LogLines(before)) << c.what;
    // One fetch of the root page, past every cache, under the program's name.
    const std::vector<HttpExchange> seen = answering.exchanges();
    ASSERT_EQ(1u, seen.size()) << c.what;
    EXPECT_EQ("GET", seen[0].method);
    EXPECT_EQ("/", seen[0].target);
    // The request asks every cache to pass it through and carries some User-Agent.
    EXPECT_EQ("no-cache", seen[0].header("Pragma"));
    EXPECT_FALSE(seen[0].header("User-Agent").empty());
  }
}

TEST_F(NetworkDiagnosticsTest, AnUnreachableTargetLogsTheInternetErrorAndFails) {
  // The port comes from UnusedLoopbackPort, so the connection attempt is refused on this machine.
  const std::string refused = "127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  struct Case {
    std::string target;
    std::vector<std::string> lines;
  };
  // A port that is not numeric fails the parse, so only the error line is written, and it shows
  // port 0.
  const Case cases[] = {
      {refused,
       {"Testing HTTP connection to: " + refused, "GetHttpConnection() OK", "OpenRequest() OK",
        "HTTP error: Internet cannot connect=12029", "Error testing HTTP connection to " + refused}},
      {"name.invalid:80",
       {"Testing HTTP connection to: name.invalid:80", "GetHttpConnection() OK", "OpenRequest() OK",
        "HTTP error: Internet name not resolved: 12007", "Error testing HTTP connection to name.invalid:80"}},
      // A setting that names no port: nothing is tried.
      {"127.0.0.1:http", {"Error testing HTTP connection to 127.0.0.1:0"}},
  };
  for (const Case& c : cases) {
    SetTarget(c.target);
    const std::size_t before = Log().size();
    EXPECT_FALSE(kt::client::TestHttpConnection()) << c.target;
    EXPECT_EQ(c.lines, LogLines(before)) << c.target;
  }
}

TEST_F(NetworkDiagnosticsTest, ATraceToThisHostEndsAfterOneHop) {
  if (!IcmpOpens()) GTEST_SKIP() << kNoIcmp;
  ASSERT_TRUE(kt::client::IcmpAvailable());
  TraceHopLogger tracer;
  std::vector<IcmpHopResult> hops;
  const std::size_t before = Log().size();
  // The arguments are host, hops, at most 10 hops, a 2000 ms timeout and one echo per hop. The
  // target is reached at hop 1.
  ASSERT_TRUE(tracer.Trace("127.0.0.1", hops, 10, 2000, 1));
  ASSERT_EQ(1u, hops.size());
  EXPECT_EQ(0u, hops[0].dwError);
  EXPECT_EQ(inet_addr("127.0.0.1"), hops[0].dwAddress);
  const std::vector<std::string> lines = LogLines(before);
  ASSERT_EQ(1u, lines.size());
  // The reverse look-up of 127.0.0.1 names it (the hosts file), else the address stands alone.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(   1\t\d+ ms\t\d+ ms\t\d+ ms\t)"
                                                    R"((\S+ \[127\.0\.0\.1\]|127\.0\.0\.1))")))
      << lines[0];
}

TEST_F(NetworkDiagnosticsTest, EachHopIsAnEchoWithOneMoreHopToLive) {
  // NetnsRoute builds the routed namespaces. Without them, for example without the needed rights,
  // the test skips with its reason.
  kt_test::NetnsRoute route;
  if (!route.Ready()) GTEST_SKIP() << route.Why();
  using R = kt_test::NetnsRoute;
  struct Case {
    const char* host;
    int max_hops;
    std::vector<std::string> lines;  // as regular expressions, without the tabs
  };
  const std::string router = R"(   1	\d+ ms	\d+ ms	\d+ ms	(\S+ \[)?198\.51\.100\.2\]?)";
  const Case cases[] = {
      // The target two hops away ends the trace after two hop lines of the ten allowed.
      {R::kTarget, 10, {router, R"(   2	\d+ ms	\d+ ms	\d+ ms	(\S+ \[)?203\.0\.113\.2\]?)"}},
      // Nothing answers past the router: the hop's error, and the limit ends it.
      {R::kBeyondRouter, 2, {router, "  2\t*\t*\t*\tError:11010"}},
      // Not even the first hop answers: its error, and the trace goes on.
      {R::kNextToClient, 2, {"  1\t*\t*\t*\tError:11010", "  2\t*\t*\t*\tError:11010"}},
  };
  // The traces run inside the client's namespace, where the three targets lie zero, one or two
  // hops past the router.
  route.RunInClient([&] {
    for (const Case& c : cases) {
      TraceHopLogger tracer;
      std::vector<IcmpHopResult> hops;
      const std::size_t before = Log().size();
      // Trace returns true even when hops time out. Each attempted hop gives one log line and one
      // hop result.
      ASSERT_TRUE(tracer.Trace(c.host, hops, c.max_hops, 100, 1)) << c.host;
      const std::vector<std::string> lines = LogLines(before);
      ASSERT_EQ(c.lines.size(), lines.size()) << c.host;
      ASSERT_EQ(c.lines.size(), hops.size()) << c.host;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (c.lines[i].find("Error:") != std::string::npos) {
          EXPECT_EQ(c.lines[i], lines[i]) << c.host;
          // A timed-out hop is pinned to IP_REQ_TIMED_OUT, with a zero address and zero times.
          EXPECT_EQ((IcmpHopResult{IP_REQ_TIMED_OUT, 0, 0, 0, 0}), hops[i]) << c.host;
        } else {
          EXPECT_TRUE(std::regex_match(lines[i], std::regex(c.lines[i]))) << lines[i];
        }
      }
    }
  });
}

TEST_F(NetworkDiagnosticsTest, ATraceThatCannotStartFailsAtOnceWithoutAHop) {
  struct Case {
    const char* what;
    const char* host;
    unsigned sockets;
    DWORD error;
  };
  const Case cases[] = {
      {"unresolvable name", "name.invalid", kt::inet::kIcmpAnySocket, WSAHOST_NOT_FOUND},
      {"no ICMP socket allowed", "127.0.0.1", kt::inet::kIcmpNoSocket, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    // Limits the ICMP socket kinds Trace may open. kIcmpNoSocket makes opening fail with
    // ERROR_ACCESS_DENIED.
    kt::inet::SetIcmpSocketKinds(c.sockets);
    TraceHopLogger tracer;
    std::vector<IcmpHopResult> hops;
    const std::size_t before = Log().size();
    // Zeroing the last error first shows that the code checked below was set by Trace.
    SetLastError(0);
    EXPECT_FALSE(tracer.Trace(c.host, hops, 10, 100, 1)) << c.what;
    EXPECT_EQ(c.error, GetLastError()) << c.what;
    EXPECT_TRUE(hops.empty()) << c.what;
    EXPECT_TRUE(LogLines(before).empty()) << c.what;
    // Restores every socket kind so that later cases and tests are not left without ICMP.
    kt::inet::SetIcmpSocketKinds(kt::inet::kIcmpAnySocket);
  }
}

namespace {

// Counts the callbacks and cancels at the echo or hop the test names.
class CancellingTracer : public CIcmpTracer {
 public:
  // Echoes are numbered from 1 and hops counted from 1, so a value of 0 in either field never
  // cancels.
  int cancel_echo = 0;
  int cancel_hop = 0;
  std::vector<int> echoes;
  std::vector<IcmpHopResult> hops_done;

  bool OnEchoDone(int echo, const IcmpEchoResult&) override {
    echoes.push_back(echo);
    // Returning false from either callback cancels the trace.
    return echo != cancel_echo;
  }
  bool OnHopDone(int, const IcmpHopResult& result) override {
    hops_done.push_back(result);
    return static_cast<int>(hops_done.size()) != cancel_hop;
  }
};

}  // namespace

TEST_F(NetworkDiagnosticsTest, ACallbackCancelsTheTraceWithErrorCancelled) {
  if (!IcmpOpens()) GTEST_SKIP() << kNoIcmp;
  {
    CancellingTracer tracer;  // three echoes a hop, all reported
    std::vector<IcmpHopResult> hops;
    // Three echoes on one hop: every echo is reported in order, and min, average and max RTT come
    // out ordered.
    ASSERT_TRUE(tracer.Trace("127.0.0.1", hops, 10, 2000, 3));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), tracer.echoes);
    ASSERT_EQ(1u, hops.size());
    EXPECT_LE(hops[0].dwMinRtt, hops[0].dwAvgRtt);
    EXPECT_LE(hops[0].dwAvgRtt, hops[0].dwMaxRtt);
  }
  {
    CancellingTracer tracer;
    tracer.cancel_echo = 2;
    std::vector<IcmpHopResult> hops;
    // Cancelling at echo 2 stops before echo 3. No hop callback runs, no hop is kept, and Trace
    // fails with ERROR_CANCELLED.
    EXPECT_FALSE(tracer.Trace("127.0.0.1", hops, 10, 2000, 3));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED), GetLastError());
    EXPECT_EQ((std::vector<int>{1, 2}), tracer.echoes);
    EXPECT_TRUE(tracer.hops_done.empty());
    EXPECT_TRUE(hops.empty());
  }
  {
    CancellingTracer tracer;
    tracer.cancel_hop = 1;
    std::vector<IcmpHopResult> hops;
    // The hop callback ran once, yet the cancelled hop is not added to `hops`.
    EXPECT_FALSE(tracer.Trace("127.0.0.1", hops, 10, 2000, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED), GetLastError());
    EXPECT_EQ(1u, tracer.hops_done.size());
    EXPECT_TRUE(hops.empty());  // the cancelled hop is not kept
  }
}

TEST_F(NetworkDiagnosticsTest, TheNetworkTestTracesOnlyWhenTheInternetAnswers) {
  // The default HttpReply counts as a 200 answer here, as the HTTP_STATUS_OK line below shows.
  TestHttpServer ok([](const HttpExchange&) { return HttpReply{}; });
  TestHttpServer missing([](const HttpExchange&) { return HttpReply{404, "Not Found", {}, ""}; });
  const bool icmp = IcmpOpens();

  SetTarget("127.0.0.1:" + std::to_string(missing.port()));
  std::size_t before = Log().size();
  // A 404 fails the HTTP step, so no trace runs and the error line is the last one.
  EXPECT_FALSE(kt::client::RunNetworkTest("127.0.0.1"));
  std::vector<std::string> lines = LogLines(before);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("Error testing HTTP connection to 127.0.0.1:" + std::to_string(missing.port()), lines.back());

  SetTarget("127.0.0.1:" + std::to_string(ok.port()));
  struct Case {
    unsigned sockets;
    bool traced;
  };
  // Whether the trace runs depends on this host allowing ICMP. With no socket kinds allowed it
  // never runs.
  for (const Case& c : {Case{kt::inet::kIcmpAnySocket, icmp}, Case{kt::inet::kIcmpNoSocket, false}}) {
    kt::inet::SetIcmpSocketKinds(c.sockets);
    before = Log().size();
    EXPECT_EQ(c.traced, kt::client::RunNetworkTest("127.0.0.1"));
    // Restored before the ASSERTs below, which would otherwise leave the test early with ICMP
    // still switched off.
    kt::inet::SetIcmpSocketKinds(kt::inet::kIcmpAnySocket);
    lines = LogLines(before);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ("HTTP_STATUS_OK", lines[4]);
    EXPECT_EQ("Tracing route to 127.0.0.1 over a maximum of 10 hops:", lines[5]);
    if (c.traced) {
      ASSERT_EQ(8u, lines.size());
      EXPECT_EQ(0u, lines[6].find("   1\t")) << lines[6];
      EXPECT_EQ("Trace complete", lines[7]);
    } else {
      ASSERT_EQ(7u, lines.size());
      EXPECT_EQ("Trace route failed / Error Code: 5", lines[6]);
    }
  }
}
