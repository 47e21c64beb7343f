// The real library (TLS, reactor, parser, dispatcher) against a server that
// floods it: once the client's stream header is in, the server sends a
// stream that never stops growing one way (nesting, one attribute, one
// stanza). The client ends the connection at the parser's bound, as it ends
// a stream that is not well formed, and its log holds a bounded trace of
// what came. Without the bounds the client read all 64 MiB of each flood,
// growing to gigabytes or parsing for minutes.
#include "session_fixture.h"  // first: the platform's headers go before ACE's

#include <filesystem>

#include "test_certs.h"
#include "tls_acceptor.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFlood = 64u << 20;
constexpr std::chrono::milliseconds kPatience{TlsAcceptor::kPatienceMs};

std::uintmax_t folder_size(const fs::path& dir) {
  std::uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(dir)) total += entry.file_size();
  return total;
}

TEST(HostileServer, FloodsPastTheParsersBoundsEndTheConnection) {
  TestCerts certs;
  const std::string pem = certs.server("localhost", "DNS:localhost");
  setenv(KELMO_CA_FILE_VARIABLE, certs.ca_file().c_str(), 1);
  // The session's log file goes to log/ below the current folder.
  char tmpl[] = "/tmp/kthostile.XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  fs::create_directory("log");

  const std::string header = fixture::stream_header("h1");
  const struct {
    const char* name;
    TlsReply reply;
  } cases[] = {
      {"elements nested without end", {header, "<a>", kFlood}},
      {"an attribute without end", {header + "<iq id='", std::string(64 * 1024, 'x'), kFlood}},
      {"a stanza without end", {header + "<message><body>", std::string(64 * 1024, 't'), kFlood}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kt::clock::FakeClock clock;
    kt::clock::ScopedClock useClock(clock);
    TlsAcceptor server(pem, c.reply);
    ASSERT_TRUE(server.ok());
    const std::uintmax_t logBefore = folder_size("log");
    {
      TestSession session;
      session.SetServerInfo(PROXY_DIRECT, "localhost", server.port(), "", 0, 0, 0);
      ASSERT_EQ(0, session.Login("4711", "1234", 7));
      // The loss is reported once the reconnection's pause has passed. (The
      // real-time limits only catch a broken test: under heavy load the
      // TLS handshake alone can take many seconds.)
      ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kReconnectPause, kPatience));
      clock.Advance(JSH_SSL::kReconnectPause);
      EXPECT_TRUE(session.wait_state(KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, kPatience));
      session.Logout();
    }
    server.received();
    EXPECT_TRUE(server.client_hung_up());
    EXPECT_LT(server.body_written(), kFlood / 4);
    EXPECT_LT(folder_size("log") - logBefore, 512u * 1024);
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
