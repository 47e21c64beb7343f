// The settings key QV_SETTINGS_KEY and every value in it: name, type, where it
// lives, its read buffer and its built-in default. The installer writes the
// machine-wide values (HKEY_LOCAL_MACHINE); the client keeps per-user values
// (HKEY_CURRENT_USER), and fills a missing seeded value from the machine-wide
// value of the same name, else from the default, writing it back per user.
// The Outlook add-in shares EnableJLog, EnableDLZL, InstallPath, AppExecName,
// AppName, AppCompanyURL and ShowZL; the browser band and the ACT! command
// installer read InstallPath and AppExecName.
//
// Installation settings (machine-wide, with the defaults below): the server
// host SvrIp (default: the build's TESSAROVAL_DEFAULT_SERVER), the service's
// ports DirectPort and SocksPort, the Meet-Me number MeetMeDnis, the account
// address AccountEmail, the support address SupportEmail and the service's
// web address ServiceURL (which closes a Meet-Me invitation).
#pragma once

#include "win32/registry.h"
#include "win32/wintypes.h"

// Under HKEY_LOCAL_MACHINE (written by the installer) and HKEY_CURRENT_USER.
inline constexpr char QV_SETTINGS_KEY[] = "SOFTWARE\\Tessaroval\\Tessaroval";

// Where a value lives.
enum QV_SETTINGS_SCOPE {
  QV_SEEDED = 0,   // per user, filled from the machine-wide value or the default
  QV_MACHINE = 1,  // machine-wide only
  QV_USER = 2,     // per user only
};

// A value of QV_SETTINGS_KEY. `seed` is the default of a REG_DWORD value,
// `text` that of a REG_SZ value (nullptr: the build's default server host),
// `size` the bytes a REG_SZ value may take with its terminator; a value that
// does not fit counts as missing.
struct QV_SETTINGS_VALUE {
  const char* name;
  DWORD type;
  DWORD seed;
  const char* text = "";
  DWORD size = 0;
  QV_SETTINGS_SCOPE scope = QV_SEEDED;
};

// The built-in values of the installation settings.
inline constexpr char QV_DEFAULT_MEETME_NUMBER[] = "8005550100";
inline constexpr char QV_DEFAULT_ACCOUNT_EMAIL[] = "accounts@example.com";
inline constexpr char QV_DEFAULT_SUPPORT_EMAIL[] = "support@example.com";
inline constexpr char QV_DEFAULT_SERVICE_URL[] = "https://www.example.com";
// The most an update download may bring, in MiB, unless UpdateMaxMiB says
// otherwise.
inline constexpr DWORD QV_DEFAULT_UPDATE_MAX_MIB = 256;

