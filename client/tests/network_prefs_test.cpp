// The Network page and "Advanced Network Settings" inside the real
// Preferences dialog and main window under the headless harness, on settings
// read at start from the registry stand-in: the page as it loads (tables of
// stored settings), the events of its controls (which store nothing), the
// page's two checks with what they store, the keep-alive dialog, and the
// Preferences dialog's OK and Cancel around them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/AdvNetworkDlg.h"
#include "client/ClientSettings.h"
#include "client/ModeratorInfo.h"
#include "client/NetworkPrefs.h"
#include "client/PrefsDlg.h"
#include "client/ServerDefaults.h"
#include "kt_test_bmp.h"
#include "main_window_fixture.h"
#include "win32/common_controls.h"
#include "win32/controls.h"

using namespace kt::client;

namespace {

// The page's controls whose tick and enabled state the tests compare.
constexpr UINT kButtons[] = {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY,
                             IDC_NET_BROWSER_PROXY,  IDC_NET_MANUAL_PROXY,    IDC_NET_HTTP,
                             IDC_NET_SOCKS};
// The four edit boxes are included along with the buttons, since their enabled state is compared
// as well.
constexpr UINT kControls[] = {
    IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_SERVER_ADDRESS, IDC_NET_SERVER_PORT,
    IDC_NET_USE_PROXY,      IDC_NET_BROWSER_PROXY,   IDC_NET_MANUAL_PROXY,   IDC_NET_HTTP,
    IDC_NET_SOCKS,          IDC_NET_PROXY_ADDRESS,   IDC_NET_PROXY_PORT};

// What the page shows: the ticked buttons, the enabled controls and the four
// boxes' texts (server address, server port, proxy address, proxy port).
struct PageState {
  std::set<UINT> ticked;
  std::set<UINT> enabled;
  std::vector<std::string> texts;
};

// Writes ids as numbers and texts in brackets, so the failure message from Shows points at the
// differing part.
std::string Describe(const PageState& s) {
  std::string out = "ticked:";
  for (UINT id : s.ticked) out += " " + std::to_string(id);
  out += "\nenabled:";
  for (UINT id : s.enabled) out += " " + std::to_string(id);
  out += "\ntexts:";
  for (const auto& t : s.texts) out += " [" + t + "]";
  return out;
}

constexpr char kServerCaption[] = "Connection Settings";
constexpr char kProxyCaption[] = "Proxy Settings";
constexpr char kShortInterval[] =
    "The connection verification interval must be at least 15 seconds. \nPlease re-enter the interval.";

// Reads a per-user value as "dword:N", as "sz:text" for any other type, or as "missing" when the
// key or value is absent. These strings let whole snapshots be compared.
std::string UserValue(const char* name, const char* key = QV_SETTINGS_KEY) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return "missing";
  char data[512] = {};
  DWORD size = sizeof data;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(handle);
  if (rc != ERROR_SUCCESS) return "missing";
  // A DWORD value is read from the first four bytes of the zeroed buffer.
  if (type == REG_DWORD) return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data));
  return std::string("sz:") + data;
}

// The per-user values the page and its dialog may store.
std::map<std::string, std::string> StoredValues() {
  // A snapshot of every value the page may write. Tests compare snapshots before and after to show
  // that control events store nothing.
  std::map<std::string, std::string> values;
  for (const char* name : {"UseDefSvr", "SvrIp", "SvrPort", "ProxyType", "ProxyIp", "ProxyPort",
                           "ForceNoProxy", "KeepAlive", "KeepAliveType"})
    values[name] = UserValue(name);
  return values;
}

}  // namespace

class NetworkPrefsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    RegisterPrefsDlgResources();
    // The main window receives the dialog through this factory. The test keeps a raw pointer in
    // prefs_ to reach the dialog and its pages.
    parts_.prefs = [this](CTessarovalDlg& main) {
      auto prefs = std::make_unique<PrefsDlg>(main);
      prefs_ = prefs.get();
      return prefs;
    };
    PutMachine("AppName", "Tessaroval");
    // The dialog's logo, as installed.
    std::filesystem::create_directories(root_ / "install");
    // A 40 by 20 solid bitmap, written as the installed logo the dialog loads.
    const std::vector<std::uint8_t> logo = kt_test::SolidBmp(40, 20, 0x40);
    std::ofstream(root_ / "install" / "logo.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(logo.data()), static_cast<std::streamsize>(logo.size()));
    // A moderator set up, so that the Moderator page passes the dialog's OK.
    std::filesystem::create_directories(DataFolder());
    ModeratorNumbers numbers;
    numbers.work1 = "2125550100";
    // A saved moderator lets the Moderator page pass the dialog's OK in the tests that press it.
    ASSERT_TRUE(SaveModeratorInfo(DataFolder().string(), "Pat Moderator", "", numbers, 1));
  }

  static void PutUser(const char* name, const std::string& value) {
    kt_test::PutRegistryText(HKEY_CURRENT_USER, QV_SETTINGS_KEY, name, value);
  }
  // The browser's proxy list, enabled.
  static void PutBrowserProxy(const std::string& list) {
    // Turns the browser's proxy on and gives its server list, in the "type=host:port" form joined
    // by ';'.
    kt_test::PutRegistryDword(HKEY_CURRENT_USER, kIeSettingsKey, "ProxyEnable", 1);
    kt_test::PutRegistryText(HKEY_CURRENT_USER, kIeSettingsKey, "ProxyServer", list);
  }

  // Starts the client and opens the Preferences dialog on the Network page.
  void RunPage(const std::function<void(CTessarovalDlg&)>& body) {
    // The body runs inside the client's run. The pointers are cleared afterwards and set again by
    // the next Open.
    Run([&](CTessarovalDlg& main) {
      Open(main);
      body(main);
      page_ = nullptr;
      prefs_ = nullptr;
    });
  }
  void Open(CTessarovalDlg& main) {
    // Opening the dialog calls the factory at SetUp, which sets prefs_. The dynamic_cast checks
    // that the page at kNetworkPage is the network page.
    ASSERT_TRUE(main.ShowPrefsDlg(kNetworkPage));
    ASSERT_NE(nullptr, prefs_);
    page_ = dynamic_cast<NetworkPrefs*>(prefs_->Page(kNetworkPage));
    ASSERT_NE(nullptr, page_);
    ASSERT_TRUE(::IsWindowVisible(Page()));
  }
  HWND Prefs() const { return prefs_->m_hWnd; }
  // The selected tab index, read from the dialog's tab control.
  int CurrentTab() const {
    return static_cast<int>(::SendMessageA(::GetDlgItem(Prefs(), IDC_PREFS_TAB), TCM_GETCURSEL, 0, 0));
  }

  HWND Page() const { return page_->m_hWnd; }
  HWND Control(UINT id) const { return ::GetDlgItem(Page(), static_cast<int>(id)); }
  std::string Text(UINT id) { return ui().Text(Page(), static_cast<int>(id)); }
  bool Click(UINT id) { return ui().Click(Page(), static_cast<int>(id)); }
  bool Type(UINT id, const std::string& text) { return ui().SetText(Page(), static_cast<int>(id), text); }

  // Texts are taken in the order server address, server port, proxy address, proxy port.
  PageState State() {
    PageState s;
    for (UINT id : kButtons) {
      if (ui().Checked(Page(), static_cast<int>(id)) == BST_CHECKED) s.ticked.insert(id);
    }
    for (UINT id : kControls) {
      if (::IsWindowEnabled(Control(id))) s.enabled.insert(id);
    }
    s.texts = {Text(IDC_NET_SERVER_ADDRESS), Text(IDC_NET_SERVER_PORT), Text(IDC_NET_PROXY_ADDRESS),
               Text(IDC_NET_PROXY_PORT)};
    return s;
  }
  ::testing::AssertionResult Shows(const PageState& expected) {
    const PageState actual = State();
    if (actual.ticked == expected.ticked && actual.enabled == expected.enabled &&
        actual.texts == expected.texts)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected\n"
                                         << Describe(expected) << "\nactual\n"
                                         << Describe(actual);
  }
  // Whether box `id` has the focus with all its text selected.
  ::testing::AssertionResult FocusedAndSelected(UINT id) {
    // Selected means EM_GETSEL reports the range 0 to the text's length.
    if (ui().Focus() != Control(id)) return ::testing::AssertionFailure() << "focus not on " << id;
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(Control(id), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != 0 || end != Text(id).size())
      return ::testing::AssertionFailure() << id << " selection " << start << "-" << end;
    return ::testing::AssertionSuccess();
  }
  // Both checks of the Preferences dialog's OK, in its order.
  bool Validate() { return page_->ValidateServer() && page_->ValidateProxy(); }

  PrefsDlg* prefs_ = nullptr;
  NetworkPrefs* page_ = nullptr;
};

