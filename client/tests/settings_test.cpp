// The settings: the seeding rule, values too long for their buffers, a
// damaged hive, the values read at start with the forced server port, the
// browser's proxy, the setters, and the choice of the mail route.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include "client/ClientSettings.h"
#include "client/DialPermissions.h"
#include "client/HttpDownloadDlg.h"
#include "client/MailRoute.h"
#include "client/ServerDefaults.h"
#include "client/SettingsStore.h"
#include "kt_accented_texts.h"
#include "kt_registry_values.h"
#include "registry_fixture.h"

namespace {

using namespace kt::client;

// RegistryFixture supplies the Put, UserValue, Log and Count helpers used throughout.
class SettingsTest : public RegistryFixture {};

TEST_F(SettingsTest, SeedingRuleTakesTheUserValueElseTheMachineValueElseTheDefaultAndWritesItBack) {
  const std::string too_long(80, 'h');  // SvrIp holds 64 characters
  struct Case {
    const char* what;
    std::optional<std::string> user, machine;
    std::string expected;
    bool unterminated = false;  // the per-user value is stored without its NUL
  } text_cases[] = {
      {"per-user value", "user.example", "machine.example", "user.example"},
      {"machine-wide value", std::nullopt, "machine.example", "machine.example"},
      {"built-in default", std::nullopt, std::nullopt, BuiltInServerHost()},
      {"per-user value too long", too_long, "machine.example", "machine.example"},
      {"both too long", too_long, too_long, BuiltInServerHost()},
      {"64 characters fit", std::string(64, 'u'), "machine.example", std::string(64, 'u')},
      {"64 characters without a NUL fit", std::string(64, 'u'), "machine.example", std::string(64, 'u'),
       true},
      {"65 characters without a NUL are too long", std::string(65, 'u'), "machine.example", "machine.example",
       true},
      {"a short text without a NUL", "user.example", "machine.example", "user.example", true},
  };
  // Each case restarts the fixture on a fresh root, so values from the earlier cases cannot leak
  // in.
  for (const Case& c : text_cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    RenewRoot();
    SetUp();
    // PutUnterminated stores the text without its trailing NUL; 64 characters fit with or without
    // the NUL, while 65 unterminated characters fall back to the machine value.
    if (c.user && c.unterminated) {
      PutUnterminated(HKEY_CURRENT_USER, "SvrIp", *c.user);
    } else if (c.user) {
      Put(HKEY_CURRENT_USER, "SvrIp", *c.user);
    }
    if (c.machine) Put(HKEY_LOCAL_MACHINE, "SvrIp", *c.machine);
    EXPECT_EQ(c.expected, ReadSettingText(qv_settings::SvrIp));
    // The chosen value is written back to the per-user hive even when it came from the machine or
    // the built-in default.
    EXPECT_EQ("sz:" + c.expected, UserValue("SvrIp"));
  }

  struct DwordCase {
    const char* what;
    std::optional<DWORD> user, machine;
    bool user_text;  // a per-user value of the wrong type
    DWORD expected;
  } dword_cases[] = {
      {"per-user value", 60, 30, false, 60},
      {"machine-wide value", std::nullopt, 30, false, 30},
      {"built-in default", std::nullopt, std::nullopt, false, 100},
      {"per-user value of another type", std::nullopt, 30, true, 30},
  };
  for (const DwordCase& c : dword_cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    RenewRoot();
    SetUp();
    if (c.user) Put(HKEY_CURRENT_USER, "LoadCnt", *c.user);
    // A per-user text "60" has the wrong type, so the machine's 30 is used and is written over it
    // as a DWORD.
    if (c.user_text) Put(HKEY_CURRENT_USER, "LoadCnt", std::string("60"));
    if (c.machine) Put(HKEY_LOCAL_MACHINE, "LoadCnt", *c.machine);
    EXPECT_EQ(c.expected, ReadSettingDword(qv_settings::LoadCnt));
    EXPECT_EQ("dword:" + std::to_string(c.expected), UserValue("LoadCnt"));
  }

  // Machine-wide and per-user values are never seeded.
  Put(HKEY_CURRENT_USER, "AppName", std::string("Per User"));
  // AppName is read only machine-wide, so the per-user value is ignored and the default is
  // returned.
  EXPECT_EQ("Tessaroval", ReadSettingText(qv_settings::AppName));
  Put(HKEY_LOCAL_MACHINE, "EnableINT", DWORD{1});
  // EnableINT is read only per user: the machine value gives 0, and nothing is written back.
  EXPECT_EQ(0u, ReadSettingDword(qv_settings::EnableINT));
  EXPECT_EQ("missing", UserValue("EnableINT"));
}

// Texts of the settings beyond ASCII, written by this system (UTF-8) or left
// by a program writing in Windows-1252 (an installer's company name): read
// back whole, in UTF-8, by a later start.
TEST_F(SettingsTest, AccentedTextsAreReadBackWholeWhicheverPageWroteThem) {
  for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
    for (const std::string* stored : {&t.utf8, &t.cp1252}) {
      // Some texts have no Windows-1252 form, and those are skipped.
      if (stored->empty()) continue;
      SCOPED_TRACE(*stored);
      ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY,
                                                        qv_settings::AppCompanyName.name, *stored));
      EXPECT_EQ(t.utf8, ReadSettingText(qv_settings::AppCompanyName));
      // The same conversion applies to the plain reader on a key outside the settings, here with a
      // 256-byte limit.
      ASSERT_EQ(ERROR_SUCCESS,
                kt_test::PutRegistryText(HKEY_CURRENT_USER, "Software\\Other", "Name", *stored));
      std::string read;
      EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, "Software\\Other", "Name", 256, read));
      EXPECT_EQ(t.utf8, read);
    }
  }
}

