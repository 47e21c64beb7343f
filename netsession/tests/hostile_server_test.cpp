// The real library (TLS, reactor, parser, dispatcher) against a server that
// floods it: once the client's stream header is in, the server sends a
// stream that never stops growing one way (nesting, one attribute, one
// stanza). The client ends the connection at the parser's bound, as it ends
// a stream that is not well formed, and its log holds a bounded trace of
// what came. Without the bounds the client read all 64 MiB of each flood,
// growing to gigabytes or parsing for minutes. A flood of valid stanzas is
// read to its end, with a bounded trace.
#include "session_fixture.h"  // first: the platform's headers go before ACE's

#include <filesystem>
#include <fstream>
#include <iterator>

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

class HostileServer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(KELMO_CA_FILE_VARIABLE, certs.ca_file().c_str(), 1);
    // The session's log file goes to log/ below the current folder.
    char tmpl[] = "/tmp/kthostile.XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directory("log");
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // Logs in to the server, waits until the connection is lost (the server
  // hangs up, or the client ends the stream) and logs out.
  static void log_in_until_lost(const TlsAcceptor& server, kt::clock::FakeClock& clock) {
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

  TestCerts certs;
  const std::string pem = certs.server("localhost", "DNS:localhost");

 private:
  fs::path dir_;
  fs::path old_;
};

TEST_F(HostileServer, FloodsPastTheParsersBoundsEndTheConnection) {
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
    log_in_until_lost(server, clock);
    server.received();
    EXPECT_TRUE(server.client_hung_up());
    EXPECT_LT(server.body_written(), kFlood / 4);
    EXPECT_LT(folder_size("log") - logBefore, 512u * 1024);
  }
}

// Small valid stanzas without end are read and parsed (nothing in them is
// refused), but the trace of the reads stops at its budget: 64 MiB read
// leave a log of about 1 MiB, where each read once wrote its bytes and six
// lines (the whole flood again, and more). The server then hangs up.
TEST_F(HostileServer, EndlessSmallStanzasLeaveABoundedLog) {
  const std::string stanza =
      "<message from='a@localhost/r'><body>" + std::string(1000, 'm') + "</body></message>";
  std::string body;
  while (body.size() < 64 * 1024) body += stanza;
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  TlsAcceptor server(pem, {fixture::stream_header("h2"), body, kFlood});
  ASSERT_TRUE(server.ok());
  log_in_until_lost(server, clock);
  server.received();
  EXPECT_FALSE(server.client_hung_up());
  EXPECT_GE(server.body_written(), kFlood);
  EXPECT_LT(folder_size("log"), 4u << 20);
  std::string text;
  for (const auto& entry : fs::directory_iterator("log")) {
    std::ifstream in(entry.path());
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(std::string::npos, text.find(" bytes not traced\n"));
}

}  // namespace
