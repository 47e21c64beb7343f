// The "Network" page of the Preferences dialog: loading from the main
// window's server settings, the control events (which change only the
// controls), and the two checks that store the choice on OK.
#include "client/NetworkPrefs.h"

#include <cstdio>
#include <vector>

#include "client/AdvNetworkDlg.h"
#include "client/ServerDefaults.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/controls.h"

using namespace kt::client;

namespace {

// How many characters the checks read of each box.
constexpr int kReadAddress = 64;
// BoxText reads at most this many characters, so longer text in a port box is cut before it is
// checked.
constexpr int kReadPort = 10;

// Captions of the warning boxes raised by Refuse for the server and the proxy checks.
constexpr char kServerCaption[] = "Connection Settings";
constexpr char kProxyCaption[] = "Proxy Settings";

constexpr UINT kNetworkBoxes[] = {IDC_NET_SERVER_ADDRESS, IDC_NET_SERVER_PORT, IDC_NET_PROXY_ADDRESS,
                                  IDC_NET_PROXY_PORT};

}  // namespace

BEGIN_MESSAGE_MAP(NetworkPrefs, PrefsPage)
ON_BN_CLICKED(IDC_NET_DEFAULT_SERVER, &NetworkPrefs::OnDefaultServer)
ON_BN_CLICKED(IDC_NET_SPECIFIC_SERVER, &NetworkPrefs::OnSpecificServer)
ON_BN_CLICKED(IDC_NET_USE_PROXY, &NetworkPrefs::OnUseProxy)
ON_BN_CLICKED(IDC_NET_HTTP, &NetworkPrefs::OnHttp)
ON_BN_CLICKED(IDC_NET_SOCKS, &NetworkPrefs::OnSocks)
ON_BN_CLICKED(IDC_NET_BROWSER_PROXY, &NetworkPrefs::OnBrowserProxy)
ON_BN_CLICKED(IDC_NET_MANUAL_PROXY, &NetworkPrefs::OnManualProxy)
ON_BN_CLICKED(IDC_NET_ADVANCED, &NetworkPrefs::OnAdvanced)
END_MESSAGE_MAP()

NetworkPrefs::NetworkPrefs(CTessarovalDlg& main) : PrefsPage(IDD, main) {}

NetworkPrefs::~NetworkPrefs() {
  if (m_hWnd) DestroyWindow();
}

std::span<const UINT> NetworkPrefs::EditBoxes() const { return kNetworkBoxes; }

// ---- Controls ----------------------------------------------------------------------

void NetworkPrefs::SetText(UINT id, const std::string& text) {
  SetDlgItemText(static_cast<int>(id), text.c_str());
}

// The buffer holds limit characters plus the terminator; with limit 10 a box holding twelve digits
// yields its first ten.
std::string NetworkPrefs::BoxText(UINT id, int limit) const {
  std::vector<char> text(static_cast<std::size_t>(limit) + 1, '\0');
  GetDlgItemText(static_cast<int>(id), text.data(), limit + 1);
  return text.data();
}

void NetworkPrefs::SelectAndFocus(UINT id) {
  // Selecting the whole text (0 to -1) lets the user type straight over a refused value.
  SendDlgItemMessageA(m_hWnd, static_cast<int>(id), EM_SETSEL, 0, -1);
  if (CWnd* box = GetDlgItem(static_cast<int>(id))) box->SetFocus();
}

void NetworkPrefs::Refuse(UINT id, const char* caption, const char* text) {
  MessageBox(text, caption, MB_ICONWARNING);
  SelectAndFocus(id);
}

// The server port box never takes typed input; it shows the settings' service port for the tunnel
// type, SOCKS or HTTP.
void NetworkPrefs::ShowServerPort(bool socks) {
  SetText(IDC_NET_SERVER_PORT,
          std::to_string(m_main.m_settings.ServicePort(socks ? kSocksProxy : kHttpProxy)));
}

void NetworkPrefs::TickProxyType(bool socks) {
  Tick(IDC_NET_HTTP, !socks);
  Tick(IDC_NET_SOCKS, socks);
}

// Covers the type radios and the two proxy boxes but not the browser and manual radios, which
// callers enable on their own.
void NetworkPrefs::EnableProxyControls(bool enabled) {
  for (UINT id : {IDC_NET_HTTP, IDC_NET_SOCKS, IDC_NET_PROXY_ADDRESS, IDC_NET_PROXY_PORT})
    Enable(id, enabled);
}