TEST_F(SettingsTest, AValueTooLongCountsAsMissingAndIsLoggedOnce) {
  Put(HKEY_LOCAL_MACHINE, "AppName", std::string(64, 'n'));  // 64 characters and the NUL need 65 bytes
  // Both reads fall back to the default, yet the overlong value is reported only once.
  EXPECT_EQ("Tessaroval", ReadSettingText(qv_settings::AppName));
  EXPECT_EQ("Tessaroval", ReadSettingText(qv_settings::AppName));
  EXPECT_EQ(1u, Count(ErrorLog(), "@E The machine-wide setting AppName is longer than 63 characters"));
}

TEST_F(SettingsTest, ADamagedUserHiveStartsOnTheOtherValuesSaysSoOnceAndIsLeftAsItIs) {
  Put(HKEY_LOCAL_MACHINE, "SvrIp", std::string("machine.example"));
  Put(HKEY_LOCAL_MACHINE, "UseSystemTray", DWORD{1});
  const auto hive = kt::registry::HiveFile(HKEY_CURRENT_USER);
  std::filesystem::create_directories(hive.parent_path());
  // A valid header followed by a key cut off midway makes the per-user hive unreadable.
  std::ofstream(hive) << "TESSAROVAL REGISTRY 1\n[SOFTWARE\\Tessa";  // cut short
  ClientSettings settings;
  // Without the per-user hive, the start uses the machine values and the defaults, such as 100 for
  // LoadCnt and 443 for the port.
  settings.ReadAtStart();
  EXPECT_STREQ("machine.example", settings.m_server.serverHost);
  EXPECT_EQ(1, settings.m_bUseSystemTray);
  EXPECT_EQ(100, settings.m_nLoadCnt);
  EXPECT_STREQ("443", settings.m_server.serverPort);
  settings.SetUseAutoExt(1);  // not written, and nothing stops
  // The damage is reported once, and the hive is left byte for byte as it was.
  EXPECT_EQ(1u, Count(ErrorLog(), "@E The per-user settings"));
  EXPECT_EQ("TESSAROVAL REGISTRY 1\n[SOFTWARE\\Tessa", ReadFile(hive));
}

