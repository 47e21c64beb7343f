// The proxy relay against a scripted proxy: the exact handshake bytes of
// SOCKS5 and HTTP CONNECT, credentials from the environment and from the
// password program, every SOCKS error reply, the HTTP 407, 302 and 999
// rules, and the forwarding with half-close.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "LineBudget.h"
#include "RelayHandshake.h"
#include "RelayShared.h"
#include "RelayTask.h"
#include "fake_proxy.h"
#include "log_capture.h"
#include "test_session.h"

namespace {

using fakeproxy::bytes;
using fakeproxy::FakeProxy;
using fakeproxy::read_all;
using fakeproxy::read_exact;
using fakeproxy::read_until;
using fakeproxy::write_all;

// Sets (or, with null, removes) a variable for the scope; restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

constexpr char kDest[] = "conf.example.com";

class RelayTest : public ::testing::Test {
 protected:
  // Starts the relay towards the fake proxy and connects to it as the
  // session handler would: the handler's socket.
  int open(int method, int proxyPort, int destPort = 443) {
    relay = std::make_unique<RelayTask>(shared);
    EXPECT_EQ(0, relay->configure(method, kDest, destPort, "127.0.0.1", proxyPort));
    EXPECT_EQ(0, relay->start());
    const int port = relay->wait_listening(2000);
    EXPECT_GT(port, 0);
    return fakeproxy::connect_local(port);
  }

