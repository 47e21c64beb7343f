// NetworkPrefs: the "Network" page (template 305) of the Preferences dialog.
// It chooses the server the client logs in to (the built-in default or a
// specific address), shows the port the client will use, and whether and how
// a proxy is used (none, the browser's, or a manually entered HTTP or SOCKS
// proxy). "Advanced..." runs AdvNetworkDlg for the connection keep-alive.
// Nothing is stored before the Preferences dialog's OK calls ValidateServer
// and ValidateProxy; the values take effect at the next log-in.
//
// User-interface thread only.
#pragma once

#include "afx/dialog.h"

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

// Registers templates 305 (the page) and 321 (its Advanced dialog).
void RegisterNetworkPrefsResources();

}  // namespace kt::client

class NetworkPrefs : public CDialog {
 public:
  enum { IDD = kt::client::IDD_NETWORK_PREFS };

  // `main` outlives the page.
  explicit NetworkPrefs(CTessarovalDlg& main);
  ~NetworkPrefs() override;
  NetworkPrefs(const NetworkPrefs&) = delete;
  NetworkPrefs& operator=(const NetworkPrefs&) = delete;

  // Fills the page from the main window's server settings.
  void LoadPage();
  // Checks and stores the server choice; false (after a message, with the
  // offending box selected and focused) when the page refuses.
  bool ValidateServer();
  // Checks and stores the proxy choice; false as for ValidateServer.
  bool ValidateProxy();

 private:
  CTessarovalDlg& m_main;
};
