// The client as the program composes it (the network library's own session,
// the real main window and conference panel) against a TLS server that, once
// the client's stream is open, sends errors without end: each one is a
// "service unavailable" report. While its box is up the reports are counted,
// not queued: what waits for the window, and the memory the process holds,
// stay flat for as long as the server goes on, and the window answers
// afterwards. Before, every report was queued for a window busy with one box
// after another: hundreds of megabytes for a few seconds of the server's.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include "client/Message.h"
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
    std::string user = "4711";
    ASSERT_EQ(0, session.Login(user, "1234", 7));
    ASSERT_TRUE(ui().RunUntil([&] { return session.GetConnectionState() == kt::client::kStateStreamOpen; }));
    // From here on the window treats the client as logged in: each report
    // is a box after half a second.
    session.SetConnectionState(kt::client::kStateLoggedIn);
    const std::uint64_t offered_before = route.Offered();
    const std::size_t heap_before = LiveHeapBytes();
    std::size_t most_pending = 0;
    std::size_t heap_most = heap_before;
    const auto watch = [&] {
      most_pending = std::max(most_pending, route.Pending());
      heap_most = std::max(heap_most, LiveHeapBytes());
      return route.Offered() - offered_before >= kReports;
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

    EXPECT_EQ(1u, ui().script().Boxes().size());
    EXPECT_GE(route.Offered() - offered_before, kReports);
    EXPECT_LE(most_pending, 1u);
    EXPECT_EQ(0u, route.Pending());
    EXPECT_LT(heap_most - heap_before, kHeapGrowthMax);
    RecordProperty("heap_growth_bytes", std::to_string(heap_most - heap_before));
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

}  // namespace