void NetworkPrefs::ClearProxyBoxes() {
  SetText(IDC_NET_PROXY_ADDRESS, "");
  // An empty proxy shows port "0", the same value ValidateProxy stores when no proxy is used.
  SetText(IDC_NET_PROXY_PORT, "0");
}

void NetworkPrefs::ShowBrowserProxy(bool socks) {
  const ServerSettings& s = m_main.m_settings.m_server;
  SetText(IDC_NET_PROXY_ADDRESS, socks ? s.ieSocksHost : s.ieHttpHost);
  SetText(IDC_NET_PROXY_PORT, socks ? s.ieSocksPort : s.ieHttpPort);
}

// The HTTP and SOCKS radios are enabled in browser mode only when the browser supplies both hosts;
// otherwise the one present fixes the type.
bool NetworkPrefs::BrowserHasBothHosts() const {
  const ServerSettings& s = m_main.m_settings.m_server;
  return s.ieHttpHost[0] != '\0' && s.ieSocksHost[0] != '\0';
}

// ---- Loading -----------------------------------------------------------------------

void NetworkPrefs::LoadPage() {
  const ServerSettings& s = m_main.m_settings.m_server;
  char caption[160];
  // The caption names the application from the settings; snprintf cuts it to fit the buffer.
  std::snprintf(caption, sizeof caption, "You may select the %s Desktop server you wish to connect to:",
                m_main.m_settings.m_szAppName);
  SetText(IDC_NET_CAPTION, caption);
  for (UINT id : {IDC_NET_SERVER_ADDRESS, IDC_NET_PROXY_ADDRESS})
    SendDlgItemMessageA(m_hWnd, static_cast<int>(id), EM_LIMITTEXT, kNetAddressLimit, 0);
  for (UINT id : {IDC_NET_SERVER_PORT, IDC_NET_PROXY_PORT})
    SendDlgItemMessageA(m_hWnd, static_cast<int>(id), EM_LIMITTEXT, kNetPortLimit, 0);

  Enable(IDC_NET_SERVER_ADDRESS, true);
  // Disabled here and in every handler; only the load and ShowServerPort put a value in it.
  Enable(IDC_NET_SERVER_PORT, false);
  SetText(IDC_NET_SERVER_ADDRESS, s.serverHost);
  // Kept when no proxy is stored; with a proxy, ShowServerPort below replaces it.
  SetText(IDC_NET_SERVER_PORT, s.serverPort);
  Enable(IDC_NET_PROXY_ADDRESS, true);
  Enable(IDC_NET_PROXY_PORT, true);
  SetText(IDC_NET_PROXY_ADDRESS, s.proxyHost);
  SetText(IDC_NET_PROXY_PORT, s.proxyPort);

  const bool use_default = s.useDefaultServer != 0;
  Tick(IDC_NET_DEFAULT_SERVER, use_default);
  Tick(IDC_NET_SPECIFIC_SERVER, !use_default);
  if (use_default) Enable(IDC_NET_SERVER_ADDRESS, false);

  EnableProxyControls(true);
  Enable(IDC_NET_BROWSER_PROXY, true);
  Enable(IDC_NET_MANUAL_PROXY, true);
  if (s.proxyType != kNoProxy) {
    const bool browser = s.useIeProxy != 0;
    // Any stored type other than HTTP is shown as SOCKS.
    const bool socks = s.proxyType != kHttpProxy;
    Tick(IDC_NET_USE_PROXY, true);
    Tick(IDC_NET_BROWSER_PROXY, browser);
    Tick(IDC_NET_MANUAL_PROXY, !browser);
    TickProxyType(socks);
    ShowServerPort(socks);
    // In browser mode the boxes keep the stored proxy host and port loaded above, read-only.
    if (browser) {
      Enable(IDC_NET_HTTP, BrowserHasBothHosts());
      Enable(IDC_NET_SOCKS, BrowserHasBothHosts());
      Enable(IDC_NET_PROXY_ADDRESS, false);
      Enable(IDC_NET_PROXY_PORT, false);
    }
  } else {
    Tick(IDC_NET_USE_PROXY, false);
    Tick(IDC_NET_BROWSER_PROXY, false);
    Tick(IDC_NET_MANUAL_PROXY, false);
    TickProxyType(false);
    // With no proxy the values loaded into the proxy boxes above are cleared again.
    ClearProxyBoxes();
    EnableProxyControls(false);
    Enable(IDC_NET_BROWSER_PROXY, false);
    Enable(IDC_NET_MANUAL_PROXY, false);
  }
}

