// The band in the browser stand-in, driven by its script as a person would:
// typed, dialled, dropped, page linked and a link clicked, options confirmed;
// the requests reach a client stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "CallRequest.h"
#include "Config.h"
#include "HttpsServer.h"
#include "client_probe_run.h"
#include "kt_host_program.h"
#include "kt_test_root.h"
#include "test_pki.h"
#include "win32/dpapi.h"
#include "win32/registry.h"

namespace {

// Runs the browser with `args` and answers what it printed.
std::string RunBrowser(const std::vector<std::string>& args) {
  // Standard input is closed so the browser reads nothing from it. Lines are collected until a
  // read times out, and the line read on that timeout is not kept; after that the process gets up
  // to thirty seconds to end.
  KtHostProgram browser(KT_BROWSER_PATH);
  EXPECT_TRUE(browser.Spawn(args));
  browser.CloseInput();
  std::string output;
  for (std::string line = browser.ReadLine(); !browser.timed_out(); line = browser.ReadLine())
    output += line + "\n";
  browser.Wait(std::chrono::seconds(30));
  return output;
}

// The result is nullopt when the key or the value is missing, so an EXPECT_EQ against a number
// fails both on a wrong value and on a missing one.
std::optional<DWORD> PluginDword(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Tessaroval\\Zentrimax Plugin", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD value = 0;
  DWORD size = sizeof value;
  const LONG rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
}

class BandInBrowserTest : public KtTestRoot {};

// The band's settings as its dialogs store them.
void SetPluginValue(const char* name, DWORD type, const void* data, DWORD size) {
  // RegCreateKeyEx opens the plugin key or creates it when it is missing, so a value can be
  // written before the band has stored any setting of its own.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Tessaroval\\Zentrimax Plugin", 0,
                                          nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size));
  RegCloseKey(key);
}
void SetPluginDword(const char* name, DWORD value) { SetPluginValue(name, REG_DWORD, &value, sizeof value); }
void SetPluginString(const char* name, const std::string& text) {
  // The size counts the terminating NUL, so the stored text ends with one.
  SetPluginValue(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}
// The PIN is stored under AuthCode as a REG_BINARY blob protected for the current user. The copy
// is there because DATA_BLOB needs a non-const pointer, and the blob CryptProtectData allocates is
// freed with LocalFree.
void SetProtectedPin(const std::string& pin) {
  std::string copy = pin;
  DATA_BLOB in{static_cast<DWORD>(copy.size()), reinterpret_cast<BYTE*>(copy.data())};
  DATA_BLOB out{0, nullptr};
  ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
  SetPluginValue("AuthCode", REG_BINARY, out.pbData, out.cbData);
  LocalFree(out.pbData);
}

// Registration must report HRESULT zero first. The script yields four client requests: typed and
// Enter, typed and the dial button, dropped, and a clicked page link after show-hide. A preset
// dialog answer clicks button 1 in Options.
TEST_F(BandInBrowserTest, APersonDialsFromTheToolbarAndFromThePage) {
  ASSERT_NE(std::string::npos, RunBrowser({"--register", KT_ZORAL_PLUGIN_PATH}).find("register 0x00000000"));
  const std::filesystem::path page = root_ / "team.html";
  std::ofstream(page)
      << "<html><body><p>Sales: 555-867-5309</p><p>Order 4711 of 2020-01-05</p></body></html>";
  const std::filesystem::path saved = root_ / "saved.html";
  const std::filesystem::path script = root_ / "script.txt";
  std::ofstream(script) << "load " << page.string() << "\n"
                        << "type (555) 123-4567\n"
                        << "key enter\n"
                        << "type 1-800-FLOWERS\n"
                        << "press dial\n"
                        << "drop 212.555.0100\n"
                        << "press show-hide\n"
                        << "click 555-867-5309\n"
                        << "dialog Options|click|1\n"
                        << "press options\n"
                        << "save " << saved.string() << "\n"
                        << "dump\n"
                        << "quit\n";
  // The probe is started before the browser, and its constructor waits until its window is
  // published.
  ClientProbe client(1, root_ / "requests.txt");
  const std::string output = RunBrowser({"--script", script.string()});
  EXPECT_EQ(std::string::npos, output.find("unexpected")) << output;

  const std::vector<std::string> requests = client.Requests();
  // The output is attached to every failure so a missed script step can be seen.
  ASSERT_EQ(4u, requests.size()) << output;
  EXPECT_NE(std::string::npos, requests[0].find("phone=5551234567 ")) << requests[0];
  EXPECT_NE(std::string::npos, requests[0].find("src=Manual Entry ")) << requests[0];
  EXPECT_NE(std::string::npos, requests[1].find("phone=8003569377 ")) << requests[1];
  EXPECT_NE(std::string::npos, requests[2].find("src=Drop Down Selection ")) << requests[2];
  EXPECT_NE(std::string::npos, requests[3].find("phone=5558675309 ")) << requests[3];
  // A page link carries the page's file URL as its source.
  EXPECT_NE(std::string::npos, requests[3].find("src=file://" + page.string())) << requests[3];

  // The page was linked, and the options confirmed stored every value.
  std::stringstream html;
  html << std::ifstream(saved).rdbuf();
  EXPECT_NE(std::string::npos, html.str().find("qvc://5558675309")) << html.str();
  EXPECT_EQ(std::string::npos, html.str().find("qvc://4711")) << html.str();
  EXPECT_EQ(1u, PluginDword("EnableLinking"));
  EXPECT_EQ(0u, PluginDword("EnableHttpProt"));
  EXPECT_EQ(20u, PluginDword("MaxHistoryCount"));
}

// The page is saved once after linking is switched on and again after the reload, and both copies
// must carry the link.
TEST_F(BandInBrowserTest, AReloadedPageIsLinkedAgain) {
  ASSERT_NE(std::string::npos, RunBrowser({"--register", KT_ZORAL_PLUGIN_PATH}).find("register 0x00000000"));
  const std::filesystem::path page = root_ / "team.html";
  std::ofstream(page) << "<html><body><p>Sales: 555-867-5309</p></body></html>";
  const std::filesystem::path linked = root_ / "linked.html";
  const std::filesystem::path reloaded = root_ / "reloaded.html";
  const std::filesystem::path script = root_ / "script.txt";
  // A reload brings the download's end without a navigation: the band scans the fresh page again.
  std::ofstream(script) << "load " << page.string() << "\n"
                        << "press show-hide\n"
                        << "save " << linked.string() << "\n"
                        << "reload\n"
                        << "save " << reloaded.string() << "\n"
                        << "quit\n";
  const std::string output = RunBrowser({"--script", script.string()});
  EXPECT_NE(std::string::npos, output.find("reloaded")) << output;
  for (const std::filesystem::path& saved : {linked, reloaded}) {
    std::stringstream html;
    html << std::ifstream(saved).rdbuf();
    EXPECT_NE(std::string::npos, html.str().find("qvc://5558675309")) << saved << html.str();
  }
}

// The simulator's account has phone 5550100000 and PIN 4321. Its listening port starts at zero and
// is read back with port() for ServerName.
TEST_F(BandInBrowserTest, APageLinkPlacesTheDirectCallThroughTheService) {
  // The service's call-request endpoint, as the simulator serves it.
  kqvsim::Config config;
  std::string error;
  ASSERT_TRUE(
      kqvsim::parse_config("[numbers]\n5550100000 = answer\ndefault = answer\n"
                           "[account mod]\nuser = mod\npasscode = p1\nuserid = 1\n"
                           "phone = 5550100000\npin = 4321\n[callrequest]\n",
                           "call.conf", config, error))
      << error;
  TestPki pki;
  // TESSAROVAL_CA_FILE is pointed at the test CA's file before the browser starts.
  setenv("TESSAROVAL_CA_FILE", pki.ca_file().c_str(), 1);
  // The route handler runs on the server's thread, so access to forms is guarded by the mutex.
  std::mutex mu;
  std::vector<std::string> forms;
  kqvsim::CallRequestEndpoint endpoint(config);
  kqvsim::HttpsServer service;
  service.route("POST", kqvsim::kCallRequestPath, [&](const kqvsim::HttpRequest& request) {
    {
      std::lock_guard<std::mutex> g(mu);
      forms.push_back(request.body);
    }
    return endpoint.answer(request, kqvsim::SimClock::now());
  });
  ASSERT_TRUE(service.start(pki.server("IP:127.0.0.1"), 0, error)) << error;

  ASSERT_NE(std::string::npos, RunBrowser({"--register", KT_ZORAL_PLUGIN_PATH}).find("register 0x00000000"));
  SetPluginDword("EnableHttpProt", 1);
  SetPluginDword("WarnBeforeDial", 0);
  SetPluginString("ModPhone1", "555-010-0000");
  SetPluginString("ServerName", "127.0.0.1:" + std::to_string(service.port()));
  SetProtectedPin("4321");

  const std::filesystem::path page = root_ / "team.html";
  std::ofstream(page) << "<html><body><p>Sales: 555-867-5309</p></body></html>";
  const std::filesystem::path script = root_ / "script.txt";
  // The dialog ends by itself five seconds after the service's answer.
  std::ofstream(script) << "load " << page.string() << "\n"
                        << "press show-hide\n"
                        << "click 555-867-5309\n"
                        << "dump\n"
                        << "quit\n";
  ClientProbe client(1, root_ / "requests.txt");
  const std::string output = RunBrowser({"--script", script.string()});
  // The variable is unset once the browser has run, so later tests do not inherit it.
  unsetenv("TESSAROVAL_CA_FILE");
  EXPECT_EQ(std::string::npos, output.find("unexpected")) << output;
  EXPECT_EQ(std::string::npos, output.find("box ")) << output;
  EXPECT_TRUE(client.Requests().empty());
  std::lock_guard<std::mutex> g(mu);
  ASSERT_EQ(1u, forms.size()) << output;
  // The dashed ModPhone1 arrives as bare digits, the clicked number is normalized, and resellid is
  // 0 because no reseller id was stored.
  EXPECT_EQ("number=5550100000&dialnumber=5558675309&pin=4321&resellid=0", forms[0]);
}

}  // namespace
