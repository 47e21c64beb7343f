/*
 * Loads ClientSettings from the settings store and the Internet Explorer proxy list, and writes
 * each setter's change back to the user or machine settings. ReadAtStart fills the plain fields
 * and then ReadServerSettings. That reads the server and proxy and runs DetectIeProxy before
 * ForceServerPort, because detection can change the proxy type that the forced port depends on.
 * Text values go through CopyField into fixed char arrays, so they are cut to the field.
 */
#include "client/ClientSettings.h"

#include "client/CommandLine.h"
#include "client/DialPermissions.h"
#include "client/LogMessage.h"
#include "client/PendingRequest.h"
#include "client/SettingsStore.h"
#include "client/Validation.h"
#include "win32/files.h"

namespace kt::client {
namespace {

// When this file exists in the install folder, the reseller field is shown.
inline constexpr char kResellerMarker[] = "enhance.cfg";
// The most bytes read of the ProxyServer value.
constexpr DWORD kIeProxyListSize = 256;

int Dword(const QV_SETTINGS_VALUE& value) { return static_cast<int>(ReadSettingDword(value)); }

template <std::size_t N>
void Text(char (&field)[N], const QV_SETTINGS_VALUE& value) {
  CopyField(field, ReadSettingText(value));
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// "scheme=host:port" into its three parts, each non-empty; false otherwise.
bool SplitProxyEntry(std::string_view entry, std::string& scheme, std::string& host, std::string& port) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view address = entry.substr(equals + 1);
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || address.find(':', colon + 1) != std::string_view::npos) return false;
  scheme = entry.substr(0, equals);
  host = address.substr(0, colon);
  port = address.substr(colon + 1);
  return !scheme.empty() && !host.empty() && !port.empty();
}

// Whether a host and port fit the fields of ServerSettings.
bool FitsProxyFields(std::string_view host, std::string_view port) {
  // Strictly less than the array size leaves room for the terminating NUL.
  return host.size() < sizeof ServerSettings::proxyHost && port.size() < sizeof ServerSettings::proxyPort;
}

}  // namespace

IeProxy ParseIeProxyList(std::string_view list, std::string_view server_port) {
  IeProxy proxy;
  std::size_t start = 0;
  // `<=` makes the loop read the part after the last ';' (or the whole list when there is none).
  // An empty list yields one empty entry, which is skipped.
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(';', start), list.size());
    std::string entry(list.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    // "http" entries without "https", and "socks" entries, are kept. Entries naming ftp, https or
    // gopher are dropped. Any other entry, such as "proxy:8080", is read as "http=proxy:8080".
    const bool keep = (Contains(entry, "http") && !Contains(entry, "https")) || Contains(entry, "socks");
    if (!keep) {
      if (Contains(entry, "ftp") || Contains(entry, "https") || Contains(entry, "gopher")) continue;
      entry = "http=" + entry;
    }
    std::string scheme, host, port;
    // An entry that fails any check is skipped without a log line.
    if (!SplitProxyEntry(entry, scheme, host, port) || ValidateText(scheme) != kValid ||
        ValidateDigits(port) != kValid || !FitsProxyFields(host, port)) {
      continue;
    }
    // A later http entry overwrites an earlier one and always sets the type to http.
    if (Contains(scheme, "http")) {
      proxy.type = kHttpProxy;
      proxy.httpHost = host;
      proxy.httpPort = port;
    }
    if (Contains(scheme, "socks")) {
      // Socks takes over only when no type is set yet, or when http was set and the server port is
      // "10522". For example, "http=a:80;socks=b:1080" gives socks only on port 10522. The socks
      // host and port are stored either way.
      if (proxy.type == kNoProxy || (proxy.type == kHttpProxy && server_port == "10522"))
        proxy.type = kSocksProxy;
      proxy.socksHost = host;
      proxy.socksPort = port;
    }
  }
  return proxy;
}