// The page as it loads from each kind of stored setting.
TEST_F(NetworkPrefsTest, LoadsEachStoredChoice) {
  struct Case {
    const char* what;
    std::function<void()> store;
    PageState expected;
  };
  // Ports show 443 without a proxy or with HTTP, and 10522 with SOCKS. Proxy boxes show "" and "0"
  // when no proxy is chosen, even with a stale stored address. A browser proxy disables the boxes.
  // HTTP alone also disables the type buttons, and ForceNoProxy refuses the browser's proxy.
  const std::vector<Case> cases = {
      {"default server, no proxy",
       [] { PutMachine("SvrIp", "svc.example"); },
       {{IDC_NET_DEFAULT_SERVER, IDC_NET_HTTP},
        {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY},
        {"svc.example", "443", "", "0"}}},
      {"a specific server and a stale proxy address without a proxy",
       [] {
         PutUserDword("UseDefSvr", 0);
         PutUser("SvrIp", "my.example");
         PutUser("ProxyIp", "old.example");
         PutUser("ProxyPort", "8080");
       },
       {{IDC_NET_SPECIFIC_SERVER, IDC_NET_HTTP},
        {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_SERVER_ADDRESS, IDC_NET_USE_PROXY},
        {"my.example", "443", "", "0"}}},
      {"manual SOCKS proxy",
       [] {
         PutUser("SvrIp", "svc.example");
         PutUserDword("ProxyType", kSocksProxy);
         PutUser("ProxyIp", "socks.example");
         PutUser("ProxyPort", "1080");
       },
       {{IDC_NET_DEFAULT_SERVER, IDC_NET_USE_PROXY, IDC_NET_MANUAL_PROXY, IDC_NET_SOCKS},
        {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY,
         IDC_NET_MANUAL_PROXY, IDC_NET_HTTP, IDC_NET_SOCKS, IDC_NET_PROXY_ADDRESS, IDC_NET_PROXY_PORT},
        {"svc.example", "10522", "socks.example", "1080"}}},
      {"manual HTTP proxy with a 64-character address",
       [] {
         PutUser("SvrIp", "svc.example");
         PutUserDword("ProxyType", kHttpProxy);
         PutUser("ProxyIp", std::string(60, 'p') + ".net");
         PutUser("ProxyPort", "3128");
       },
       {{IDC_NET_DEFAULT_SERVER, IDC_NET_USE_PROXY, IDC_NET_MANUAL_PROXY, IDC_NET_HTTP},
        {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY,
         IDC_NET_MANUAL_PROXY, IDC_NET_HTTP, IDC_NET_SOCKS, IDC_NET_PROXY_ADDRESS, IDC_NET_PROXY_PORT},
        {"svc.example", "443", std::string(60, 'p') + ".net", "3128"}}},
      {"the browser's HTTP proxy only: the type is fixed",
       [] {
         PutUser("SvrIp", "svc.example");
         PutBrowserProxy("http=web.example:3128");
       },
       {{IDC_NET_DEFAULT_SERVER, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY, IDC_NET_HTTP},
        {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY,
         IDC_NET_MANUAL_PROXY},
        {"svc.example", "443", "web.example", "3128"}}},
      {"the browser's HTTP and SOCKS proxies: either type",
       [] {
         PutUser("SvrIp", "svc.example");
         PutBrowserProxy("http=web.example:3128;socks=sock.example:1080");
       },
       {{IDC_NET_DEFAULT_SERVER, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY, IDC_NET_HTTP},
        {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY,
         IDC_NET_MANUAL_PROXY, IDC_NET_HTTP, IDC_NET_SOCKS},
        {"svc.example", "443", "web.example", "3128"}}},
      {"the browser's proxy refused by ForceNoProxy",
       [] {
         PutUser("SvrIp", "svc.example");
         PutBrowserProxy("http=web.example:3128");
         PutUserDword("ForceNoProxy", 1);
       },
       {{IDC_NET_DEFAULT_SERVER, IDC_NET_HTTP},
        {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY},
        {"svc.example", "443", "", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case tears down and renews the root, then sets up again, so that no stored value or
    // window carries over. store() runs after SetUp, so its writes come last.
    TearDown();
    RenewRoot();
    SetUp();
    c.store();
    RunPage([&](CTessarovalDlg&) {
      EXPECT_EQ("You may select the Tessaroval Desktop server you wish to connect to:",
                Text(IDC_NET_CAPTION));
      EXPECT_TRUE(Shows(c.expected));
    });
  }
}

// The server port box follows the route and is never typed into; the
// events change the controls only.
TEST_F(NetworkPrefsTest, ServerPortFollowsTheProxyType) {
  PutMachine("SvrIp", "svc.example");
  RunPage([&](CTessarovalDlg&) {
    const auto before = StoredValues();
    // Each click toggles the proxy or switches its type, and the port follows: 443 without a proxy
    // or with HTTP, 10522 with SOCKS.
    const std::vector<std::pair<UINT, std::string>> steps = {
        {IDC_NET_USE_PROXY, "443"}, {IDC_NET_SOCKS, "10522"},   {IDC_NET_HTTP, "443"},
        {IDC_NET_SOCKS, "10522"},   {IDC_NET_USE_PROXY, "443"},
    };
    EXPECT_EQ("443", Text(IDC_NET_SERVER_PORT));
    for (const auto& [id, port] : steps) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(Click(id));
      EXPECT_EQ(port, Text(IDC_NET_SERVER_PORT));
      EXPECT_FALSE(::IsWindowEnabled(Control(IDC_NET_SERVER_PORT)));
    }
    // The port box is disabled, so typing into it fails.
    EXPECT_FALSE(Type(IDC_NET_SERVER_PORT, "8443"));
    EXPECT_EQ(before, StoredValues());
  });
}

// The installation's service ports are the ones written.
TEST_F(NetworkPrefsTest, ServerPortsAreTheInstallationsServicePorts) {
  // The machine's DirectPort and SocksPort take the place of 443 and 10522.
  kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "DirectPort", 5223);
  kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "SocksPort", 5222);
  RunPage([&](CTessarovalDlg&) {
    EXPECT_EQ("5223", Text(IDC_NET_SERVER_PORT));
    ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
    ASSERT_TRUE(Click(IDC_NET_SOCKS));
    EXPECT_EQ("5222", Text(IDC_NET_SERVER_PORT));
  });
}