TEST_F(SettingsTest, StartReadsEveryValueAndForcesTheServerPortOfTheProxyType) {
  Put(HKEY_LOCAL_MACHINE, "ShowZL", DWORD{1});
  Put(HKEY_LOCAL_MACHINE, "ATF", DWORD{1});
  Put(HKEY_LOCAL_MACHINE, "AppName", std::string("Example"));
  Put(HKEY_LOCAL_MACHINE, "ResellerId", std::string("77"));
  Put(HKEY_LOCAL_MACHINE, "DirectPort", DWORD{5223});
  Put(HKEY_LOCAL_MACHINE, "SocksPort", DWORD{5224});
  Put(HKEY_CURRENT_USER, "EnableINT", DWORD{1});
  // KeepAlive stored as text still yields 30 seconds and stays stored as text.
  Put(HKEY_CURRENT_USER, "KeepAlive", std::string("30"));
  // The per-user port 443 is overridden: with no proxy type set, DirectPort 5223 is forced and
  // written back.
  Put(HKEY_CURRENT_USER, "SvrPort", std::string("443"));
  Put(HKEY_LOCAL_MACHINE, "UpdateMaxMiB", DWORD{64});
  ClientSettings settings;
  settings.ReadAtConstruction((root_ / "install").string());
  settings.ReadAtStart();
  EXPECT_EQ(64u, settings.m_nUpdateMaxMiB);
  EXPECT_EQ(1, settings.m_bShowZL);
  // ATF and EnableINT set process-wide flags, so the test clears them at its end.
  EXPECT_TRUE(AllowTollFree());
  EXPECT_TRUE(AllowIntl());
  EXPECT_STREQ("Example", settings.m_szAppName);
  EXPECT_EQ(77, settings.m_nResellerId);
  EXPECT_EQ(30, settings.m_server.keepAliveSecs);
  // With no contact manager stored, the value is -1, and the other texts take their QV_DEFAULT
  // values.
  EXPECT_EQ(-1, settings.m_nDefaultContactMgr);
  EXPECT_STREQ(QV_DEFAULT_MEETME_NUMBER, settings.m_szMeetMeDnis);
  EXPECT_STREQ(QV_DEFAULT_SUPPORT_EMAIL, settings.m_szSupportEmail);
  EXPECT_STREQ(QV_DEFAULT_SERVICE_URL, settings.m_szServiceURL);
  EXPECT_STREQ(QV_DEFAULT_ACCOUNT_EMAIL, settings.m_szAccountEmail);
  EXPECT_STREQ("5223", settings.m_server.serverPort);
  EXPECT_EQ("sz:5223", UserValue("SvrPort"));
  EXPECT_EQ("sz:30", UserValue("KeepAlive"));

  // A SOCKS proxy type forces SocksPort 5224 in the same way.
  Put(HKEY_CURRENT_USER, "ProxyType", DWORD{kSocksProxy});
  settings.ReadAtStart();
  EXPECT_STREQ("5224", settings.m_server.serverPort);
  EXPECT_EQ("sz:5224", UserValue("SvrPort"));
  SetAllowIntl(false);
  SetAllowTollFree(false);
}

// The update download's limit has one default, named in the shared settings:
// the client's before the value is read, for a value of 0, and the dialog's.
TEST_F(SettingsTest, TheUpdateLimitTakesTheSharedDefault) {
  // The limit in bytes is the MiB value times 1024 times 1024, so a default of 64 would give
  // 67108864 bytes.
  static_assert(kDownloadDefaultLimit == std::uint64_t{QV_DEFAULT_UPDATE_MAX_MIB} * 1024 * 1024);
  static_assert(qv_settings::UpdateMaxMiB.seed == QV_DEFAULT_UPDATE_MAX_MIB);
  ClientSettings settings;
  // The constructor already holds the default before anything is read.
  EXPECT_EQ(QV_DEFAULT_UPDATE_MAX_MIB, settings.m_nUpdateMaxMiB);
  // A stored 0 counts as no limit given and falls back to the default.
  Put(HKEY_LOCAL_MACHINE, "UpdateMaxMiB", DWORD{0});
  settings.ReadAtConstruction((root_ / "install").string());
  settings.ReadAtStart();
  EXPECT_EQ(QV_DEFAULT_UPDATE_MAX_MIB, settings.m_nUpdateMaxMiB);
}

// A start looks at dozens of values; each hive file is read once for them all.
TEST_F(SettingsTest, AStartReadsEachHiveFileOnce) {
  Put(HKEY_LOCAL_MACHINE, "AppName", std::string("Example"));
  Put(HKEY_CURRENT_USER, "KeepAlive", std::string("30"));
  // The first start writes the missing per-user values, so the next start has nothing left to
  // write.
  ClientSettings().ReadAtStart();  // the first start writes the missing per-user values
  // Both hives as another process leaves them: new files of the same text.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::filesystem::path hive = kt::registry::HiveFile(root);
    std::filesystem::path copy = hive;
    copy += ".copy";
    std::filesystem::copy_file(hive, copy);
    std::filesystem::rename(copy, hive);
  }
  const std::size_t reads = kt::registry::HiveFileReads();
  ClientSettings settings;
  settings.ReadAtStart();
  // Exactly two reads, one for each hive, serve every value of the start.
  EXPECT_EQ(reads + 2, kt::registry::HiveFileReads());
  EXPECT_STREQ("Example", settings.m_szAppName);
  EXPECT_EQ(30, settings.m_server.keepAliveSecs);
}