void ClientSettings::ReadAtConstruction(const std::string& install_folder) {
  m_bAllowTollFree = Dword(qv_settings::ATF);
  SetAllowTollFree(m_bAllowTollFree != 0);
  const std::string marker = kt::files::JoinPath(install_folder, kResellerMarker);
  // The marker is set to normal attributes before the check and left hidden when it exists.
  SetFileAttributes(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
  m_bShowResellerField = PathFileExists(marker.c_str()) ? 1 : 0;
  if (m_bShowResellerField) SetFileAttributes(marker.c_str(), FILE_ATTRIBUTE_HIDDEN);
}

void ClientSettings::ReadAtStart() {
  using namespace qv_settings;
  m_bShowZL = Dword(ShowZL);
  m_bAllowIntl = Dword(EnableINT);
  SetAllowIntl(m_bAllowIntl == 1);
  m_bUseSystemTray = Dword(UseSystemTray);
  m_nDefaultContactMgr = Dword(DefaultContactMgr);
  m_bMultContactMgrs = Dword(MultContactMgrs);
  m_bUseAutoExt = Dword(UseAutoExt);
  m_nExtWaitSecs = Dword(ExtWaitSecs);
  m_nLoadCnt = Dword(LoadCnt);
  Text(m_szAppName, AppName);
  Text(m_szUpdatesURL, AppUpdatesURL);
  Text(m_szUpdateKeyFile, UpdateKeyFile);
  m_nUpdateMaxMiB = ReadSettingDword(UpdateMaxMiB);
  // A stored zero falls back on the setting's seed value.
  if (m_nUpdateMaxMiB == 0) m_nUpdateMaxMiB = UpdateMaxMiB.seed;
  Text(m_szCompanyURL, AppCompanyURL);
  Text(m_szSignUpURL, SignUpURL);
  Text(m_szAboutUsURL, AboutUsURL);
  Text(m_szTutorialURL, TutorialURL);
  Text(m_szRecordingsURL, RecordingsURL);
  Text(m_szCompanyName, AppCompanyName);
  Text(m_szCopyright, AppCopyright);
  Text(m_szDefaultMeetMeDnis, MeetMeDnis);
  // The working dial-in starts as the default; SetAccountDetails falls back on that default when
  // given an invalid number.
  CopyField(m_szMeetMeDnis, m_szDefaultMeetMeDnis);
  Text(m_szVersionInfo, VersionInfo);
  Text(m_szSupportEmail, SupportEmail);
  Text(m_szServiceURL, ServiceURL);
  Text(m_szDefaultAccountEmail, AccountEmail);
  CopyField(m_szAccountEmail, m_szDefaultAccountEmail);
  Text(m_szVersionInfoAddin, VersionInfoAddin);
  // The reseller id is stored as text; only its leading number is used.
  m_nResellerId = LeadingNumber(ReadSettingText(ResellerId));
  m_nDirectPort = Dword(DirectPort);
  m_nSocksPort = Dword(SocksPort);
  ReadServerSettings();
}

void ClientSettings::ReadServerSettings() {
  using namespace qv_settings;
  ServerSettings& s = m_server;
  s.useDefaultServer = Dword(UseDefSvr);
  Text(s.serverHost, SvrIp);
  Text(s.serverPort, SvrPort);
  s.proxyType = Dword(ProxyType);
  Text(s.proxyHost, ProxyIp);
  Text(s.proxyPort, ProxyPort);
  // Only the presence of ForceNoProxy counts, not its data.
  s.forceNoProxy = UserValueExists(ForceNoProxy) ? 1 : 0;
  DetectIeProxy();
  ForceServerPort();
  s.keepAliveSecs = LeadingNumber(ReadSettingText(KeepAlive));
  s.keepAliveType = Dword(KeepAliveType);
}

void ClientSettings::DetectIeProxy() {
  ServerSettings& s = m_server;
  DWORD enabled = 0;
  std::string list;
  // Nothing is detected unless ProxyEnable is non-zero and ProxyServer can be read; the IE fields
  // then stay as they were.
  if (!ReadRegistryDword(HKEY_CURRENT_USER, kIeSettingsKey, "ProxyEnable", enabled) || enabled == 0) return;
  if (!ReadRegistryText(HKEY_CURRENT_USER, kIeSettingsKey, "ProxyServer", kIeProxyListSize, list)) return;
  const IeProxy ie = ParseIeProxyList(list, s.serverPort);
  s.ieProxyType = ie.type;
  CopyField(s.ieHttpHost, ie.httpHost);
  CopyField(s.ieHttpPort, ie.httpPort);
  CopyField(s.ieSocksHost, ie.socksHost);
  CopyField(s.ieSocksPort, ie.socksPort);
  // The IE proxy replaces the configured one only when no proxy is set, ForceNoProxy is absent and
  // IE gave a type. useIeProxy makes SetProxySettings keep applying it.
  if (s.proxyType == kNoProxy && !s.forceNoProxy && ie.type != kNoProxy) {
    s.useIeProxy = 1;
    s.proxyType = ie.type;
    CopyField(s.proxyHost, ie.type == kSocksProxy ? ie.socksHost : ie.httpHost);
    CopyField(s.proxyPort, ie.type == kSocksProxy ? ie.socksPort : ie.httpPort);
  }
}

void ClientSettings::ForceServerPort() {
  // The port follows the final proxy type and is written back only when it differs from the stored
  // one.
  const std::string port = std::to_string(ServicePort(m_server.proxyType));
  if (port == m_server.serverPort) return;
  CopyField(m_server.serverPort, port);
  WriteUserText(qv_settings::SvrPort, port);
}

void ClientSettings::SetUseSystemTray(int use) {
  m_bUseSystemTray = use ? 1 : 0;
  WriteUserDword(qv_settings::UseSystemTray, static_cast<DWORD>(m_bUseSystemTray));
}

void ClientSettings::SetUseAutoExt(int use) {
  m_bUseAutoExt = use ? 1 : 0;
  WriteUserDword(qv_settings::UseAutoExt, static_cast<DWORD>(m_bUseAutoExt));
}

void ClientSettings::SetDefaultContactMgr(int manager) {
  m_nDefaultContactMgr = manager;
  WriteUserDword(qv_settings::DefaultContactMgr, static_cast<DWORD>(manager));
}

void ClientSettings::SetExtWaitSecs(int seconds) {
  m_nExtWaitSecs = seconds;
  WriteUserDword(qv_settings::ExtWaitSecs, static_cast<DWORD>(seconds));
}

bool ClientSettings::SetServerAddress(int use_default, std::string_view host, std::string_view port) {
  // `>=` keeps room for the NUL; a refused address changes neither memory nor the store.
  if (host.size() >= sizeof m_server.serverHost || port.size() >= sizeof m_server.serverPort) {
    LogMessage("@E Server address refused: too long (SetServerAddress())");
    return false;
  }
  m_server.useDefaultServer = use_default ? 1 : 0;
  CopyField(m_server.serverHost, host);
  CopyField(m_server.serverPort, port);
  WriteUserDword(qv_settings::UseDefSvr, static_cast<DWORD>(m_server.useDefaultServer));
  WriteUserText(qv_settings::SvrIp, host);
  WriteUserText(qv_settings::SvrPort, port);
  return true;
}

void ClientSettings::SetKeepAlive(int seconds, int type) {
  m_server.keepAliveSecs = seconds;
  m_server.keepAliveType = type;
  WriteUserText(qv_settings::KeepAlive, std::to_string(seconds));
  WriteUserDword(qv_settings::KeepAliveType, static_cast<DWORD>(type));
}

bool ClientSettings::SetProxySettings(int type, std::string_view host, std::string_view port) {
  if (!FitsProxyFields(host, port)) {
    LogMessage("@E Proxy address refused: too long (SetProxySettings())");
    return false;
  }
  ServerSettings& s = m_server;
  s.proxyType = type;
  CopyField(s.proxyHost, host);
  CopyField(s.proxyPort, port);
  WriteUserDword(qv_settings::ProxyType, static_cast<DWORD>(type));
  WriteUserText(qv_settings::ProxyIp, host);
  WriteUserText(qv_settings::ProxyPort, port);
  // While the IE proxy is in use, the values passed in are stored but the in-memory proxy reverts
  // to the IE one.
  if (s.useIeProxy) {
    s.proxyType = s.ieProxyType;
    CopyField(s.proxyHost, s.ieProxyType == kSocksProxy ? s.ieSocksHost : s.ieHttpHost);
    CopyField(s.proxyPort, s.ieProxyType == kSocksProxy ? s.ieSocksPort : s.ieHttpPort);
  }
  // forceNoProxy is not changed here; its current value decides whether the ForceNoProxy value is
  // written or deleted.
  if (s.forceNoProxy) {
    WriteUserDword(qv_settings::ForceNoProxy, 1);
    LogMessage("ForceNoProxy created");
  } else if (UserValueExists(qv_settings::ForceNoProxy)) {
    DeleteUserValue(qv_settings::ForceNoProxy);
    LogMessage("ForceNoProxy deleted");
  }
  return true;
}

void ClientSettings::SaveLoadCount(int count) {
  m_nLoadCnt = count;
  WriteUserDword(qv_settings::LoadCnt, static_cast<DWORD>(count));
}

void ClientSettings::SetResellerId(int id) {
  m_nResellerId = id;
  // The reseller id is a machine-wide setting, unlike the user values the other setters write.
  WriteMachineText(qv_settings::ResellerId, std::to_string(id));
}

void ClientSettings::SetAccountDetails(std::string_view dial_in, int international, std::string_view email) {
  std::string number(dial_in);
  // ValidatePhoneNumber normalises a valid number in place; an invalid one gives the default
  // dial-in.
  CopyField(m_szMeetMeDnis,
            ValidatePhoneNumber(number) == kValid ? number : std::string(m_szDefaultMeetMeDnis));
  // Any value other than 0 or 1 is stored as 0, which denies international dialing.
  m_bAllowIntl = international == 0 || international == 1 ? international : 0;
  SetAllowIntl(m_bAllowIntl == 1);
  CopyField(m_szAccountEmail,
            ValidateEmailAddress(email) == kValid ? std::string(email) : m_szDefaultAccountEmail);
  // Only EnableINT is written back; the dial-in and e-mail change in memory only.
  WriteUserDword(qv_settings::EnableINT, static_cast<DWORD>(m_bAllowIntl));
}

}  // namespace kt::client
