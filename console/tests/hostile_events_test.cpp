// The client as the program composes it (the network library's own session,
// the real main window and conference panel) against a TLS server that, once
// the client's stream is open, sends the same reports without end. What
// waits for the window, the memory the process holds and the client's log
// ("KQV.LOG" and "ERROR.LOG") stay within their bounds for as long as the
// server goes on, and the window answers afterwards. Each flood is ended by
// the test once it has what it measures, or as soon as the memory or the log
// pass their bound: a fault fails the test instead of filling the machine.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

#include "client/CoalescedReport.h"
#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/ServerLines.h"
#include "kelmo/ProtocolTypes.h"
#include "panel_fixture.h"
#include "test_certs.h"
#include "tls_acceptor.h"

#if defined(__SANITIZE_ADDRESS__)
#define KT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KT_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef KT_ADDRESS_SANITIZER
// The sanitizer runtime's count of live heap bytes (g++ ships no header for
// the allocator interface; both compilers' runtimes export it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the process has allocated and not freed (memory the allocator
// keeps for later, such as the sanitizer's quarantine, is not counted).
std::size_t LiveHeapBytes() {
#ifdef KT_ADDRESS_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

constexpr char kStreamHeader[] =
    "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
    "xmlns='jabber:client' id='flood' from='localhost'>";
constexpr char kError[] = "<iq type='error'><error/></iq>";
// The reports the test lets the server send (about 9 MB of errors).
constexpr std::uint64_t kReports = 300'000;
constexpr std::size_t kHeapGrowthMax = 32u << 20;
// The lines the reports cause share the budget of the server's lines, in
// each of the two files; the rest of what the client logs meanwhile is a
// few lines.
constexpr std::uintmax_t kLogGrowthMax = 2 * kt::client::ServerLineBudget::kBudget + (256u << 10);

// An answer of the service's responder whose string is `text`.
std::string Answer(const std::string& text) {
  return "<iq type='result' from='kqvserver@localhost/kqvserver' to='4711@localhost/kqv' id='1'>"
         "<query xmlns='jabber:iq:rpc'><methodResponse><params><param><value><string>" +
         text + "</string></value></param></params></methodResponse></query></iq>";
}

// The bytes of the client's log files.
std::uintmax_t LogBytes() {
  std::uintmax_t total = 0;
  for (const char* name : {"KQV.LOG", "ERROR.LOG"}) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(kt::client::DataFolder() / name, error);
    if (!error) total += size;
  }
  return total;
}

// Past these the process ends at once (a broken test, whose window may have
// queued more than it can handle in any time).
constexpr std::size_t kHeapGrowthLimit = 16 * kHeapGrowthMax;
constexpr std::uintmax_t kLogGrowthLimit = 16 * kLogGrowthMax;
constexpr std::chrono::minutes kTestLimit{2};

// Watches a flood from a thread of its own: ends it once `enough` holds, or
// once the live heap or the log has grown past its bound since the start,
// whatever the window's thread is doing; keeps the most each reached. It
// ends the process when the growth goes on far past the bounds, or the test
// runs past its time.
class FloodGuard {
 public:
  FloodGuard(TlsAcceptor& server, std::function<bool()> enough)
      : server_(server), enough_(std::move(enough)), heap_before_(LiveHeapBytes()), log_before_(LogBytes()) {
    heap_most_ = heap_before_;
    log_most_ = log_before_;
    thread_ = std::thread([this] { Watch(); });
  }
  ~FloodGuard() { Stop(); }
  FloodGuard(const FloodGuard&) = delete;
  FloodGuard& operator=(const FloodGuard&) = delete;

  // The flood has been ended.
  bool Ended() const { return ended_; }
  // Ends the watch (and the flood).
  void Stop() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    server_.stop_flood();
  }
  std::size_t HeapGrowth() const { return heap_most_ - heap_before_; }
  std::uintmax_t LogGrowth() const { return log_most_ - log_before_; }

 private:
  void Watch() {
    const auto start = std::chrono::steady_clock::now();
    while (!quit_) {
      heap_most_ = std::max<std::size_t>(heap_most_, LiveHeapBytes());
      log_most_ = std::max<std::uintmax_t>(log_most_, LogBytes());
      if (!ended_ && (enough_() || HeapGrowth() > kHeapGrowthMax || LogGrowth() > kLogGrowthMax)) {
        server_.stop_flood();
        ended_ = true;
      }
      if (HeapGrowth() > kHeapGrowthLimit || LogGrowth() > kLogGrowthLimit ||
          std::chrono::steady_clock::now() - start > kTestLimit) {
        std::fprintf(stderr, "The flood test went past its limits (heap +%zu bytes, log +%ju bytes): ended\n",
                     HeapGrowth(), LogGrowth());
        std::abort();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server_.stop_flood();
    ended_ = true;
  }

  TlsAcceptor& server_;
  std::function<bool()> enough_;
  const std::size_t heap_before_;
  const std::uintmax_t log_before_;
  std::atomic<std::size_t> heap_most_{0};
  std::atomic<std::uintmax_t> log_most_{0};
  std::atomic<bool> ended_{false};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

class HostileServerEvents : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    setenv("TESSAROVAL_CA_FILE", certs_.ca_file().c_str(), 1);
    // The network library's own session in place of the scripted one.
    make_panel_ = [](CTessarovalDlg& main, std::unique_ptr<kt::client::SessionApi>) {
      return std::make_unique<CDialout>(&main);
    };
  }
  void TearDown() override {
    unsetenv("TESSAROVAL_CA_FILE");
    PanelTest::TearDown();
  }

  TestCerts certs_;
};