// ---- Events ------------------------------------------------------------------------

void NetworkPrefs::OnDefaultServer() {
  Tick(IDC_NET_DEFAULT_SERVER, true);
  Tick(IDC_NET_SPECIFIC_SERVER, false);
  SetText(IDC_NET_SERVER_ADDRESS, BuiltInServerHost());
  // The port follows SOCKS only when a proxy is in use and SOCKS is ticked; otherwise the HTTP
  // port shows.
  ShowServerPort(Ticked(IDC_NET_USE_PROXY) && Ticked(IDC_NET_SOCKS));
  Enable(IDC_NET_SERVER_ADDRESS, false);
  Enable(IDC_NET_SERVER_PORT, false);
}

// The address box keeps its current text, which may be the built-in host, and is selected for
// retyping.
void NetworkPrefs::OnSpecificServer() {
  Tick(IDC_NET_SPECIFIC_SERVER, true);
  Tick(IDC_NET_DEFAULT_SERVER, false);
  Enable(IDC_NET_SERVER_ADDRESS, true);
  SelectAndFocus(IDC_NET_SERVER_ADDRESS);
}

void NetworkPrefs::OnUseProxy() {
  // The check box toggles itself before this handler runs, so its state is already the new one.
  if (!Ticked(IDC_NET_USE_PROXY)) {
    for (UINT id : {IDC_NET_BROWSER_PROXY, IDC_NET_MANUAL_PROXY}) {
      Enable(id, false);
      Tick(id, false);
    }
    TickProxyType(false);
    ClearProxyBoxes();
    EnableProxyControls(false);
    ShowServerPort(false);
    return;
  }
  Enable(IDC_NET_BROWSER_PROXY, true);
  Enable(IDC_NET_MANUAL_PROXY, true);
  const ServerSettings& s = m_main.m_settings.m_server;
  // The browser's proxy is preferred whenever the settings hold one; manual is chosen only when
  // they do not.
  if (s.ieProxyType != kNoProxy) {
    const bool socks = s.ieProxyType != kHttpProxy;
    Tick(IDC_NET_BROWSER_PROXY, true);
    Tick(IDC_NET_MANUAL_PROXY, false);
    TickProxyType(socks);
    ShowBrowserProxy(socks);
    // The server port follows the proxy type here as everywhere else on the page.
    ShowServerPort(socks);
    Enable(IDC_NET_HTTP, BrowserHasBothHosts());
    Enable(IDC_NET_SOCKS, BrowserHasBothHosts());
    Enable(IDC_NET_PROXY_ADDRESS, false);
    Enable(IDC_NET_PROXY_PORT, false);
    return;
  }
  // Without a browser proxy the browser radio stays disabled, and the page falls into manual mode
  // with empty boxes.
  Enable(IDC_NET_BROWSER_PROXY, false);
  Tick(IDC_NET_BROWSER_PROXY, false);
  Tick(IDC_NET_MANUAL_PROXY, true);
  TickProxyType(false);
  EnableProxyControls(true);
  ShowServerPort(false);
  ClearProxyBoxes();
  SelectAndFocus(IDC_NET_PROXY_ADDRESS);
}

void NetworkPrefs::OnHttp() {
  TickProxyType(false);
  ShowServerPort(false);
  if (Ticked(IDC_NET_BROWSER_PROXY)) {
    ShowBrowserProxy(false);
  } else {
    // In manual mode changing the type discards the address and port typed so far.
    ClearProxyBoxes();
  }
}

void NetworkPrefs::OnSocks() {
  TickProxyType(true);
  ShowServerPort(true);
  if (Ticked(IDC_NET_BROWSER_PROXY)) {
    ShowBrowserProxy(true);
  } else {
    ClearProxyBoxes();
  }
}

void NetworkPrefs::OnBrowserProxy() {
  const ServerSettings& s = m_main.m_settings.m_server;
  // With no browser proxy this behaves exactly as if "manual" had been clicked.
  if (s.ieProxyType == kNoProxy) {
    OnManualProxy();
    return;
  }
  Tick(IDC_NET_BROWSER_PROXY, true);
  Tick(IDC_NET_MANUAL_PROXY, false);
  bool socks = Ticked(IDC_NET_SOCKS);
  // A type the browser has no host for is swapped: with SOCKS ticked and no browser SOCKS host,
  // HTTP is used.
  if ((socks ? s.ieSocksHost : s.ieHttpHost)[0] == '\0') socks = !socks;
  TickProxyType(socks);
  ShowServerPort(socks);
  Enable(IDC_NET_HTTP, BrowserHasBothHosts());
  Enable(IDC_NET_SOCKS, BrowserHasBothHosts());
  Enable(IDC_NET_PROXY_ADDRESS, false);
  Enable(IDC_NET_PROXY_PORT, false);
  ShowBrowserProxy(socks);
}

