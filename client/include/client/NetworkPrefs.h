// NetworkPrefs: the "Network" page (template 305) of the Preferences dialog.
// It chooses the server the client logs in to (the built-in default or a
// specific address), shows the port the client will use, and whether and how
// a proxy is used (none, the browser's, or a manually entered HTTP or SOCKS
// proxy). "Advanced..." runs AdvNetworkDlg for the connection keep-alive.
// Placement, skin, painting and Enter and Esc are those of every page
// (PrefsPage). The page's controls hold the choice; nothing is stored before the
// Preferences dialog's OK calls ValidateServer and ValidateProxy, and the
// values take effect at the next log-in.
//
// The server port box is never typed into: the page writes the service's port
// for the chosen route (the installation's DirectPort, 443, without a proxy or
// through an HTTP proxy; its SocksPort, 10522, through a SOCKS proxy).
//
// Source files: NetworkPrefs.cpp (loading, the control events, the checks),
// NetworkPrefsResources.cpp (templates 305 and 321), AdvNetworkDlg.cpp.
//
// User-interface thread only.
#pragma once

#include <string>

#include "client/PrefsPages.h"

class CTessarovalDlg;

namespace kt::client {

enum NetworkPrefsIds : UINT {
  IDD_NETWORK_PREFS = 305,
  IDC_NET_CAPTION = 1258,
  IDC_NET_DEFAULT_SERVER = 1254,
  IDC_NET_SPECIFIC_SERVER = 1255,
  IDC_NET_SERVER_ADDRESS = 1249,
  IDC_NET_SERVER_PORT = 1252,
  IDC_NET_ADVANCED = 1290,
  IDC_NET_USE_PROXY = 1253,
  IDC_NET_BROWSER_PROXY = 1335,
  IDC_NET_MANUAL_PROXY = 1336,
  IDC_NET_HTTP = 1250,
  IDC_NET_SOCKS = 1251,
  IDC_NET_PROXY_ADDRESS = 1256,
  IDC_NET_PROXY_PORT = 1257,
};

// Box limits: the addresses take 64 characters (the settings' host fields
// hold 64), the ports 6.
inline constexpr int kNetAddressLimit = 64;
inline constexpr int kNetPortLimit = 6;

// Registers templates 305 (the page) and 321 (its Advanced dialog).
void RegisterNetworkPrefsResources();

}  // namespace kt::client

class NetworkPrefs : public kt::client::PrefsPage {
 public:
  enum { IDD = kt::client::IDD_NETWORK_PREFS };

  // `main` outlives the page.
  explicit NetworkPrefs(CTessarovalDlg& main);
  ~NetworkPrefs() override;
  NetworkPrefs(const NetworkPrefs&) = delete;
  NetworkPrefs& operator=(const NetworkPrefs&) = delete;

  // Fills the page from the main window's server settings; edits left from
  // an earlier opening are discarded.
  void LoadPage();
  // Checks the server address and port and stores them with the use-default
  // flag; false (after a message, with the offending box selected and
  // focused, nothing stored) when the page refuses.
  bool ValidateServer();
  // Checks and stores the proxy choice; false as for ValidateServer.
  bool ValidateProxy();

 protected:
  std::span<const UINT> EditBoxes() const override;

  afx_msg void OnDefaultServer();
  afx_msg void OnSpecificServer();
  afx_msg void OnUseProxy();
  afx_msg void OnHttp();
  afx_msg void OnSocks();
  afx_msg void OnBrowserProxy();
  afx_msg void OnManualProxy();
  afx_msg void OnAdvanced();
  DECLARE_MESSAGE_MAP()

 private:
  void SetText(UINT id, const std::string& text);
  // The box's text, at most `limit` characters of it.
  std::string BoxText(UINT id, int limit) const;
  void SelectAndFocus(UINT id);
  // A warning box, then the box `id` selected and focused.
  void Refuse(UINT id, const char* caption, const char* text);

  // The server port box for a SOCKS proxy or any other route.
  void ShowServerPort(bool socks);
  // The HTTP and SOCKS radios: `socks` ticked or HTTP ticked.
  void TickProxyType(bool socks);
  void EnableProxyControls(bool enabled);
  // The proxy boxes empty and "0".
  void ClearProxyBoxes();
  // The proxy boxes with the browser's host and port of the type.
  void ShowBrowserProxy(bool socks);
  // Whether the browser's settings gave both an HTTP and a SOCKS host.
  bool BrowserHasBothHosts() const;
};