// Errors without end: each one is a "service unavailable" report. While its
// box is up the reports are counted, not queued. Before, every report was
// queued for a window busy with one box after another: hundreds of megabytes
// for a few seconds of the server's.
TEST_F(HostileServerEvents, EndlessErrorsKeepMemoryFlatAndTheWindowAnswering) {
  std::string errors;
  while (errors.size() < 64 * 1024) errors += kError;
  TlsAcceptor server(certs_.server("localhost", "DNS:localhost"),
                     {kStreamHeader, errors, std::numeric_limits<std::size_t>::max()});
  ASSERT_TRUE(server.ok());

  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    kt::client::Message& session = panel.Session();
    kt::client::SessionEventRoute& route = session.EventRoute();
    ASSERT_EQ(0, session.SetServerInfo(PROXY_DIRECT, "localhost", server.port(), "", 0, 0, 0));
    // Counted from the log-in's end on.
    constexpr std::uint64_t kNotYet = std::numeric_limits<std::uint64_t>::max();
    std::atomic<std::uint64_t> offered_before{kNotYet};
    FloodGuard guard(server, [&] {
      const std::uint64_t before = offered_before;
      return before != kNotYet && route.Offered() - before >= kReports;
    });
    std::string user = "4711";
    ASSERT_EQ(0, session.Login(user, "1234", 7));
    ASSERT_TRUE(ui().RunUntil([&] { return session.GetConnectionState() == kt::client::kStateStreamOpen; }));
    // From here on the window treats the client as logged in: each report
    // is a box after half a second.
    session.SetConnectionState(kt::client::kStateLoggedIn);
    offered_before = route.Offered();
    std::size_t most_pending = 0;
    const auto watch = [&] {
      most_pending = std::max(most_pending, route.Pending());
      return guard.Ended();
    };
    // The moderator leaves the box up while the server goes on.
    ui().script().ExpectBox("Service Unavailable", "", IDOK, [&](HWND) {
      EXPECT_TRUE(ui().RunUntil(watch));
      EXPECT_EQ(0, session.Logout());
    });
    ui().clock().SetAutoAdvance(true);
    EXPECT_TRUE(ui().RunUntil([&] { return session.GetConnectionState() == kt::client::kStateLoggedOut; }));
    ui().clock().SetAutoAdvance(false);
    ui().RunUntilIdle();
    guard.Stop();

    EXPECT_EQ(1u, ui().script().Boxes().size());
    EXPECT_GE(route.Offered() - offered_before, kReports);
    EXPECT_LE(most_pending, 1u);
    EXPECT_EQ(0u, route.Pending());
    EXPECT_LT(guard.HeapGrowth(), kHeapGrowthMax);
    EXPECT_LT(guard.LogGrowth(), kLogGrowthMax);
    RecordProperty("heap_growth_bytes", std::to_string(guard.HeapGrowth()));
    RecordProperty("log_growth_bytes", std::to_string(guard.LogGrowth()));
    RecordProperty("reports", std::to_string(route.Offered() - offered_before));
    // The window answers another thread's message.
    std::atomic<LRESULT> length{-1};
    std::thread other([&] { length = ::SendMessageA(main.m_hWnd, WM_GETTEXTLENGTH, 0, 0); });
    EXPECT_TRUE(ui().RunUntil([&] { return length.load() >= 0; }));
    other.join();
    EXPECT_EQ(static_cast<LRESULT>(main.GetWindowTextLength()), length.load());
  });
  server.received();
  EXPECT_TRUE(server.client_hung_up());
}