  RelayShared shared;
  std::unique_ptr<RelayTask> relay;
  // No environment of the machine's user leaks into the handshakes.
  ScopedEnv noSocksPass{"SOCKS5_PASSWORD", nullptr};
  ScopedEnv noHttpUser{"HTTP_PROXY_USER", nullptr};
  ScopedEnv noHttpPass{"HTTP_PROXY_PASSWORD", nullptr};
  ScopedEnv noConnectUser{"CONNECT_USER", nullptr};
  ScopedEnv noConnectPass{"CONNECT_PASSWORD", nullptr};
  ScopedEnv noAskpass{"SSH_ASKPASS", nullptr};
};

// The SOCKS reply to a connect, with a bound address of type 1.
const std::string kSocksOk = bytes({5, 0, 0, 1, 10, 0, 0, 1, 0, 80});

std::string socks_request(const std::string& host, int port) {
  return bytes({5, 1, 0, 3, static_cast<int>(host.size())}) + host + bytes({(port >> 8) & 0xff, port & 0xff});
}

TEST_F(RelayTest, SocksWithoutAuthenticationSendsExactBytesAndForwardsWithHalfClose) {
  std::string afterShutdown;
  FakeProxy proxy([&](int fd, int) {
    EXPECT_EQ(bytes({5, 2, 0, 2}), read_exact(fd, 4));
    write_all(fd, bytes({5, 0}));
    // Port 443 goes out as 1, 187.
    EXPECT_EQ(socks_request(kDest, 443), read_exact(fd, socks_request(kDest, 443).size()));
    write_all(fd, kSocksOk);
    EXPECT_EQ("hello", read_exact(fd, 5));
    // The handler's end of stream arrives; the other direction still works.
    afterShutdown = read_all(fd);
    write_all(fd, "world");
  });
  const int handler = open(RELAY_SOCKS, proxy.port());
  ASSERT_GE(handler, 0);
  write_all(handler, "hello");
  ::shutdown(handler, SHUT_WR);
  EXPECT_EQ("world", read_exact(handler, 5));
  EXPECT_EQ("", read_all(handler));  // the proxy closed: so does the relay
  ::close(handler);
  EXPECT_EQ("", afterShutdown);
}

// The trace of the relayed bytes (a line per send) is kept within its
// budget, however many sends the peers make: then one line counts what was
// left out.
TEST_F(RelayTest, TheTraceOfTheRelayedBytesStaysWithinItsBudget) {
  constexpr int kSends = 300;
  LineBudget::set_limits({1024, LineBudget::Limits{}.windowMs});
  struct Restore {
    ~Restore() { LineBudget::set_limits({}); }
  } restore;
  LogCapture log(LM_TRACE | LM_DEBUG | LM_ERROR);
  FakeProxy proxy([&](int fd, int) {
    EXPECT_EQ(bytes({5, 2, 0, 2}), read_exact(fd, 4));
    write_all(fd, bytes({5, 0}));
    EXPECT_EQ(socks_request(kDest, 443), read_exact(fd, socks_request(kDest, 443).size()));
    write_all(fd, kSocksOk);
    // Each chunk is answered, so that each is a send of its own.
    for (int i = 0; i < kSends; ++i) {
      if (read_exact(fd, 100).size() != 100) return;
      write_all(fd, "k");
    }
  });
  const int handler = open(RELAY_SOCKS, proxy.port());
  ASSERT_GE(handler, 0);
  for (int i = 0; i < kSends; ++i) {
    write_all(handler, std::string(100, 'b'));
    ASSERT_EQ("k", read_exact(handler, 1)) << i;
  }
  ::shutdown(handler, SHUT_WR);
  EXPECT_EQ("", read_all(handler));
  ::close(handler);
  relay->stop();
  const std::string text = log.text();
  size_t traced = 0;
  for (size_t at = text.find("]send 100 bytes\n"); at != std::string::npos;
       at = text.find("]send 100 bytes\n", at + 1)) {
    ++traced;
  }
  EXPECT_GT(traced, 10u);
  EXPECT_LT(traced, 40u);
  EXPECT_NE(std::string::npos,
            text.find(std::to_string(kSends - traced) + " lines left out of \"send %d bytes\""))
      << text.substr(text.size() > 600 ? text.size() - 600 : 0);
}

TEST_F(RelayTest, SocksBoundAddressOfEachTypeIsSkipped) {
  const std::string replies[] = {
      kSocksOk,
      bytes({5, 0, 0, 3, 9}) + "proxy.lan" + bytes({0, 80}),
      bytes({5, 0, 0, 4}) + std::string(16, '\x01') + bytes({0, 80}),
  };
  for (const std::string& reply : replies) {
    SCOPED_TRACE(static_cast<int>(reply[3]));
    FakeProxy proxy([&](int fd, int) {
      read_exact(fd, 4);
      write_all(fd, bytes({5, 0}));
      read_exact(fd, socks_request(kDest, 443).size());
      // The first tunnel byte follows the bound address at once.
      write_all(fd, reply + "X");
      read_all(fd);
    });
    const int handler = open(RELAY_SOCKS, proxy.port());
    ASSERT_GE(handler, 0);
    EXPECT_EQ("X", read_exact(handler, 1));
    ::close(handler);
  }
}

TEST_F(RelayTest, SocksUserAndPasswordFromEnvironmentAndFromPasswordProgram) {
  ScopedEnv user("LOGNAME", "socksuser");
  char dir[] = "/tmp/relaytestXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string program = std::string(dir) + "/askpass";
  const std::string argFile = std::string(dir) + "/prompt";
  {
    std::ofstream out(program);
    out << "#!/bin/sh\nprintf '%s' \"$1\" > " << argFile << "\necho 'from-program'\necho second\n";
  }
  ::chmod(program.c_str(), 0700);

  struct Case {
    const char* envPassword;
    const char* askpass;
    std::string expectedPassword;
  };
  const Case cases[] = {{"env-pass", nullptr, "env-pass"}, {nullptr, program.c_str(), "from-program"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedPassword);
    ScopedEnv password("SOCKS5_PASSWORD", c.envPassword);
    ScopedEnv askpass("SSH_ASKPASS", c.askpass);
    FakeProxy proxy([&](int fd, int) {
      EXPECT_EQ(bytes({5, 2, 0, 2}), read_exact(fd, 4));
      write_all(fd, bytes({5, 2}));
      const std::string expected = bytes({1, 9}) + "socksuser" +
                                   bytes({static_cast<int>(c.expectedPassword.size())}) + c.expectedPassword;
      EXPECT_EQ(expected, read_exact(fd, expected.size()));
      write_all(fd, bytes({1, 0}));
      read_exact(fd, socks_request(kDest, 443).size());
      write_all(fd, kSocksOk + "up");
      read_all(fd);
    });
    const int handler = open(RELAY_SOCKS, proxy.port());
    ASSERT_GE(handler, 0);
    EXPECT_EQ("up", read_exact(handler, 2));
    ::close(handler);
  }
  std::ifstream prompt(argFile);
  std::string text((std::istreambuf_iterator<char>(prompt)), std::istreambuf_iterator<char>());
  EXPECT_EQ("Enter SOCKS5 password for socksuser@127.0.0.1: ", text);
  std::remove(program.c_str());
  std::remove(argFile.c_str());
  ::rmdir(dir);
}

// A refused handshake: the relay closes the handler's connection, says why
// on standard error, and never shows the password.
struct Refusal {
  const char* name;
  std::string methodReply;   // the answer to the greeting
  std::string connectReply;  // the answer to the connect request ("" none)
  std::string diagnostic;
};

TEST_F(RelayTest, SocksRefusalsEndTheRelayWithTheirDiagnostic) {
  ScopedEnv user("LOGNAME", "socksuser");
  ScopedEnv password("SOCKS5_PASSWORD", "Very-Secret-1");
  std::vector<Refusal> refusals = {
      {"no method", bytes({5, 255}), "", "ERROR: No auth method accepted.\n"},
      {"wrong version", bytes({4, 0}), "", "ERROR: No auth method accepted.\n"},
      {"GSSAPI", bytes({5, 1}), "", "ERROR: Unsupported authentication method: GSSAPI\n"},
      {"password refused", bytes({5, 2, 1, 1}), "", "ERROR: Authentication failed.\n"},
  };
  const char* const texts[] = {"general SOCKS server failure",
                               "connection not allowed by ruleset",
                               "Network unreachable",
                               "Host unreachable",
                               "connection refused",
                               "TTL expired",
                               "Command not supported",
                               "Address not supported",
                               "Invalid address"};
  for (int code = 1; code <= 10; ++code) {
    const std::string text = code <= 9 ? texts[code - 1] : "(unknown)";
    refusals.push_back(
        {"error reply", bytes({5, 0}), bytes({5, code, 0, 1, 0, 0, 0, 0, 0, 0}),
         "ERROR: Got error response from SOCKS server: " + std::to_string(code) + " (" + text + ").\n"});
  }
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.diagnostic);
    FakeProxy proxy([&](int fd, int) {
      read_exact(fd, 4);
      write_all(fd, r.methodReply);
      if (!r.connectReply.empty()) {
        read_exact(fd, socks_request(kDest, 443).size());
        write_all(fd, r.connectReply);
      }
      read_all(fd);
    });
    ::testing::internal::CaptureStderr();
    const int handler = open(RELAY_SOCKS, proxy.port());
    ASSERT_GE(handler, 0);
    EXPECT_EQ("", read_all(handler));
    ::close(handler);
    relay.reset();  // joined: every diagnostic is out
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(r.diagnostic)) << err;
    EXPECT_NE(std::string::npos, err.find("FATAL: failed to begin relaying via SOCKS.\n")) << err;
    EXPECT_EQ(std::string::npos, err.find("Very-Secret-1"));
  }
}

