// The real library (TLS, reactor, parser, dispatcher) against a server that
// floods it: once the client's stream header is in, the server sends a
// stream that never stops growing one way (nesting, one attribute, one
// stanza, a new name in each stanza). The client ends the connection at the
// parser's bound, as it ends a stream that is not well formed, and its log
// holds a bounded trace of what came. Without the bounds the client read all
// 64 MiB of each flood, growing to gigabytes or parsing for minutes. A flood
// of valid stanzas is read to its end, with a bounded trace. A server that
// withholds an answer ends a request's wait and its connection within their
// bounds.
#include "session_fixture.h"  // first: the platform's headers go before ACE's

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <vector>

#include "ever_new_names.h"
#include "flood_kinds.h"
#include "live_heap.h"
#include "test_certs.h"
#include "tls_acceptor.h"
#include "tls_jabber_server.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFlood = 64u << 20;
constexpr std::chrono::milliseconds kPatience{TlsAcceptor::kPatienceMs};

std::uintmax_t folder_size(const fs::path& dir) {
  std::uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(dir)) total += entry.file_size();
  return total;
}

// Standard output and standard error go to files in the current folder for
// the object's life: what the library writes there is measured.
class OutputCapture {
 public:
  OutputCapture() {
    std::fflush(nullptr);
    for (int i = 0; i < 2; ++i) {
      saved_[i] = ::dup(kFds[i]);
      const int fd = ::open(kNames[i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ::dup2(fd, kFds[i]);
      ::close(fd);
    }
  }
  ~OutputCapture() { restore(); }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  // Puts the outputs back; the bytes each file took (stdout, stderr).
  std::uintmax_t restore() {
    std::fflush(nullptr);
    std::uintmax_t total = 0;
    for (int i = 0; i < 2; ++i) {
      if (saved_[i] < 0) continue;
      ::dup2(saved_[i], kFds[i]);
      ::close(saved_[i]);
      saved_[i] = -1;
      total += fs::file_size(kNames[i]);
      fs::remove(kNames[i]);
    }
    return total;
  }

 private:
  static constexpr int kFds[2] = {STDOUT_FILENO, STDERR_FILENO};
  static constexpr const char* kNames[2] = {"captured-stdout", "captured-stderr"};
  int saved_[2] = {-1, -1};
};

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

  // The session logs' text.
  static std::string log_text() {
    std::string text;
    for (const auto& entry : fs::directory_iterator("log")) {
      std::ifstream in(entry.path());
      text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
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
    const char* error;  // the line that says why the client ended the connection
  } cases[] = {
      {"elements nested without end", {header, "<a>", kFlood}, "elements nested deeper than 32 levels"},
      {"an attribute without end",
       {header + "<iq id='", std::string(64 * 1024, 'x'), kFlood},
       "no element or text ends within 32768 bytes"},
      {"a stanza without end",
       {header + "<message><body>", std::string(64 * 1024, 't'), kFlood},
       "a stanza longer than 1048576 bytes"},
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
    EXPECT_NE(std::string::npos, log_text().find(std::string("Parse error at line 1: ") + c.error)) << c.name;
  }
}

// Small stanzas that each bring a new element name, attribute name or
// namespace prefix: the client ends the connection once its parser's memory
// reaches its bound, and the process's heap grows by no more than a fixed
// figure meanwhile. Without the bound the parser kept every name and the
// heap grew with the flood (the server stops it past the figure).
TEST_F(HostileServer, EverNewNamesEndTheConnectionWithinAFixedHeap) {
  constexpr size_t kHeapGrowthMax = 32u << 20;
  for (const new_names::Kind& kind : new_names::kKinds) {
    SCOPED_TRACE(kind.name);
    for (const auto& entry : fs::directory_iterator("log")) fs::remove(entry.path());
    kt::clock::FakeClock clock;
    kt::clock::ScopedClock useClock(clock);
    const size_t before = live_heap_bytes();
    std::atomic<size_t> peak{0};
    size_t next = 0;  // the server thread's
    TlsAcceptor server(pem, {fixture::stream_header("h5"), "", kFlood}, [&] {
      const size_t now = live_heap_bytes();
      const size_t growth = now > before ? now - before : 0;
      peak = std::max(peak.load(), growth);
      return growth > kHeapGrowthMax ? std::string() : new_names::flood(kind, next, 64 * 1024);
    });
    ASSERT_TRUE(server.ok());
    log_in_until_lost(server, clock);
    server.received();
    EXPECT_TRUE(server.client_hung_up());
    EXPECT_LT(peak.load(), kHeapGrowthMax);
    EXPECT_NE(std::string::npos,
              log_text().find("Parse error at line 1: the parser's memory reached its bound"));
  }
}

// The line that says why the client ended the connection is written however
// much of the log's budget the stanzas before it spent (it was left out).
TEST_F(HostileServer, TheParseErrorIsLoggedAfterStanzasThatSpentTheLogsBudget) {
  const std::string stanza =
      "<message from='a@localhost/r'><body>" + std::string(1000, 'm') + "</body></message>";
  std::string stanzas;
  while (stanzas.size() < 64 * 1024) stanzas += stanza;
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  size_t chunks = 0;  // the server thread's
  TlsAcceptor server(pem, {fixture::stream_header("h6"), "", kFlood}, [&] {
    // 2 MiB of stanzas, then bytes that are not XML until the client hangs up.
    return ++chunks <= 32 ? stanzas : "<<" + stanzas;
  });
  ASSERT_TRUE(server.ok());
  log_in_until_lost(server, clock);
  server.received();
  EXPECT_TRUE(server.client_hung_up());
  const std::string text = log_text();
  EXPECT_NE(std::string::npos, text.find(" lines left out"));
  EXPECT_NE(std::string::npos, text.find("Parse error at line 1: not well-formed"));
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

// Each kind of stanza that the library drops, refuses or reports, sent again
// and again: however many there are, what the library writes (its log
// folder, standard error, standard output) stays within the budget of the
// lines a server causes, and the line that says why the connection ended is
// there. Each stanza once wrote several lines to the file
// and standard error and one to standard output: 16 MiB of them wrote
// hundreds of megabytes.
TEST_F(HostileServer, EveryKindOfStanzaByVolumeLeavesABoundedOutput) {
  constexpr size_t kStanzaFlood = 16u << 20;
  for (const FloodKind& c : flood_kinds()) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator("log")) fs::remove(entry.path());
    std::string body;
    while (body.size() < 64 * 1024) body += c.stanza;
    kt::clock::FakeClock clock;
    kt::clock::ScopedClock useClock(clock);
    TlsAcceptor server(pem, {fixture::stream_header("h3"), body, kStanzaFlood});
    ASSERT_TRUE(server.ok());
    std::uintmax_t written = 0;
    {
      OutputCapture capture;
      log_in_until_lost(server, clock);
      server.received();
      written = capture.restore();
    }
    EXPECT_GE(server.body_written(), kStanzaFlood);
    written += folder_size("log");
    // One window's budget for each kind of line a stanza causes (the read's
    // trace and the event's lines, fewer than 16 kinds), to the file and to
    // standard error.
    EXPECT_LT(written, 2 * 16 * LineBudget::limits().kindBudget) << written << " bytes";
    // Why the connection ended is there, after the flood's lines.
    if (!c.logsOut) {
      EXPECT_NE(std::string::npos, folder_log_text("log").find("Connection lost: "));
    }
  }
}

// The server drops the stream, takes the reconnection and never answers its
// stream header. A request made meanwhile (on the client's window thread, as
// a moderator's Hold or Start) waits for the session at most 20 s and
// returns KTMSGERR_TIMEOUT without sending; 30 s after the header the
// stalled connection ends as a loss, with a line that says why, and the
// library reconnects. Before, the request waited for as long as the server
// withheld the header, and nothing ended the connection.
TEST_F(HostileServer, AStalledReconnectionEndsARequestWithinItsBound) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock(clock);
  TlsJabberServer server(pem);
  ASSERT_TRUE(server.ok());
  TestSession session;
  session.SetServerInfo(PROXY_DIRECT, "localhost", server.port(), "", 0, 0, 0);
  ASSERT_EQ(0, session.Login("4711", "1234", 7));
  ASSERT_TRUE(session.wait_state(KTSTATUS_VERSIONINFO, KTSTATUS_OK, kPatience));
  server.drop();
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kReconnectPause, kPatience));
  clock.Advance(JSH_SSL::kReconnectPause);
  ASSERT_TRUE(server.wait_stalled_headers(1));
  const std::uint64_t header = clock.Ticks();  // the clock stands still
  auto request = std::async(std::launch::async, [&] {
    return session.StartSession("5551000", nullptr, "5552000", nullptr, nullptr, "");
  });
  const LogOutAtEnd end(session);
  for (std::uint64_t waited = 0; waited < JSH_SSL::kRequestWaitMs; waited += JSH_SSL::kSendRetryPause) {
    ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kSendRetryPause, kPatience));
    clock.Advance(JSH_SSL::kSendRetryPause);
  }
  ASSERT_EQ(std::future_status::ready, request.wait_for(kPatience));
  EXPECT_EQ(KTMSGERR_TIMEOUT, request.get());
  EXPECT_EQ(header + JSH_SSL::kRequestWaitMs, clock.Ticks());
  EXPECT_EQ(std::string::npos, server.received().find("<string>20,"));
  // The stalled connection ends, is reported lost and is reconnected (to
  // another stalled one).
  session.clear();
  ASSERT_TRUE(clock.WaitForDeadline(header + JabCon::kAnswerWaitMs, kPatience));
  clock.Advance(header + JabCon::kAnswerWaitMs - clock.Ticks());
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kReconnectPause, kPatience));
  clock.Advance(JSH_SSL::kReconnectPause);
  EXPECT_TRUE(session.wait_state(KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, kPatience));
  EXPECT_TRUE(server.wait_stalled_headers(2));
  session.Logout();
  EXPECT_NE(std::string::npos,
            log_text().find("No answer to the stream header within 30 s: Connection timed out"));
}

}  // namespace