TEST_F(NetworkPrefsTest, DefaultServerFillsTheBuiltInHostAndSpecificServerOpensTheAddressOnly) {
  PutUserDword("UseDefSvr", 0);
  PutUser("SvrIp", "my.example");
  RunPage([&](CTessarovalDlg&) {
    ASSERT_TRUE(Type(IDC_NET_SERVER_ADDRESS, "typed.example"));
    // Default server fills in BuiltInServerHost and disables the address box.
    ASSERT_TRUE(Click(IDC_NET_DEFAULT_SERVER));
    EXPECT_EQ(BST_CHECKED, ui().Checked(Page(), IDC_NET_DEFAULT_SERVER));
    EXPECT_EQ(BST_UNCHECKED, ui().Checked(Page(), IDC_NET_SPECIFIC_SERVER));
    EXPECT_EQ(BuiltInServerHost(), Text(IDC_NET_SERVER_ADDRESS));
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_NET_SERVER_ADDRESS)));
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_NET_SERVER_PORT)));

    // With a SOCKS proxy ticked the default server's port is the SOCKS one.
    ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
    ASSERT_TRUE(Click(IDC_NET_SOCKS));
    ASSERT_TRUE(Click(IDC_NET_DEFAULT_SERVER));
    EXPECT_EQ("10522", Text(IDC_NET_SERVER_PORT));

    // Specific server enables only the address box and focuses it with all its text selected. The
    // stored SvrIp is still the loaded value, because clicks store nothing.
    ASSERT_TRUE(Click(IDC_NET_SPECIFIC_SERVER));
    EXPECT_EQ(BST_UNCHECKED, ui().Checked(Page(), IDC_NET_DEFAULT_SERVER));
    EXPECT_TRUE(::IsWindowEnabled(Control(IDC_NET_SERVER_ADDRESS)));
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_NET_SERVER_PORT)));
    EXPECT_TRUE(FocusedAndSelected(IDC_NET_SERVER_ADDRESS));
    EXPECT_EQ("sz:my.example", UserValue("SvrIp"));
  });
}