const char kConnect[] = "CONNECT conf.example.com:5223 HTTP/1.0\r\n";
const char k200[] = "HTTP/1.0 200 Connection established\r\nProxy-agent: fake\r\n\r\n";
const char k407Basic[] =
    "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"fake\"\r\n"
    "Content-Length: 4\r\n\r\nbody";

TEST_F(RelayTest, HttpConnectOpensTheTunnelAfterTheHeaders) {
  FakeProxy proxy([&](int fd, int) {
    EXPECT_EQ(std::string(kConnect) + "\r\n", read_until(fd, "\r\n\r\n"));
    write_all(fd, k200);
    // The first byte after the request is the handler's first byte.
    EXPECT_EQ("\x16\x03\x01", read_exact(fd, 3));
    write_all(fd, "srv");
    read_all(fd);
  });
  const int handler = open(RELAY_HTTP, proxy.port(), 5223);
  ASSERT_GE(handler, 0);
  write_all(handler, "\x16\x03\x01");
  EXPECT_EQ("srv", read_exact(handler, 3));
  ::close(handler);
  EXPECT_EQ(1, proxy.connections());
  EXPECT_FALSE(shared.basicAuthNeeded.load());
}

TEST_F(RelayTest, HttpBasicChallengeIsAnsweredOnceOnANewConnection) {
  ScopedEnv user("HTTP_PROXY_USER", "webuser");
  ScopedEnv password("HTTP_PROXY_PASSWORD", "Pw:0ne-Secret");
  FakeProxy proxy([&](int fd, int index) {
    const std::string request = read_until(fd, "\r\n\r\n");
    if (index == 0) {
      EXPECT_EQ(std::string(kConnect) + "\r\n", request);
      write_all(fd, k407Basic);
      return;  // closes
    }
    // base64("webuser:Pw:0ne-Secret")
    EXPECT_EQ(std::string(kConnect) + "Proxy-Authorization: Basic d2VidXNlcjpQdzowbmUtU2VjcmV0\r\n\r\n",
              request);
    write_all(fd, std::string(k200) + "ok");
    read_all(fd);
  });
  ::testing::internal::CaptureStderr();
  const int handler = open(RELAY_HTTP, proxy.port(), 5223);
  ASSERT_GE(handler, 0);
  EXPECT_EQ("ok", read_exact(handler, 2));
  ::close(handler);
  relay.reset();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(2, proxy.connections());
  EXPECT_TRUE(shared.basicAuthNeeded.load());
  EXPECT_EQ(std::string::npos, err.find("Secret")) << err;
}

