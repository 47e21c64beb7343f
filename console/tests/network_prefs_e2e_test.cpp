// A proxy chosen on the Network page carries the next log-in, end to end: the
// Preferences dialog is opened from the menu, its Network page set to the
// rig's SOCKS5 or HTTP proxy by hand and OK pressed, then the moderator logs in with the real network library
// to the rig's Jabber server and the service simulator. The log-in must succeed and this process's only
// connection on the way must be the one to the proxy: a connection of ours to the server's port would mean
// the proxy was bypassed.
//
// The page has no controls for the proxy's user and password; the library
// takes them from the environment (LOGNAME and SOCKS5_PASSWORD, HTTP_PROXY_USER
// and HTTP_PROXY_PASSWORD), set here before the session starts its threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "client/NetworkPrefs.h"
#include "client/PrefsDlg.h"
#include "client_e2e_fixture.h"
#include "win32/common_controls.h"

namespace {

// The inodes of this process's sockets.
std::set<unsigned long> OwnSocketInodes() {
  std::set<unsigned long> inodes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (ec || target.rfind("socket:[", 0) != 0) continue;
    inodes.insert(std::stoul(target.substr(8)));
  }
  return inodes;
}

// How many established TCP connections of this process go to `port` on the
// loopback (the IPv4 and IPv6 tables).
int OwnConnectionsTo(int port) {
  const std::set<unsigned long> own = OwnSocketInodes();
  int count = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
      unsigned long inode = 0;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const std::size_t colon = remote.rfind(':');
      if (colon == std::string::npos || state != "01") continue;  // 01: established
      if (std::stoi(remote.substr(colon + 1), nullptr, 16) == port && own.count(inode)) ++count;
    }
  }
  return count;
}

class NetworkPrefsE2e : public ClientE2e {
 protected:
  void SetUp() override {
    ClientE2e::SetUp();
    parts_.prefs = [this, make = parts_.prefs](CTessarovalDlg& main) {
      auto prefs = make(main);
      prefs_ = dynamic_cast<PrefsDlg*>(prefs.get());
      return prefs;
    };
    std::string error;
    ASSERT_TRUE(ktrig::load(rig_, &error)) << error;
    for (const char* name : {"LOGNAME", "SOCKS5_PASSWORD", "HTTP_PROXY_USER", "HTTP_PROXY_PASSWORD"}) {
      const char* value = getenv(name);
      saved_env_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    setenv("LOGNAME", rig_.socks_user.c_str(), 1);
    setenv("SOCKS5_PASSWORD", rig_.socks_pass.c_str(), 1);
    setenv("HTTP_PROXY_USER", rig_.http_proxy_user.c_str(), 1);
    setenv("HTTP_PROXY_PASSWORD", rig_.http_proxy_pass.c_str(), 1);
    // The installation's service ports: TLS directly or through an HTTP
    // proxy, the plain stream through a SOCKS proxy.
    kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "SocksPort",
                              static_cast<DWORD>(rig_.plain_port));
  }
  void TearDown() override {
    ClientE2e::TearDown();
    for (const auto& [name, value] : saved_env_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  enum class Route { kDirect, kSocks, kHttp };

  // "&Preferences...", the Network tab: no proxy, or a proxy of the route's
  // type entered by hand; then OK.
  void ChooseRoute(CTessarovalDlg& main, Route route, int proxy_port) {
    ASSERT_TRUE(ui().Command(main.m_hWnd, kt::client::ID_PREFERENCES));
    ASSERT_NE(nullptr, prefs_);
    ASSERT_TRUE(
        kt::ui::ClickTab(::GetDlgItem(prefs_->m_hWnd, kt::client::IDC_PREFS_TAB), kt::client::kNetworkPage));
    const HWND page = prefs_->Page(kt::client::kNetworkPage)->m_hWnd;
    ASSERT_TRUE(::IsWindowVisible(page));
    if (route != Route::kDirect) {
      ASSERT_TRUE(ui().Click(page, kt::client::IDC_NET_USE_PROXY));
      ASSERT_TRUE(ui().Click(page, kt::client::IDC_NET_MANUAL_PROXY));
      if (route == Route::kSocks) {
        ASSERT_TRUE(ui().Click(page, kt::client::IDC_NET_SOCKS));
      }
      ASSERT_TRUE(ui().SetText(page, kt::client::IDC_NET_PROXY_ADDRESS, rig_.host));
      ASSERT_TRUE(ui().SetText(page, kt::client::IDC_NET_PROXY_PORT, std::to_string(proxy_port)));
    }
    ASSERT_TRUE(ui().Click(prefs_->m_hWnd, IDOK));
    ASSERT_FALSE(::IsWindowVisible(prefs_->m_hWnd)) << "the Preferences dialog refused";
  }

  // Chooses the route, logs in with `label`'s account and checks which of
  // this process's connections carried the session.
  void LogInThrough(Route route, const char* label) {
    UseAccount(label);
    const bool socks = route == Route::kSocks;
    const int proxy_port = socks ? rig_.socks_port : rig_.http_proxy_port;
    const int server_port = socks ? rig_.plain_port : rig_.tls_port;
    const int proxy_type = route == Route::kDirect ? PROXY_DIRECT : socks ? PROXY_SOCKS : PROXY_HTTP;
    Run([&](CTessarovalDlg& main) {
      ChooseRoute(main, route, proxy_port);
      EXPECT_EQ(std::to_string(server_port), main.m_settings.m_server.serverPort);
      LogIn(account_.user, account_.password);
      ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; }))
          << "state " << State() << "\n"
          << Log();
      if (route == Route::kDirect) {
        EXPECT_LE(1, OwnConnectionsTo(server_port));
        EXPECT_TRUE(Logged("SetServerInfo(" + std::to_string(proxy_type) + ", " + rig_.domain + ", " +
                           std::to_string(server_port) + ", , 0"))
            << Log();
      } else {
        EXPECT_LE(1, OwnConnectionsTo(proxy_port));
        EXPECT_EQ(0, OwnConnectionsTo(server_port));
        EXPECT_TRUE(Logged("SetServerInfo(" + std::to_string(proxy_type) + ", " + rig_.domain + ", " +
                           std::to_string(server_port) + ", " + rig_.host + ", " +
                           std::to_string(proxy_port)))
            << Log();
      }
      ASSERT_TRUE(ui().Click(main.m_hWnd, kt::client::IDC_LOGOUT));
      EXPECT_EQ(kt::client::kStateLoggedOut, State());
    });
  }

  PrefsDlg* prefs_ = nullptr;
  ktrig::RigEnv rig_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

TEST_F(NetworkPrefsE2e, SocksProxyChosenOnThePageCarriesTheLogIn) {
  LogInThrough(Route::kSocks, "netprefs1");
}

TEST_F(NetworkPrefsE2e, HttpProxyChosenOnThePageCarriesTheLogIn) { LogInThrough(Route::kHttp, "netprefs2"); }

// Without a proxy the session's connection goes to the server itself (which
// also shows that the check of the route sees this process's connections).
TEST_F(NetworkPrefsE2e, NoProxyChosenOnThePageConnectsDirectly) { LogInThrough(Route::kDirect, "netprefs3"); }

}  // namespace