// The proxy controls step by step with the browser's HTTP and SOCKS proxies
// known, then with only its SOCKS proxy, then with none.
TEST_F(NetworkPrefsTest, ProxyEventsOfferTheBrowsersProxiesOrAManualOne) {
  const std::set<UINT> all_on = {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY,
                                 IDC_NET_BROWSER_PROXY,  IDC_NET_MANUAL_PROXY,    IDC_NET_HTTP,
                                 IDC_NET_SOCKS,          IDC_NET_PROXY_ADDRESS,   IDC_NET_PROXY_PORT};
  const std::set<UINT> proxy_off = {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY};
  struct Step {
    UINT click;
    PageState expected;
  };
  struct Case {
    const char* browser_list;  // null: none
    std::vector<Step> steps;
  };
  const std::set<UINT> browser_both = {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY,
                                       IDC_NET_BROWSER_PROXY,  IDC_NET_MANUAL_PROXY,    IDC_NET_HTTP,
                                       IDC_NET_SOCKS};
  const std::set<UINT> browser_one = {IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY,
                                      IDC_NET_BROWSER_PROXY, IDC_NET_MANUAL_PROXY};
  const std::set<UINT> no_browser = {
      IDC_NET_DEFAULT_SERVER, IDC_NET_SPECIFIC_SERVER, IDC_NET_USE_PROXY,     IDC_NET_MANUAL_PROXY,
      IDC_NET_HTTP,           IDC_NET_SOCKS,           IDC_NET_PROXY_ADDRESS, IDC_NET_PROXY_PORT};
  const UINT def = IDC_NET_DEFAULT_SERVER;
  // The page loads with the browser's proxy ticked, so the first click in the first two cases
  // turns the proxy off. With no browser proxy, ticking the proxy gives a manual HTTP proxy.
  const std::vector<Case> cases = {
      {"http=web.example:3128;socks=sock.example:1080",
       {
           {IDC_NET_USE_PROXY, {{def, IDC_NET_HTTP}, proxy_off, {"svc.example", "443", "", "0"}}},
           {IDC_NET_USE_PROXY,
            {{def, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY, IDC_NET_HTTP},
             browser_both,
             {"svc.example", "443", "web.example", "3128"}}},
           {IDC_NET_SOCKS,
            {{def, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY, IDC_NET_SOCKS},
             browser_both,
             {"svc.example", "10522", "sock.example", "1080"}}},
           {IDC_NET_MANUAL_PROXY,
            {{def, IDC_NET_USE_PROXY, IDC_NET_MANUAL_PROXY, IDC_NET_HTTP},
             all_on,
             {"svc.example", "443", "", "0"}}},
           {IDC_NET_SOCKS,
            {{def, IDC_NET_USE_PROXY, IDC_NET_MANUAL_PROXY, IDC_NET_SOCKS},
             all_on,
             {"svc.example", "10522", "", "0"}}},
           // Back to the browser's: the ticked type is kept.
           {IDC_NET_BROWSER_PROXY,
            {{def, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY, IDC_NET_SOCKS},
             browser_both,
             {"svc.example", "10522", "sock.example", "1080"}}},
           {IDC_NET_USE_PROXY, {{def, IDC_NET_HTTP}, proxy_off, {"svc.example", "443", "", "0"}}},
       }},
      {"socks=sock.example:1080",
       {
           {IDC_NET_USE_PROXY, {{def, IDC_NET_HTTP}, proxy_off, {"svc.example", "443", "", "0"}}},
           // Ticking the proxy shows the browser's SOCKS proxy with its port.
           {IDC_NET_USE_PROXY,
            {{def, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY, IDC_NET_SOCKS},
             browser_one,
             {"svc.example", "10522", "sock.example", "1080"}}},
           {IDC_NET_MANUAL_PROXY,
            {{def, IDC_NET_USE_PROXY, IDC_NET_MANUAL_PROXY, IDC_NET_HTTP},
             all_on,
             {"svc.example", "443", "", "0"}}},
           // The browser has no HTTP proxy: its SOCKS one is taken.
           {IDC_NET_BROWSER_PROXY,
            {{def, IDC_NET_USE_PROXY, IDC_NET_BROWSER_PROXY, IDC_NET_SOCKS},
             browser_one,
             {"svc.example", "10522", "sock.example", "1080"}}},
       }},
      {nullptr,
       {
           {IDC_NET_USE_PROXY,
            {{def, IDC_NET_USE_PROXY, IDC_NET_MANUAL_PROXY, IDC_NET_HTTP},
             no_browser,
             {"svc.example", "443", "", "0"}}},
           {IDC_NET_SOCKS,
            {{def, IDC_NET_USE_PROXY, IDC_NET_MANUAL_PROXY, IDC_NET_SOCKS},
             no_browser,
             {"svc.example", "10522", "", "0"}}},
           {IDC_NET_USE_PROXY, {{def, IDC_NET_HTTP}, proxy_off, {"svc.example", "443", "", "0"}}},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser_list ? c.browser_list : "no browser proxy");
    TearDown();
    RenewRoot();
    SetUp();
    PutMachine("SvrIp", "svc.example");
    if (c.browser_list) PutBrowserProxy(c.browser_list);
    RunPage([&](CTessarovalDlg&) {
      const auto before = StoredValues();
      int n = 0;
      for (const Step& step : c.steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        ASSERT_TRUE(Click(step.click));
        EXPECT_TRUE(Shows(step.expected));
        // Each step that enables the proxy address moves focus to it with its text selected. SOCKS
        // clicks are left out of this check.
        if (step.expected.enabled.count(IDC_NET_PROXY_ADDRESS) && step.click != IDC_NET_SOCKS) {
          EXPECT_TRUE(FocusedAndSelected(IDC_NET_PROXY_ADDRESS));
        }
      }
      // A proxy typed by hand is lost when the type changes.
      if (!c.browser_list) {
        // A manual address typed by hand is cleared when the type switches to SOCKS.
        ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
        ASSERT_TRUE(Type(IDC_NET_PROXY_ADDRESS, "p.example"));
        ASSERT_TRUE(Click(IDC_NET_SOCKS));
        EXPECT_EQ("", Text(IDC_NET_PROXY_ADDRESS));
      }
      EXPECT_EQ(before, StoredValues());
    });
  }
}

TEST_F(NetworkPrefsTest, BoxesTakeSixtyFourCharactersAndPortsSix) {
  RunPage([&](CTessarovalDlg&) {
    ASSERT_TRUE(Click(IDC_NET_SPECIFIC_SERVER));
    ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
    const std::string long_host(70, 'h');
    ASSERT_TRUE(Type(IDC_NET_SERVER_ADDRESS, long_host));
    ASSERT_TRUE(Type(IDC_NET_PROXY_ADDRESS, long_host));
    ASSERT_TRUE(Type(IDC_NET_PROXY_PORT, "12345678"));
    // Address boxes keep 64 characters and the proxy port box keeps 6 digits, whatever is typed.
    EXPECT_EQ(long_host.substr(0, 64), Text(IDC_NET_SERVER_ADDRESS));
    EXPECT_EQ(long_host.substr(0, 64), Text(IDC_NET_PROXY_ADDRESS));
    EXPECT_EQ("123456", Text(IDC_NET_PROXY_PORT));
    // Every address the page takes is stored whole.
    ASSERT_TRUE(Validate());
    EXPECT_EQ("sz:" + long_host.substr(0, 64), UserValue("SvrIp"));
    EXPECT_EQ("sz:" + long_host.substr(0, 64), UserValue("ProxyIp"));
  });
}

// What OK stores for each proxy choice, in the registry and in the settings
// the next log-in reads.
TEST_F(NetworkPrefsTest, OkStoresTheServerAndTheProxyChoice) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::map<std::string, std::string> stored;  // per-user values
    int type, ie_type;                          // what the next log-in uses
    std::string host, port;
  };
  // A browser proxy stores ProxyType 0, an empty ProxyIp and port "0", and removes ForceNoProxy.
  // No proxy stores ForceNoProxy 1. SvrPort follows the type. The next log-in settings take the
  // host and port from the browser or from the manual boxes.
  const std::vector<Case> cases = {
      {"the browser's SOCKS proxy",
       [&] { ASSERT_TRUE(Click(IDC_NET_SOCKS)); },
       {{"ProxyType", "dword:0"},
        {"ProxyIp", "sz:"},
        {"ProxyPort", "sz:0"},
        {"ForceNoProxy", "missing"},
        {"SvrPort", "sz:10522"}},
       kSocksProxy,
       kSocksProxy,
       "sock.example",
       "1080"},
      {"the browser's HTTP proxy",
       [&] {},
       {{"ProxyType", "dword:0"},
        {"ProxyIp", "sz:"},
        {"ProxyPort", "sz:0"},
        {"ForceNoProxy", "missing"},
        {"SvrPort", "sz:443"}},
       kHttpProxy,
       kHttpProxy,
       "web.example",
       "3128"},
      {"no proxy",
       [&] { ASSERT_TRUE(Click(IDC_NET_USE_PROXY)); },
       {{"ProxyType", "dword:0"},
        {"ProxyIp", "sz:"},
        {"ProxyPort", "sz:0"},
        {"ForceNoProxy", "dword:1"},
        {"SvrPort", "sz:443"}},
       kNoProxy,
       kHttpProxy,
       "",
       "0"},
      {"a manual SOCKS proxy and a specific server",
       [&] {
         ASSERT_TRUE(Click(IDC_NET_SPECIFIC_SERVER));
         ASSERT_TRUE(Type(IDC_NET_SERVER_ADDRESS, "my.example"));
         ASSERT_TRUE(Click(IDC_NET_MANUAL_PROXY));
         ASSERT_TRUE(Click(IDC_NET_SOCKS));
         ASSERT_TRUE(Type(IDC_NET_PROXY_ADDRESS, "10.0.0.9"));
         ASSERT_TRUE(Type(IDC_NET_PROXY_PORT, "1081"));
       },
       {{"ProxyType", "dword:2"},
        {"ProxyIp", "sz:10.0.0.9"},
        {"ProxyPort", "sz:1081"},
        {"ForceNoProxy", "missing"},
        {"SvrPort", "sz:10522"},
        {"SvrIp", "sz:my.example"},
        {"UseDefSvr", "dword:0"}},
       kSocksProxy,
       kHttpProxy,
       "10.0.0.9",
       "1081"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    RenewRoot();
    SetUp();
    PutMachine("SvrIp", "svc.example");
    PutBrowserProxy("http=web.example:3128;socks=sock.example:1080");
    // ForceNoProxy makes each case load with no proxy, so the click at the start of the body ticks
    // it and picks the browser's HTTP proxy.
    PutUserDword("ForceNoProxy", 1);  // from an earlier choice of no proxy
    RunPage([&](CTessarovalDlg& main) {
      ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
      c.act();
      ASSERT_TRUE(Validate());
      // No message box was shown, so every check passed.
      EXPECT_EQ(0u, ui().script().Boxes().size());
      // Every case stores the default server choice and the machine's host per user, unless its
      // own table overrides them.
      std::map<std::string, std::string> stored = {{"UseDefSvr", "dword:1"}, {"SvrIp", "sz:svc.example"}};
      for (const auto& [name, value] : c.stored) stored[name] = value;
      for (const auto& [name, value] : stored) EXPECT_EQ(value, UserValue(name.c_str())) << name;
      const ServerSettings& s = main.m_settings.m_server;
      EXPECT_EQ(c.type, s.proxyType);
      EXPECT_EQ(c.ie_type, s.ieProxyType);
      EXPECT_EQ(c.host, s.proxyHost);
      EXPECT_EQ(c.port, s.proxyPort);
    });
  }
}