TEST_F(SettingsTest, TheResellerFieldShowsWhenTheMarkerFileExists) {
  const auto install = root_ / "install";
  std::filesystem::create_directories(install);
  ClientSettings settings;
  settings.ReadAtConstruction(install.string());
  EXPECT_EQ(0, settings.m_bShowResellerField);
  // An empty marker file is enough, and reading again after it appears turns the field on.
  std::ofstream(install / "enhance.cfg") << "";
  settings.ReadAtConstruction(install.string());
  EXPECT_EQ(1, settings.m_bShowResellerField);
}

// The host and the port are compared joined by ":", so ":" means both are empty; for each case the
// selected type follows the entries and the server port.
TEST(IeProxyList, EntriesTable) {
  struct Case {
    const char* list;
    const char* server_port;
    int type;
    // With both entries present, server port 10522 selects SOCKS and 443 selects HTTP; an entry
    // for only other protocols, or a malformed HTTP entry, gives kNoProxy.
    const char *http, *socks;
  } cases[] = {
      {"proxy:8080", "443", kHttpProxy, "proxy:8080", ":"},  // a bare entry serves every protocol
      {"http=h:80;socks=s:1080", "443", kHttpProxy, "h:80", "s:1080"},
      {"http=h:80;socks=s:1080", "10522", kSocksProxy, "h:80", "s:1080"},
      {"socks=s:1080", "443", kSocksProxy, ":", "s:1080"},
      {"socks=s:1080;http=h:80", "443", kHttpProxy, "h:80", "s:1080"},
      {"https=h:443;ftp=f:21;gopher=g:70", "443", kNoProxy, ":", ":"},
      {"http=h:8o", "443", kNoProxy, ":", ":"},          // port not digits
      {"http=h", "443", kNoProxy, ":", ":"},             // no port
      {"http=h:1:2", "443", kNoProxy, ":", ":"},         // one part too many
      {"http=:80", "443", kNoProxy, ":", ":"},           // no host
      {"http=h:1234567890", "443", kNoProxy, ":", ":"},  // a port longer than its field
      {"", "443", kNoProxy, ":", ":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const IeProxy proxy = ParseIeProxyList(c.list, c.server_port);
    EXPECT_EQ(c.type, proxy.type);
    EXPECT_EQ(c.http, proxy.httpHost + ":" + proxy.httpPort);
    EXPECT_EQ(c.socks, proxy.socksHost + ":" + proxy.socksPort);
  }
  // A host of 65 characters is longer than its field, so the whole list gives kNoProxy.
  EXPECT_EQ(kNoProxy, ParseIeProxyList("http=" + std::string(65, 'h') + ":80", "443").type);
}

// ProxyEnable and ProxyServer sit under the browser's settings key, and the stored port of 10522
// makes SOCKS the chosen proxy, with host "s".
TEST_F(SettingsTest, TheBrowsersProxyIsTakenOnlyWithoutAStoredOrForbiddenProxy) {
  Put(HKEY_CURRENT_USER, "ProxyEnable", DWORD{1}, kIeSettingsKey);
  Put(HKEY_CURRENT_USER, "ProxyServer", std::string("http=h:80;socks=s:1080"), kIeSettingsKey);
  Put(HKEY_CURRENT_USER, "SvrPort", std::string("10522"));
  ClientSettings settings;
  settings.ReadAtStart();
  EXPECT_EQ(1, settings.m_server.useIeProxy);
  EXPECT_EQ(kSocksProxy, settings.m_server.proxyType);
  EXPECT_STREQ("s", settings.m_server.proxyHost);
  EXPECT_STREQ("10522", settings.m_server.serverPort);

  Put(HKEY_CURRENT_USER, "ForceNoProxy", DWORD{0});  // its presence counts, not its value
  ClientSettings forced;
  forced.ReadAtStart();
  EXPECT_EQ(0, forced.m_server.useIeProxy);
  EXPECT_EQ(kNoProxy, forced.m_server.proxyType);
  // Once ForceNoProxy is present, the browser's proxy is ignored and the port goes back to 443.
  EXPECT_STREQ("443", forced.m_server.serverPort);
}

TEST_F(SettingsTest, ProxySettingsAreStoredAndForceNoProxyIsCreatedAndDeleted) {
  ClientSettings settings;
  settings.ReadAtStart();
  // The flag is taken from the member when SetProxySettings writes, and clearing it removes the
  // stored value; both changes are logged.
  settings.m_server.forceNoProxy = 1;
  EXPECT_TRUE(settings.SetProxySettings(kHttpProxy, "proxy.example", "3128"));
  EXPECT_EQ("dword:1", UserValue("ProxyType"));
  EXPECT_EQ("sz:proxy.example", UserValue("ProxyIp"));
  EXPECT_EQ("dword:1", UserValue("ForceNoProxy"));
  settings.m_server.forceNoProxy = 0;
  EXPECT_TRUE(settings.SetProxySettings(kNoProxy, "", "0"));
  EXPECT_EQ("missing", UserValue("ForceNoProxy"));
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("ForceNoProxy created"));
  EXPECT_NE(std::string::npos, log.find("ForceNoProxy deleted"));
  // A host longer than the field is refused where it enters.
  EXPECT_FALSE(settings.SetProxySettings(kHttpProxy, std::string(65, 'p'), "80"));
  EXPECT_FALSE(settings.SetServerAddress(0, std::string(65, 's'), "443"));
  // ProxyIp still holds the empty host from the kNoProxy call, which shows the refused calls wrote
  // nothing.
  EXPECT_EQ("sz:", UserValue("ProxyIp"));
}