// Answers that end the relay: the number of connections the relay made and
// the diagnostic it gave.
struct HttpFailure {
  const char* name;
  std::vector<std::string> answers;  // per connection; the proxy then closes
  int connections;
  const char* diagnostic;
};

TEST_F(RelayTest, HttpAnswersThatEndTheRelay) {
  ScopedEnv user("HTTP_PROXY_USER", "webuser");
  ScopedEnv password("HTTP_PROXY_PASSWORD", "Pw-Secret");
  const std::string k302 = "HTTP/1.0 302 Found\r\nLocation: elsewhere\r\n\r\n";
  const HttpFailure failures[] = {
      {"second 407", {k407Basic, k407Basic}, 2, "ERROR: Authentication failed.\n"},
      {"digest scheme",
       {"HTTP/1.0 407 Auth\r\nProxy-Authenticate: Digest realm=\"x\"\r\n\r\n"},
       1,
       "FATAL: failed to begin relaying via HTTP.\n"},
      {"challenge without a second word",
       {"HTTP/1.0 407 Auth\r\nproxy-authenticate: Basic\r\n\r\n"},
       1,
       "FATAL: failed to begin relaying via HTTP.\n"},
      {"no space in the status line",
       {"HTTP/1.0-200\r\n\r\n"},
       1,
       "FATAL: failed to begin relaying via HTTP.\n"},
      {"forbidden", {"HTTP/1.0 403 Forbidden\r\n\r\n"}, 1, "FATAL: failed to begin relaying via HTTP.\n"},
      {"nothing at all", {""}, 1, "FATAL: failed to begin relaying via HTTP.\n"},
      {"endless 302", std::vector<std::string>(RelayTask::kMaxRedirects + 1, k302),
       RelayTask::kMaxRedirects + 1, "ERROR: Too many 302 answers from the proxy.\n"},
  };
  for (const HttpFailure& f : failures) {
    SCOPED_TRACE(f.name);
    RelayShared fresh;  // Basic not yet known to be needed
    FakeProxy proxy([&](int fd, int index) {
      read_until(fd, "\r\n\r\n");
      if (index < static_cast<int>(f.answers.size())) write_all(fd, f.answers[index]);
    });
    ::testing::internal::CaptureStderr();
    relay = std::make_unique<RelayTask>(fresh);
    ASSERT_EQ(0, relay->configure(RELAY_HTTP, kDest, 5223, "127.0.0.1", proxy.port()));
    ASSERT_EQ(0, relay->start());
    const int handler = fakeproxy::connect_local(relay->wait_listening(2000));
    ASSERT_GE(handler, 0);
    EXPECT_EQ("", read_all(handler));
    ::close(handler);
    relay.reset();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.connections, proxy.connections());
    EXPECT_NE(std::string::npos, err.find(f.diagnostic)) << err;
    EXPECT_EQ(std::string::npos, err.find("Pw-Secret"));
  }
}

TEST_F(RelayTest, Http302IsFollowedWithTheSameRequest) {
  std::vector<std::string> requests(2);
  FakeProxy proxy([&](int fd, int index) {
    requests[index] = read_until(fd, "\r\n\r\n");
    if (index == 0) {
      write_all(fd, "HTTP/1.0 302 Found\r\n\r\nmoved");
      return;
    }
    write_all(fd, std::string(k200) + "in");
    read_all(fd);
  });
  const int handler = open(RELAY_HTTP, proxy.port(), 5223);
  ASSERT_GE(handler, 0);
  EXPECT_EQ("in", read_exact(handler, 2));
  ::close(handler);
  relay.reset();
  EXPECT_EQ(std::string(kConnect) + "\r\n", requests[0]);
  EXPECT_EQ(requests[0], requests[1]);
}