// Every refusal: its box, caption and text with a warning icon, the box
// selected and focused; nothing of the refusing check stored (a refused
// proxy leaves the server stored, as the server is checked first).
TEST_F(NetworkPrefsTest, EachRefusalShowsItsMessageAndFocusesItsBox) {
  struct Case {
    std::vector<std::pair<UINT, std::string>> typed;
    bool manual_proxy;
    UINT box;
    const char* caption;
    std::string text;
  };
  // The first two cases are refused by the server check; the rest pass it and are refused by the
  // proxy check. Non-ASCII text is refused as invalid characters. With no browser proxy, ticking
  // the proxy gives a manual one.
  const std::vector<Case> cases = {
      {{{IDC_NET_SERVER_ADDRESS, ""}},
       false,
       IDC_NET_SERVER_ADDRESS,
       kServerCaption,
       "Please enter the server address"},
      {{{IDC_NET_SERVER_ADDRESS,
         "b\xc3\xa4"
         "d.example"}},
       false,
       IDC_NET_SERVER_ADDRESS,
       kServerCaption,
       "The server address contains some invalid characters. \nPlease re-enter the server address."},
      {{}, true, IDC_NET_PROXY_ADDRESS, kProxyCaption, "Please enter the proxy server address"},
      {{{IDC_NET_PROXY_ADDRESS, "caf\xc3\xa9.example"}},
       true,
       IDC_NET_PROXY_ADDRESS,
       kProxyCaption,
       "The proxy server address contains some invalid characters. \nPlease re-enter the proxy server "
       "address."},
      {{{IDC_NET_PROXY_ADDRESS, "p.example"}, {IDC_NET_PROXY_PORT, ""}},
       true,
       IDC_NET_PROXY_PORT,
       kProxyCaption,
       "Please enter the proxy server port number"},
      {{{IDC_NET_PROXY_ADDRESS, "p.example"}, {IDC_NET_PROXY_PORT, "80 80"}},
       true,
       IDC_NET_PROXY_PORT,
       kProxyCaption,
       "The proxy port number contains some invalid characters. \nPlease re-enter the proxy port."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    RenewRoot();
    SetUp();
    PutUserDword("UseDefSvr", 0);
    PutUser("SvrIp", "old.example");
    RunPage([&](CTessarovalDlg& main) {
      const auto before = StoredValues();
      ASSERT_TRUE(Click(IDC_NET_SPECIFIC_SERVER));
      ASSERT_TRUE(Type(IDC_NET_SERVER_ADDRESS, "new.example"));
      if (c.manual_proxy) {
        ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
      }
      for (const auto& [id, text] : c.typed) ASSERT_TRUE(Type(id, text));
      // The scripted box answers OK, and Boxes() records it so its icon can be checked.
      ui().script().ExpectBox(c.caption, c.text, IDOK);
      EXPECT_FALSE(Validate());
      const auto boxes = ui().script().Boxes();
      ASSERT_EQ(1u, boxes.size());
      EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes.back().icon());
      EXPECT_TRUE(FocusedAndSelected(c.box));
      auto expected = before;
      // Proxy refusals come after the server check passed, which has already stored the new
      // address.
      if (c.manual_proxy) expected["SvrIp"] = "sz:new.example";
      EXPECT_EQ(expected, StoredValues());
      // A refusal leaves the in-memory server settings unchanged.
      EXPECT_EQ(kNoProxy, main.m_settings.m_server.proxyType);
      EXPECT_EQ(0, main.m_settings.m_server.forceNoProxy);
    });
  }
}