void NetworkPrefs::OnManualProxy() {
  Tick(IDC_NET_MANUAL_PROXY, true);
  Tick(IDC_NET_BROWSER_PROXY, false);
  TickProxyType(false);
  EnableProxyControls(true);
  ShowServerPort(false);
  ClearProxyBoxes();
  SelectAndFocus(IDC_NET_PROXY_ADDRESS);
}

void NetworkPrefs::OnAdvanced() {
  // Runs modally; the page does nothing with its result.
  AdvNetworkDlg advanced(m_main, this);
  advanced.DoModal();
}

// ---- Checks ------------------------------------------------------------------------

bool NetworkPrefs::ValidateServer() {
  // 1 means the default server, stored as the opposite of the "specific" radio.
  const int use_default = Ticked(IDC_NET_SPECIFIC_SERVER) ? 0 : 1;
  const std::string address = BoxText(IDC_NET_SERVER_ADDRESS, kReadAddress);
  const int address_check = ValidateText(address);
  if (address_check != kValid) {
    Refuse(IDC_NET_SERVER_ADDRESS, kServerCaption,
           address_check == kEmpty ? "Please enter the server address"
                                   : "The server address contains some invalid characters. \nPlease re-enter "
                                     "the server address.");
    return false;
  }
  const std::string port = BoxText(IDC_NET_SERVER_PORT, kReadPort);
  const int port_check = ValidateDigits(port);
  // A port the settings cannot hold is refused as one with a wrong character.
  if (port_check != kValid || !m_main.SetServerAddress(use_default, address.c_str(), port.c_str())) {
    Refuse(IDC_NET_SERVER_PORT, kServerCaption,
           port_check == kEmpty
               ? "Please enter the server port number"
               : "The server port number contains some invalid characters. \nPlease re-enter "
                 "the server port.");
    return false;
  }
  return true;
}

bool NetworkPrefs::ValidateProxy() {
  ServerSettings& s = m_main.m_settings.m_server;
  // No proxy: the browser flag is cleared, forceNoProxy is set, and an empty proxy with port "0"
  // is stored.
  if (!Ticked(IDC_NET_USE_PROXY)) {
    s.useIeProxy = 0;
    s.forceNoProxy = 1;
    return m_main.SetProxySettings(kNoProxy, "", "0");
  }
  // Any state but HTTP ticked is taken as SOCKS.
  const int type = Ticked(IDC_NET_HTTP) ? kHttpProxy : kSocksProxy;
  if (Ticked(IDC_NET_BROWSER_PROXY)) {
    s.forceNoProxy = 0;
    s.useIeProxy = 1;
    s.ieProxyType = type;
    // In browser mode only the chosen type is kept, in ieProxyType; the manual proxy is stored as
    // none.
    return m_main.SetProxySettings(kNoProxy, "", "0");
  }
  // Manual: both boxes are checked before anything changes, so that a
  // refusal leaves the settings as they were.
  const std::string address = BoxText(IDC_NET_PROXY_ADDRESS, kReadAddress);
  const int address_check = ValidateText(address);
  if (address_check != kValid) {
    Refuse(IDC_NET_PROXY_ADDRESS, kProxyCaption,
           address_check == kEmpty ? "Please enter the proxy server address"
                                   : "The proxy server address contains some invalid characters. \nPlease "
                                     "re-enter the proxy server address.");
    return false;
  }
  const std::string port = BoxText(IDC_NET_PROXY_PORT, kReadPort);
  const int port_check = ValidateDigits(port);
  // A port whose length reaches the size of the proxyPort field is refused with the
  // invalid-characters message.
  if (port_check != kValid || port.size() >= sizeof s.proxyPort) {
    Refuse(IDC_NET_PROXY_PORT, kProxyCaption,
           port_check == kEmpty ? "Please enter the proxy server port number"
                                : "The proxy port number contains some invalid characters. \nPlease re-enter "
                                  "the proxy port.");
    return false;
  }
  // The flags change only here, after both boxes have passed.
  s.forceNoProxy = 0;
  s.useIeProxy = 0;
  return m_main.SetProxySettings(type, address.c_str(), port.c_str());
}