TEST_F(RelayTest, ListensOnLoopbackForExactlyOneConnectionAndStopsWhenAsked) {
  FakeProxy proxy([&](int fd, int) { read_all(fd); });
  const int handler = open(RELAY_HTTP, proxy.port(), 5223);
  ASSERT_GE(handler, 0);
  const int port = relay->wait_listening(0);
  // Once the relay works for the first connection, nothing else gets in.
  for (int i = 0; i < 200 && proxy.connections() == 0; ++i) ::usleep(10000);
  ASSERT_EQ(1, proxy.connections());
  EXPECT_EQ(-1, fakeproxy::connect_local(port));
  // Stopped mid-handshake (the proxy never answers), the relay is joined.
  relay.reset();
  EXPECT_EQ("", read_all(handler));
  ::close(handler);

  // Stopped while it listens.
  RelayTask idle(shared);
  ASSERT_EQ(0, idle.configure(RELAY_SOCKS, kDest, 443, "127.0.0.1", proxy.port()));
  ASSERT_EQ(0, idle.start());
  EXPECT_GT(idle.wait_listening(2000), 0);
  idle.stop();
}

TEST_F(RelayTest, ConfigureRefusesHostsItCannotCarry) {
  RelayTask task(shared);
  const std::string longHost(64, 'a');
  EXPECT_EQ(-1, task.configure(RELAY_SOCKS, longHost.c_str(), 443, "proxy", 1080));
  EXPECT_EQ(-1, task.configure(RELAY_HTTP, kDest, 443, "", 3128));
  EXPECT_EQ(-1, task.configure(RELAY_DIRECT, kDest, 443, "proxy", 3128));
  EXPECT_EQ(0, task.configure(RELAY_HTTP, std::string(63, 'a').c_str(), 443, "proxy", 3128));
}

// Login through a proxy: hosts the relay cannot carry are refused at once;
// a proxy that cannot be reached fails the handler's connect (its TLS
// handshake through the relay), which arrives as an event.
TEST(RelayLogin, RefusesLongHostsAndReportsAnUnreachableProxy) {
  TestSession session;
  const std::string longHost(64, 'h');
  session.SetServerInfo(PROXY_SOCKS, longHost.c_str(), 5222, "127.0.0.1", 1080, 0, 0);
  EXPECT_EQ(-1, session.Login("7001", "310001", 77));
  EXPECT_EQ(nullptr, session.pRpcMsg);

  // A port where nothing listens.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at));
  socklen_t length = sizeof at;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length);
  ::close(probe);

  ScopedEnv noAskpass("SSH_ASKPASS", nullptr);
  session.SetServerInfo(PROXY_HTTP_ALT, "localhost", 5223, "127.0.0.1", ntohs(at.sin_port), 0, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(0, session.Login("7001", "310001", 77));
  EXPECT_TRUE(session.wait_state(KTSTATUS_IPCONNECTION, KTSTATUS_FAILED));
  EXPECT_EQ(0, session.Logout());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("FATAL: Unable to connect to relay host, errno=111\n")) << err;
}

TEST(RelayTexts, StatusLinesAndResolveChoices) {
  EXPECT_EQ(200, http_status("HTTP/1.0 200 Connection established\r\n"));
  EXPECT_EQ(407, http_status("HTTP/1.1 407 Proxy Authentication Required\r\n"));
  EXPECT_EQ(999, http_status("HTTP/1.0-200\r\n"));
  EXPECT_EQ(SocksResolve::Remote, parse_socks_resolve(nullptr));
  EXPECT_EQ(SocksResolve::Local, parse_socks_resolve("LoCaL"));
  EXPECT_EQ(SocksResolve::Remote, parse_socks_resolve("remote"));
  EXPECT_EQ(SocksResolve::Remote, parse_socks_resolve("both"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(SocksResolve::Local, parse_socks_resolve("10.0.0.1"));
  EXPECT_EQ(SocksResolve::Remote, parse_socks_resolve("sideways"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("FATAL: Invalid resolve method: sideways\n"));
  EXPECT_EQ("(unknown)", std::string(socks_method_text(4)));
  EXPECT_EQ("REJECTED", std::string(socks_method_text(255)));
}

}  // namespace