// "Advanced...": the interval shown, its checks and what its own OK stores.
TEST_F(NetworkPrefsTest, AdvancedShowsTheIntervalAndStoresOnItsOwnOk) {
  struct Shown {
    const char* stored;
    DWORD type;
    std::string shown;
  };
  // Stored values below 15, such as "14" and "0", show as 90. KeepAliveType 0 ticks one-way and 1
  // ticks two-way.
  const std::vector<Shown> shown = {{"14", 0, "90"}, {"15", 1, "15"}, {"999", 0, "999"}, {"0", 1, "90"}};
  for (const Shown& c : shown) {
    SCOPED_TRACE(c.stored);
    TearDown();
    RenewRoot();
    SetUp();
    PutUser("KeepAlive", c.stored);
    PutUserDword("KeepAliveType", c.type);
    RunPage([&](CTessarovalDlg&) {
      ui().script().OnModal(IDD_ADV_NETWORK, [&](HWND dialog) {
        EXPECT_EQ(c.shown, ui().Text(dialog, IDC_ADV_INTERVAL));
        EXPECT_EQ(c.type ? BST_UNCHECKED : BST_CHECKED, ui().Checked(dialog, IDC_ADV_ONE_WAY));
        EXPECT_EQ(c.type ? BST_CHECKED : BST_UNCHECKED, ui().Checked(dialog, IDC_ADV_TWO_WAY));
        ::EndDialog(dialog, IDCANCEL);
      });
      ASSERT_TRUE(Click(IDC_NET_ADVANCED));
      // Closing with Cancel leaves the stored interval as it was.
      EXPECT_EQ("sz:" + std::string(c.stored), UserValue("KeepAlive"));
    });
  }

  TearDown();
  RenewRoot();
  SetUp();
  RunPage([&](CTessarovalDlg& main) {
    struct Refused {
      std::string typed, text;
    };
    // "14", "" and "000" count as too short; "1a" has an invalid character. Each refusal keeps the
    // dialog open with focus on the interval box.
    const std::vector<Refused> refused = {
        {"14", kShortInterval},
        {"", kShortInterval},
        {"000", kShortInterval},
        {"1a",
         "The connection verification interval contains some invalid characters. \nPlease re-enter the "
         "interval."},
    };
    bool ran = false;
    ui().script().OnModal("Advanced Network Settings", [&](HWND dialog) {
      const HWND box = ::GetDlgItem(dialog, IDC_ADV_INTERVAL);
      for (const Refused& r : refused) {
        SCOPED_TRACE(r.typed);
        ASSERT_TRUE(ui().SetText(dialog, IDC_ADV_INTERVAL, r.typed));
        ui().script().ExpectBox("Connection Settings", r.text, IDOK);
        ASSERT_TRUE(ui().Click(dialog, IDOK));
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), ui().script().Boxes().back().icon());
        EXPECT_TRUE(::IsWindowVisible(dialog));
        EXPECT_EQ(box, ui().Focus());
      }
      ASSERT_TRUE(ui().SetText(dialog, IDC_ADV_INTERVAL, "1234"));
      EXPECT_EQ("123", ui().Text(dialog, IDC_ADV_INTERVAL));  // three digits at most
      ASSERT_TRUE(ui().SetText(dialog, IDC_ADV_INTERVAL, "15"));
      ASSERT_TRUE(ui().Click(dialog, IDC_ADV_TWO_WAY));
      EXPECT_EQ(BST_UNCHECKED, ui().Checked(dialog, IDC_ADV_ONE_WAY));
      // The dialog's OK stores the interval and type at once and updates the running settings.
      ASSERT_TRUE(ui().Click(dialog, IDOK));
      ran = true;
    });
    ASSERT_TRUE(Click(IDC_NET_ADVANCED));
    ASSERT_TRUE(ran);
    EXPECT_EQ("sz:15", UserValue("KeepAlive"));
    EXPECT_EQ("dword:1", UserValue("KeepAliveType"));
    EXPECT_EQ(15, main.m_settings.m_server.keepAliveSecs);
    EXPECT_EQ(1, main.m_settings.m_server.keepAliveType);

    // Cancel stores nothing.
    ui().script().OnModal(IDD_ADV_NETWORK, [&](HWND dialog) {
      ASSERT_TRUE(ui().SetText(dialog, IDC_ADV_INTERVAL, "60"));
      ASSERT_TRUE(ui().Click(dialog, IDC_ADV_ONE_WAY));
      // Cancel after edits leaves the stored values from the previous OK.
      ASSERT_TRUE(ui().Click(dialog, IDCANCEL));
    });
    ASSERT_TRUE(Click(IDC_NET_ADVANCED));
    EXPECT_EQ("sz:15", UserValue("KeepAlive"));
    EXPECT_EQ("dword:1", UserValue("KeepAliveType"));
  });
}