TEST_F(SettingsTest, AccountDetailsKeepValidValuesAndWriteTheClampedInternationalFlag) {
  ClientSettings settings;
  settings.ReadAtStart();
  // The number keeps only its digits, and an international flag of 1 is stored and also sets the
  // process-wide flag.
  settings.SetAccountDetails("(212) 555-0123", 1, "moderator@example.org");
  EXPECT_STREQ("2125550123", settings.m_szMeetMeDnis);
  EXPECT_STREQ("moderator@example.org", settings.m_szAccountEmail);
  EXPECT_EQ("dword:1", UserValue("EnableINT"));
  EXPECT_TRUE(AllowIntl());
  // Too short a number and an invalid address fall back to the defaults, and a flag of 7 is stored
  // as 0.
  settings.SetAccountDetails("12", 7, "not an address");
  EXPECT_STREQ(QV_DEFAULT_MEETME_NUMBER, settings.m_szMeetMeDnis);
  EXPECT_STREQ(QV_DEFAULT_ACCOUNT_EMAIL, settings.m_szAccountEmail);
  EXPECT_EQ(0, settings.m_bAllowIntl);
  EXPECT_EQ("dword:0", UserValue("EnableINT"));
  EXPECT_FALSE(AllowIntl());
}

// In this table kMailViaAct needs manager 1, act_key true and its program reported running;
// manager 0 gives kMailViaOutlook even for another program name; and a running outlook.exe under
// its own name wins over kMailViaAct.
TEST(MailRoute, ChoiceTable) {
  struct Case {
    const char* name;
    int manager;
    std::set<std::string> running;
    bool act_key;
    int route;
  } cases[] = {
      {"Microsoft Outlook", -1, {}, false, kMailViaOutlook},
      {"Mozilla Thunderbird", 0, {}, false, kMailViaOutlook},
      {"Mozilla Thunderbird", -1, {}, true, kMailViaDefault},
      {"Outlook Express", 1, {"act.exe"}, true, kMailViaAct},
      {"Outlook Express", 1, {"act.exe"}, false, kMailViaDefault},
      {"Outlook Express", 1, {}, true, kMailViaDefault},
      // Outlook named but not running, ACT! preferred and running: ACT!.
      {"Microsoft Outlook", 1, {"act.exe"}, true, kMailViaAct},
      {"Microsoft Outlook", 1, {"act.exe", "outlook.exe"}, true, kMailViaOutlook},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(c.manager));
    // The probe answers from the case alone, both for whether a program runs and whether the key
    // exists, so no real processes or registry are consulted.
    const MailRouteProbe probe{[&c](const char* program) { return c.running.contains(program); },
                               [&c] { return c.act_key; }};
    EXPECT_EQ(c.route, ChooseMailRoute(c.name, c.manager, probe, kMailViaDefault));
  }
}

TEST_F(SettingsTest, TheMailRouteStaysWhenNoMailProgramIsNamed) {
  // With no mail program named, the current route is returned unchanged.
  EXPECT_EQ(kMailViaAct, DetectMailRoute(0, kMailViaAct));
  // The key's default value names the mail program, and that name with manager -1 gives
  // kMailViaOutlook.
  Put(HKEY_LOCAL_MACHINE, "", std::string("Microsoft Outlook"), "SOFTWARE\\Clients\\Mail");
  EXPECT_EQ(kMailViaOutlook, DetectMailRoute(-1, kMailViaDefault));
}

}  // namespace