namespace qv_settings {
// clang-format off
// Machine-wide, written by the installer only (the client writes back ResellerId).
// InstallPath has no trailing slash; ResellerId is decimal; ShowZL 1: the browser band is installed;
// ATF 1: toll-free numbers allowed; the service's ports DirectPort (no proxy or an HTTP proxy) and
// SocksPort (a SOCKS proxy).
inline constexpr QV_SETTINGS_VALUE InstallPath{"InstallPath", REG_SZ, 0, "", 512, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE AppExecName{"AppExecName", REG_SZ, 0, "", 64, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE AppName{"AppName", REG_SZ, 0, "Tessaroval", 64, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE AppUpdatesURL{"AppUpdatesURL", REG_SZ, 0, "", 256, QV_MACHINE};
// The public key (PEM file) that a downloaded updater's detached signature
// must verify against before it is started; empty: no updater is started.
inline constexpr QV_SETTINGS_VALUE UpdateKeyFile{"UpdateKeyFile", REG_SZ, 0, "", 512, QV_MACHINE};
// The most an update download may bring, in MiB (0: the default); a larger
// file fails the download.
inline constexpr QV_SETTINGS_VALUE UpdateMaxMiB{"UpdateMaxMiB", REG_DWORD, QV_DEFAULT_UPDATE_MAX_MIB, "", 0, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE AppCompanyURL{"AppCompanyURL", REG_SZ, 0, "", 256, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE SignUpURL{"SignUpURL", REG_SZ, 0, "", 256, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE AboutUsURL{"AboutUsURL", REG_SZ, 0, "", 256, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE TutorialURL{"TutorialURL", REG_SZ, 0, "", 256, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE RecordingsURL{"RecordingsURL", REG_SZ, 0, "", 256, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE AppCompanyName{"AppCompanyName", REG_SZ, 0, "", 256, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE AppCopyright{"AppCopyright", REG_SZ, 0, "", 256, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE MeetMeDnis{
    "MeetMeDnis", REG_SZ, 0, QV_DEFAULT_MEETME_NUMBER, 21, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE VersionInfo{"VersionInfo", REG_SZ, 0, "3.0", 64, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE SupportEmail{
    "SupportEmail", REG_SZ, 0, QV_DEFAULT_SUPPORT_EMAIL, 128, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE AccountEmail{
    "AccountEmail", REG_SZ, 0, QV_DEFAULT_ACCOUNT_EMAIL, 128, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE ServiceURL{
    "ServiceURL", REG_SZ, 0, QV_DEFAULT_SERVICE_URL, 256, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE VersionInfoAddin{"VersionInfoAddin", REG_SZ, 0, "", 64, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE ResellerId{"ResellerId", REG_SZ, 0, "3040", 32, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE ShowZL{"ShowZL", REG_DWORD, 0, "", 0, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE MultContactMgrs{"MultContactMgrs", REG_DWORD, 0, "", 0, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE ATF{"ATF", REG_DWORD, 0, "", 0, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE DirectPort{"DirectPort", REG_DWORD, 443, "", 0, QV_MACHINE};
inline constexpr QV_SETTINGS_VALUE SocksPort{"SocksPort", REG_DWORD, 10522, "", 0, QV_MACHINE};

// Per user only. EnableINT 1: international numbers allowed; ForceNoProxy: its presence counts,
// not its value; PID: the saved passcode's protected form (hex text).
inline constexpr QV_SETTINGS_VALUE EnableINT{"EnableINT", REG_DWORD, 0, "", 0, QV_USER};
inline constexpr QV_SETTINGS_VALUE ForceNoProxy{"ForceNoProxy", REG_DWORD, 0, "", 0, QV_USER};
inline constexpr QV_SETTINGS_VALUE AutoLoginFlag{"AutoLoginFlag", REG_DWORD, 0, "", 0, QV_USER};
inline constexpr QV_SETTINGS_VALUE PID{"PID", REG_SZ, 0, "", 512, QV_USER};
inline constexpr QV_SETTINGS_VALUE UID{"UID", REG_SZ, 0, "", 64, QV_USER};

// Seeded per user. DefaultContactMgr 0 Outlook, 1 ACT!, -1 none; ProxyType 0 none, 1 HTTP,
// 2 SOCKS; SvrPort, ProxyPort and KeepAlive (seconds) are decimal; KeepAliveType 0 one-way,
// 1 two-way; EnableJLog: after-call journal entries; EnableDLZL: name look-up of dialled numbers.
inline constexpr QV_SETTINGS_VALUE UseSystemTray{"UseSystemTray", REG_DWORD, 0};
inline constexpr QV_SETTINGS_VALUE DefaultContactMgr{"DefaultContactMgr", REG_DWORD, 0xFFFFFFFFu};
inline constexpr QV_SETTINGS_VALUE UseAutoExt{"UseAutoExt", REG_DWORD, 0};
inline constexpr QV_SETTINGS_VALUE ExtWaitSecs{"ExtWaitSecs", REG_DWORD, 0};
inline constexpr QV_SETTINGS_VALUE LoadCnt{"LoadCnt", REG_DWORD, 100};
inline constexpr QV_SETTINGS_VALUE UseDefSvr{"UseDefSvr", REG_DWORD, 1};
inline constexpr QV_SETTINGS_VALUE SvrIp{"SvrIp", REG_SZ, 0, nullptr, 65};
inline constexpr QV_SETTINGS_VALUE SvrPort{"SvrPort", REG_SZ, 0, "443", 10};
inline constexpr QV_SETTINGS_VALUE ProxyType{"ProxyType", REG_DWORD, 0};
inline constexpr QV_SETTINGS_VALUE ProxyIp{"ProxyIp", REG_SZ, 0, "", 65};
inline constexpr QV_SETTINGS_VALUE ProxyPort{"ProxyPort", REG_SZ, 0, "0", 10};
inline constexpr QV_SETTINGS_VALUE KeepAlive{"KeepAlive", REG_SZ, 0, "90", 10};
inline constexpr QV_SETTINGS_VALUE KeepAliveType{"KeepAliveType", REG_DWORD, 0};
inline constexpr QV_SETTINGS_VALUE EnableJLog{"EnableJLog", REG_DWORD, 1};
inline constexpr QV_SETTINGS_VALUE EnableDLZL{"EnableDLZL", REG_DWORD, 0};
// Seeded per user: the web server whose root page the network test after a timed-out log-in
// fetches, "host:port" (without a colon, port 80).
inline constexpr QV_SETTINGS_VALUE HttpTestTarget{"HttpTestTarget", REG_SZ, 0, "www.example.com:80", 80};
// clang-format on
}  // namespace qv_settings