// Through the Preferences dialog: Enter on the page is the dialog's OK, which
// stores the choice; the next opening shows what is stored; the "Cancel"
// button stores nothing and the opening after it drops the edits.
TEST_F(NetworkPrefsTest, PreferencesOkStoresTheChoiceAndCancelDropsIt) {
  PutMachine("SvrIp", "svc.example");
  RunPage([&](CTessarovalDlg& main) {
    ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
    ASSERT_TRUE(Click(IDC_NET_SOCKS));
    ASSERT_TRUE(Type(IDC_NET_PROXY_ADDRESS, "socks.example"));
    ASSERT_TRUE(Type(IDC_NET_PROXY_PORT, "1080"));
    // Enter on the page acts as the dialog's OK. It closes the dialog and re-enables the main
    // window.
    ASSERT_TRUE(ui().PressKey(VK_RETURN));
    EXPECT_FALSE(::IsWindowVisible(Prefs()));
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    EXPECT_EQ("dword:2", UserValue("ProxyType"));
    EXPECT_EQ("sz:socks.example", UserValue("ProxyIp"));
    EXPECT_EQ("sz:1080", UserValue("ProxyPort"));
    EXPECT_EQ("sz:10522", UserValue("SvrPort"));

    // Reopening shows what OK stored: SOCKS port 10522 and the typed proxy.
    Open(main);
    const PageState stored = State();
    EXPECT_EQ((std::vector<std::string>{"svc.example", "10522", "socks.example", "1080"}), stored.texts);
    const auto before = StoredValues();
    ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
    // The dialog's Cancel stores nothing, and the next opening reloads the stored state, dropping
    // the unticked proxy.
    ASSERT_TRUE(ui().Click(Prefs(), IDC_PREFS_CANCEL));
    EXPECT_FALSE(::IsWindowVisible(Prefs()));
    EXPECT_EQ(before, StoredValues());
    Open(main);
    EXPECT_TRUE(Shows(stored));
  });
}

// A manual proxy without an address, OK pressed while another page shows:
// the refusal, the Network tab selected with the box focused, the dialog
// open; the server, checked first, is stored.
TEST_F(NetworkPrefsTest, RefusedProxySelectsTheNetworkTab) {
  RunPage([&](CTessarovalDlg&) {
    ASSERT_TRUE(Click(IDC_NET_SPECIFIC_SERVER));
    ASSERT_TRUE(Type(IDC_NET_SERVER_ADDRESS, "new.example"));
    ASSERT_TRUE(Click(IDC_NET_USE_PROXY));
    // Moves to another page, so OK is pressed while the network page is hidden.
    ASSERT_TRUE(kt::ui::ClickTab(::GetDlgItem(Prefs(), IDC_PREFS_TAB), kSecurityPage));
    ASSERT_FALSE(::IsWindowVisible(Page()));
    ui().script().ExpectBox(kProxyCaption, "Please enter the proxy server address", IDOK);
    // The refusal brings back the network tab with the proxy address focused and keeps the dialog
    // open. The server, checked first, is already stored, while ProxyType is not.
    ASSERT_TRUE(ui().Click(Prefs(), IDOK));
    EXPECT_TRUE(::IsWindowVisible(Prefs()));
    EXPECT_TRUE(::IsWindowVisible(Page()));
    EXPECT_EQ(kNetworkPage, CurrentTab());
    EXPECT_EQ(Control(IDC_NET_PROXY_ADDRESS), ui().Focus());
    EXPECT_EQ("sz:new.example", UserValue("SvrIp"));
    EXPECT_EQ("dword:0", UserValue("UseDefSvr"));
    EXPECT_EQ("dword:0", UserValue("ProxyType"));
  });
}

// The Advanced dialog's OK stores at once: cancelling the Preferences
// dialog afterwards keeps the interval.
TEST_F(NetworkPrefsTest, AdvancedOkStoresEvenWhenPreferencesIsCancelled) {
  RunPage([&](CTessarovalDlg& main) {
    ui().script().OnModal(IDD_ADV_NETWORK, [&](HWND dialog) {
      ASSERT_TRUE(ui().SetText(dialog, IDC_ADV_INTERVAL, "45"));
      ASSERT_TRUE(ui().Click(dialog, IDOK));
    });
    // The Advanced dialog's OK stores the interval at once. Cancelling Preferences afterwards does
    // not undo it, and the type keeps its default 0.
    ASSERT_TRUE(Click(IDC_NET_ADVANCED));
    ASSERT_TRUE(ui().Click(Prefs(), IDC_PREFS_CANCEL));
    EXPECT_EQ("sz:45", UserValue("KeepAlive"));
    EXPECT_EQ("dword:0", UserValue("KeepAliveType"));
    EXPECT_EQ(45, main.m_settings.m_server.keepAliveSecs);
  });
}
