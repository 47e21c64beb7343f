// The client's settings as the main window keeps them: every value of
// QV_SETTINGS_KEY it reads at start, the server and proxy block, and the
// setters that change a field and its stored value together.
//
// Used on the user-interface thread only. The dial permissions that the
// number checks read from other threads go through DialPermissions.
#pragma once

#include <string>
#include <string_view>

#include "qvshared/QvSettings.h"

namespace kt::client {

// Proxy types as the client keeps them.
enum ClientProxyType : int { kNoProxy = 0, kHttpProxy = 1, kSocksProxy = 2 };

// Host fields hold every host name the settings and the network page accept
// (64 characters); port fields nine digits.
struct ServerSettings {
  int useDefaultServer = 1;
  char serverHost[65] = {};
  char serverPort[10] = {};
  char proxyHost[65] = {};
  char proxyPort[10] = {};
  int proxyType = kNoProxy;
  int useIeProxy = 0;
  int forceNoProxy = 0;
  int ieProxyType = kNoProxy;
  char ieHttpHost[65] = {};
  char ieHttpPort[10] = {};
  char ieSocksHost[65] = {};
  char ieSocksPort[10] = {};
  int keepAliveSecs = 90;
  int keepAliveType = 0;
};

// A proxy found in the browser's settings list ("http=h:p;socks=h:p;..." or
// a bare "h:p" for every protocol). `server_port` is the server port read so
// far: with "10522" a SOCKS entry wins over an HTTP one.
struct IeProxy {
  int type = kNoProxy;
  std::string httpHost, httpPort, socksHost, socksPort;
};
IeProxy ParseIeProxyList(std::string_view list, std::string_view server_port);

// The browser's proxy settings: HKCU "SOFTWARE\Microsoft\Windows\CurrentVersion\Internet Settings",
// ProxyEnable (DWORD) and ProxyServer (text).
inline constexpr char kIeSettingsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class ClientSettings {
 public:
  // What the main window's constructor reads: ATF, and the reseller field's
  // marker "enhance.cfg" in the install folder.
  void ReadAtConstruction(const std::string& install_folder);
  // Every value read at start, in order, with the browser's proxy and the
  // forced server port.
  void ReadAtStart();

  // The setters of the preference pages, the network pages, the moderator
  // form, the group dial list, the log-in and the network callback.
  void SetUseSystemTray(int use);
  void SetUseAutoExt(int use);
  void SetDefaultContactMgr(int manager);
  void SetExtWaitSecs(int seconds);
  // False (nothing changed) for a host or port that does not fit its field.
  bool SetServerAddress(int use_default, std::string_view host, std::string_view port);
  void SetKeepAlive(int seconds, int type);
  // False (nothing changed) for a host or port that does not fit its field.
  bool SetProxySettings(int type, std::string_view host, std::string_view port);
  void SaveLoadCount(int count);
  void SetResellerId(int id);
  // The account's Meet-Me number (else the default), international flag
  // (clamped to 0 or 1, in memory and per user) and e-mail (else the default).
  void SetAccountDetails(std::string_view dial_in, int international, std::string_view email);

  // The service's port for a proxy type: SocksPort for SOCKS, else DirectPort.
  int ServicePort(int proxy_type) const { return proxy_type == kSocksProxy ? m_nSocksPort : m_nDirectPort; }

  // Machine-wide.
  int m_bShowZL = 0;
  int m_bMultContactMgrs = 0;
  int m_bAllowTollFree = 0;
  char m_szAppName[64] = "Tessaroval";
  char m_szUpdatesURL[256] = {};
  char m_szUpdateKeyFile[512] = {};
  unsigned m_nUpdateMaxMiB = QV_DEFAULT_UPDATE_MAX_MIB;  // the update download's limit
  char m_szCompanyURL[256] = {};
  char m_szSignUpURL[256] = {};
  char m_szAboutUsURL[256] = {};
  char m_szTutorialURL[256] = {};
  char m_szRecordingsURL[256] = {};
  char m_szCompanyName[256] = {};
  char m_szCopyright[256] = {};
  char m_szDefaultMeetMeDnis[21] = {};  // the installation's Meet-Me number
  char m_szVersionInfo[64] = "3.0";
  char m_szSupportEmail[128] = {};
  char m_szServiceURL[256] = {};  // the service's web address, closing a Meet-Me invitation
  char m_szDefaultAccountEmail[128] = {};
  char m_szVersionInfoAddin[64] = {};
  int m_nResellerId = 3040;
  int m_nDirectPort = 443;
  int m_nSocksPort = 10522;
  // Per user.
  int m_bAllowIntl = 0;
  int m_bUseSystemTray = 0;
  int m_nDefaultContactMgr = -1;
  int m_bUseAutoExt = 0;
  int m_nExtWaitSecs = 0;
  int m_nLoadCnt = 100;
  // From the marker file.
  int m_bShowResellerField = 0;
  // The account's, from the log-in answer.
  char m_szMeetMeDnis[21] = {};
  char m_szAccountEmail[128] = {};

  ServerSettings m_server;

 private:
  void ReadServerSettings();
  void DetectIeProxy();
  void ForceServerPort();
};

}  // namespace kt::client