// Record answers nothing asked for, without end (start and stop in turn, so
// that none repeats the one before): the window handles each and logs that
// it ignores it, an error line copied to "ERROR.LOG". Those lines are the
// server's: past their budget they are left out and counted, and the two
// files grow by about the budget each, however many come. The same for
// acknowledgements of a recording that nothing awaits, once the budget is
// spent. Without the budget each report wrote about 300 bytes.
TEST_F(HostileServerEvents, EndlessReportsKeepTheLogWithinItsBudget) {
  constexpr std::uint64_t kHandled = 30'000;
  constexpr int kAcks = 20'000;
  const std::string answers = Answer("13,5,1,x,1,16") + Answer("13,5,0,x,1,16");
  std::string body;
  while (body.size() < 64 * 1024) body += answers;
  TlsAcceptor server(certs_.server("localhost", "DNS:localhost"),
                     {kStreamHeader, body, std::numeric_limits<std::size_t>::max()});
  ASSERT_TRUE(server.ok());

  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    kt::client::Message& session = panel.Session();
    const kt::client::SessionEventRoute& route = session.EventRoute();
    ASSERT_EQ(0, session.SetServerInfo(PROXY_DIRECT, "localhost", server.port(), "", 0, 0, 0));
    FloodGuard guard(server, [&] { return route.TakenSoFar() >= kHandled; });
    std::string user = "4711";
    ASSERT_EQ(0, session.Login(user, "1234", 7));
    EXPECT_TRUE(ui().RunUntil([&] { return guard.Ended(); }));
    ui().RunUntilIdle();
    guard.Stop();
    EXPECT_GE(route.TakenSoFar(), kHandled);
    EXPECT_LT(guard.LogGrowth(), kLogGrowthMax);
    RecordProperty("log_growth_bytes", std::to_string(guard.LogGrowth()));

    // The budget is spent: the acknowledgements' lines are left out.
    const std::uintmax_t before = LogBytes();
    for (int i = 0; i < kAcks; ++i) ::PostMessageA(main.m_hWnd, WM_RECORD_ACK, 0, 0);
    ui().RunUntilIdle();
    EXPECT_LT(LogBytes() - before, 64u << 10);
    EXPECT_EQ(0, session.Logout());
    ui().RunUntilIdle();
  });
  server.received();
}

// A party's states without end, then the party's drop and the conference's
// end: the window, behind the flood, still ends the conference as it would
// had it taken every report (the rows off, the moderator's too, on hook,
// the call clock stopped), and says once the flood is over how many reports
// it merged or replaced. Before, past 1,024 waiting reports only states were
// kept: the drop and the end never reached the panel.
TEST_F(HostileServerEvents, AFloodOfStatesHidesNeitherADropNorTheEnd) {
  constexpr int kStates = 6'000;
  std::string states;
  for (int i = 0; i < kStates; ++i) states += Answer(i % 2 == 0 ? "7,5,3,103,0" : "4,5,3,103,0");
  // The party's dial answer (its leg's call id 103), the flood, the drop of
  // call 103 and the conference's end.
  const std::string chunks[] = {Answer("3,5,3,103,0,16"), states, Answer("17,5,103,11") + Answer("12,5")};
  // Then the server keeps the connection, sending nothing more.
  std::size_t next = 0;
  std::atomic<TlsAcceptor*> self{nullptr};
  TlsAcceptor server(certs_.server("localhost", "DNS:localhost"),
                     {kStreamHeader, "", std::numeric_limits<std::size_t>::max()}, [&]() -> std::string {
                       if (next < std::size(chunks)) return chunks[next++];
                       self.load()->stop_flood();
                       return "";
                     });
  self = &server;
  ASSERT_TRUE(server.ok());

  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    kt::client::Message& session = panel.Session();
    const kt::client::SessionEventRoute& route = session.EventRoute();
    ASSERT_EQ(0, session.SetServerInfo(PROXY_DIRECT, "localhost", server.port(), "", 0, 0, 0));
    CPartyList& list = panel.Parties();
    AddParty(10, "Ann");
    list.SetCallId(list.FindByDataId(10), 3);  // being dialled
    AddParty(20, "Bob", kt::client::kPartyOn);
    list.SetCallId(list.FindByDataId(20), 4);
    panel.ModeratorRow().SetStatus(0, kt::client::PartyStatusText(kt::client::kPartyOn));
    std::string user = "4711";
    ASSERT_EQ(0, session.Login(user, "1234", 7));
    // The window takes nothing until the flood is far past the bound (a
    // real-time guard only ends a broken test).
    const auto guard = std::chrono::steady_clock::now() + kTestLimit;
    while (route.Offered() < static_cast<std::uint64_t>(kStates) &&
           std::chrono::steady_clock::now() < guard) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(route.Offered(), static_cast<std::uint64_t>(kStates));
    // Only the conference's end sets the moderator's row off.
    const auto ended = [&] { return panel.ModeratorRow().GetStatus(0) == kt::client::kPartyOff; };
    EXPECT_TRUE(ui().RunUntil(ended));
    ui().RunUntilIdle();
    for (const int data_id : {10, 20}) {
      const int row = list.FindByDataId(data_id);
      EXPECT_EQ(kt::client::kPartyOff, list.GetStatus(row)) << data_id;
      EXPECT_EQ(0, list.GetCallId(row)) << data_id;
    }
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(main.m_hWnd, kt::client::IDC_OFFHOOK)));
    EXPECT_FALSE(main.CallTimerRunning());
    EXPECT_GT(route.CoalescedSoFar().replaced, 0u);
    ui().Advance(kt::client::CoalescedReport::kTickMs);
    EXPECT_TRUE(Logged("The window was behind the network's reports:"));
    EXPECT_EQ(0, session.Logout());
    ui().RunUntilIdle();
  });
  server.received();
}

}  // namespace
