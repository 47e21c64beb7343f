// The start-up version probes: the Outlook and ACT! classification, the
// operating-system naming rules through GetVersionEx's test hook, the probes
// against stamped files of a temporary installation, and against the
// stand-in hosts as their --register installs them.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/VersionProbes.h"
#include "kt_host_program.h"
#include "outlook_program.h"
#include "registry_fixture.h"
#include "win32/version.h"

namespace {

using namespace kt::client;

// OutlookVersionText names the release by the leading number (9, 10 or 11; 12 gets no name) and
// uses the build number to pick the suffix.
TEST(OutlookVersionText, NamesTheReleaseAndItsServicePackByBuild) {
  struct Case {
    const char* file_version;
    const char* text;
  };
  // For major 10 the build sets the suffix: up to 3512 none, 3513 to 4218 SP-1, 4219 to 6514 SP-2,
  // and from 6515 SP-3 or later. For 11, 5329 is Beta and 5510 has none. For 9, up to 3820 has
  // none, 3821 to 4526 is SR-1, and 4527 is SP-2.
  const Case cases[] = {
      {"10.0.4024.0", "Microsoft Outlook 2002 (10.0.4024.0) SP-1"},
      {"10.0.6626.0", "Microsoft Outlook 2002 (10.0.6626.0) SP-3 or later"},
      {"10.0.2627.1", "Microsoft Outlook 2002 (10.0.2627.1) "},
      {"10.0.3512.0", "Microsoft Outlook 2002 (10.0.3512.0) "},
      {"10.0.3513.0", "Microsoft Outlook 2002 (10.0.3513.0) SP-1"},
      {"10.0.4218.0", "Microsoft Outlook 2002 (10.0.4218.0) SP-1"},
      {"10.0.4219.0", "Microsoft Outlook 2002 (10.0.4219.0) SP-2"},
      {"10.0.6514.0", "Microsoft Outlook 2002 (10.0.6514.0) SP-2"},
      {"10.0.6515.0", "Microsoft Outlook 2002 (10.0.6515.0) SP-3 or later"},
      {"11.0.5329.0", "Microsoft Outlook 2003 (11.0.5329.0) Beta"},
      {"11.0.5510.0", "Microsoft Outlook 2003 (11.0.5510.0) "},
      // Outlook 2000's build stands at characters 5 to 8.
      {"9.0.3820", "Microsoft Outlook 2000 (9.0.3820) "},
      {"9.0.3821", "Microsoft Outlook 2000 (9.0.3821) SR-1"},
      {"9.0.4526", "Microsoft Outlook 2000 (9.0.4526) SR-1"},
      {"9.0.4527", "Microsoft Outlook 2000 (9.0.4527) SP-2"},
      {"9.0.6627", "Microsoft Outlook 2000 (9.0.6627) SP-3 or later"},
      {"12.0.4518.1014", "Microsoft Outlook (12.0.4518.1014) "},
      // The number stops at the first non-digit; a short text has none.
      {"10.0.35x", "Microsoft Outlook 2002 (10.0.35x) "},
      {"11", "Microsoft Outlook 2003 (11) Beta"},
      {"", "Microsoft Outlook () "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, OutlookVersionText(c.file_version)) << c.file_version;
  // A version that starts with 5 gains "2000" after the name, while 6.0.1 does not.
  EXPECT_EQ("ACT! 2000 5.0.3.1", ActVersionText("5.0.3.1"));
  EXPECT_EQ("ACT! 6.0.1", ActVersionText("6.0.1"));
}

// Adds to the registry fixture a reset of the OS version hook. Looping tests call TearDown,
// RenewRoot and SetUp so that each case starts with an empty registry and log.
class VersionProbesTest : public RegistryFixture {
 protected:
  void TearDown() override {
    // Reset before the fixture's own teardown, so later tests query the real system.
    kt::version::ResetOsVersion();
    RegistryFixture::TearDown();
  }
  // A file carrying only a version note with these strings.
  std::string Stamped(const std::string& name, std::vector<std::pair<std::string, std::string>> strings) {
    // Files live under the fixture's root, so a renewed root drops them, and WriteFileWithVersion
    // must return 0.
    const std::filesystem::path file = root_ / "files" / name;
    std::filesystem::create_directories(file.parent_path());
    kt::version::VersionNote note;
    note.strings = std::move(strings);
    EXPECT_EQ(0, kt::version::WriteFileWithVersion(file, note));
    return file.string();
  }
  std::string Unstamped(const std::string& name) {
    const std::filesystem::path file = root_ / "files" / name;
    std::filesystem::create_directories(file.parent_path());
    // Plain text with no version note, to drive the fallback paths.
    std::ofstream(file) << "no version here";
    return file.string();
  }
  static void PutAppPath(const char* key, const char* name, const std::string& value) {
    // Put takes the root, value name, data and key; this wrapper only fixes the root to
    // HKEY_LOCAL_MACHINE.
    Put(HKEY_LOCAL_MACHINE, name, value, key);
  }

  struct Windows {
    // Pre-filled with "stale" and -1, so a probe that leaves a field untouched shows up in the
    // checks. The 128-byte text is why the cut test expects 127 characters.
    char text[128] = "stale";
    int platform = -1, major = -1, minor = -1;
  };
  static Windows ProbeWindows() {
    Windows w;
    ProbeWindowsVersion(w.text, w.platform, w.major, w.minor);
    return w;
  }
};

// The naming rules of the NT family, Windows 95/98/Me and Win32s, with the
// extended record, the plain one (edition from ProductOptions) and neither.
TEST_F(VersionProbesTest, WindowsTextFollowsTheNamingRules) {
  struct Case {
    const char* label;
    DWORD platform, major, minor, build;
    const char* csd;
    BYTE product_type;
    WORD suites;
    bool extended_fails;
    const char* product_options;  // the registry's ProductType, or null
    const char* text;
  };
  // With extended_fails, the edition comes from ProductType, compared without regard to case:
  // "winnt" names Workstation, SERVERNT names Server, and LANMANNT names nothing. An unnamed
  // version leaves a leading space. The build 0x05010A28 reports 2600, its low 16 bits. A CSD text
  // holding 'A' marks 98 SE and one holding 'C' marks 95 OSR2. The 9x and Win32s texts have no
  // build.
  const Case cases[] = {
      {"XP Professional SP2", 2, 5, 1, 2600, "Service Pack 2", VER_NT_WORKSTATION, 0, false, nullptr,
       "Microsoft Windows XP Professional 5.1 (Build 2600: Service Pack 2)"},
      {"XP Home", 2, 5, 1, 2600, "", VER_NT_WORKSTATION, VER_SUITE_PERSONAL, false, nullptr,
       "Microsoft Windows XP Home Edition 5.1 (Build 2600: )"},
      {"NT 4 Workstation", 2, 4, 0, 1381, "Service Pack 6", VER_NT_WORKSTATION, 0, false, nullptr,
       "Microsoft Windows NT Workstation 4.0 (Build 1381: Service Pack 6)"},
      {"2003 DataCenter", 2, 5, 2, 3790, "", VER_NT_SERVER, VER_SUITE_DATACENTER, false, nullptr,
       "Microsoft Windows 2003 DataCenter Edition 5.2 (Build 3790: )"},
      {"2000 DataCenter", 2, 5, 0, 2195, "", VER_NT_SERVER, VER_SUITE_DATACENTER | VER_SUITE_ENTERPRISE,
       false, nullptr, "Microsoft Windows 2000 DataCenter Server 5.0 (Build 2195: )"},
      {"2000 Advanced Server", 2, 5, 0, 2195, "", VER_NT_SERVER, VER_SUITE_ENTERPRISE, false, nullptr,
       "Microsoft Windows 2000 Advanced Server 5.0 (Build 2195: )"},
      {"2003 Enterprise", 2, 5, 2, 3790, "", VER_NT_SERVER, VER_SUITE_ENTERPRISE, false, nullptr,
       "Microsoft Windows 2003 Enterprise Edition 5.2 (Build 3790: )"},
      {"NT 4 Enterprise", 2, 4, 0, 1381, "", VER_NT_SERVER, VER_SUITE_ENTERPRISE, false, nullptr,
       "Microsoft Windows NT Enterprise Edition 4.0 (Build 1381: )"},
      {"2003 Server", 2, 5, 2, 3790, "", VER_NT_SERVER, 0, false, nullptr,
       "Microsoft Windows 2003 Server 5.2 (Build 3790: )"},
      {"domain controller", 2, 5, 0, 2195, "", VER_NT_DOMAIN_CONTROLLER, 0, false, nullptr,
       "Microsoft Windows 2000 5.0 (Build 2195: )"},
      {"unnamed version", 2, 6, 0, 6000, "", VER_NT_WORKSTATION, 0, false, nullptr,
       " Professional 6.0 (Build 6000: )"},
      {"build's low 16 bits", 2, 5, 1, 0x05010A28, "", VER_NT_WORKSTATION, 0, false, nullptr,
       "Microsoft Windows XP Professional 5.1 (Build 2600: )"},
      {"plain record, WINNT", 2, 4, 0, 1381, "SP6", VER_NT_SERVER, 0, true, "winnt",
       "Microsoft Windows NT Workstation 4.0 (Build 1381: SP6)"},
      {"plain record, SERVERNT", 2, 5, 0, 2195, "", VER_NT_WORKSTATION, 0, true, "SERVERNT",
       "Microsoft Windows 2000 Server 5.0 (Build 2195: )"},
      {"plain record, LANMANNT", 2, 5, 0, 2195, "", VER_NT_WORKSTATION, 0, true, "LANMANNT",
       "Microsoft Windows 2000 5.0 (Build 2195: )"},
      {"plain record, no ProductOptions", 2, 5, 1, 2600, "", VER_NT_WORKSTATION, 0, true, nullptr,
       "Microsoft Windows XP 5.1 (Build 2600: )"},
      {"98 SE", 1, 4, 10, 0, " A ", 0, 0, false, nullptr, "Microsoft Windows 98 SE 4.10"},
      {"98", 1, 4, 10, 0, " ", 0, 0, false, nullptr, "Microsoft Windows 98 4.10"},
      {"95 OSR2", 1, 4, 0, 0, " C", 0, 0, false, nullptr, "Microsoft Windows 95 OSR2 4.0"},
      {"95", 1, 4, 0, 0, "", 0, 0, false, nullptr, "Microsoft Windows 95 4.0"},
      {"Me", 1, 4, 90, 0, "", 0, 0, false, nullptr, "Microsoft Windows Me  4.90"},
      {"unknown 9x", 1, 4, 20, 0, "", 0, 0, false, nullptr, " 4.20"},
      {"Win32s", 0, 1, 30, 0, "", 0, 0, false, nullptr, "Microsoft Win32s 1.30"},
  };
  for (const Case& c : cases) {
    // A fresh root for each case, so a ProductType from an earlier case and its log lines are
    // gone.
    TearDown();
    RenewRoot();
    SetUp();
    kt::version::OsVersion v;
    v.info.dwPlatformId = c.platform;
    v.info.dwMajorVersion = c.major;
    v.info.dwMinorVersion = c.minor;
    v.info.dwBuildNumber = c.build;
    std::strcpy(v.info.szCSDVersion, c.csd);
    v.info.wProductType = c.product_type;
    v.info.wSuiteMask = c.suites;
    v.extended_fails = c.extended_fails;
    kt::version::SetOsVersion(v);
    // Only the plain-record cases name a value; the rest leave ProductOptions absent.
    if (c.product_options) Put(HKEY_LOCAL_MACHINE, "ProductType", c.product_options, kProductOptionsKey);

    const Windows w = ProbeWindows();
    EXPECT_STREQ(c.text, w.text) << c.label;
    EXPECT_EQ(static_cast<int>(c.platform), w.platform) << c.label;
    EXPECT_EQ(static_cast<int>(c.major), w.major) << c.label;
    EXPECT_EQ(static_cast<int>(c.minor), w.minor) << c.label;
    // Each successful probe also logs "Operating system: " followed by its text.
    EXPECT_NE(std::string::npos, Log().find(std::string("Operating system: ") + c.text)) << c.label;
  }
}

TEST_F(VersionProbesTest, WindowsFailuresLeaveTheTextEmpty) {
  kt::version::OsVersion v;
  // Both records fail, so the probe has no data at all.
  v.extended_fails = v.plain_fails = true;
  kt::version::SetOsVersion(v);
  Windows w = ProbeWindows();
  EXPECT_STREQ("", w.text);
  // The numbers are checked only through their sum being 0.
  EXPECT_EQ(0, w.platform + w.major + w.minor);
  EXPECT_EQ(1u, Count(Log(), "Windows version could not be determined"));

  // An unknown platform keeps its numbers but gets no text.
  v = {};
  v.info.dwPlatformId = 3;
  v.info.dwMajorVersion = 7;
  v.info.dwMinorVersion = 1;
  kt::version::SetOsVersion(v);
  w = ProbeWindows();
  EXPECT_STREQ("", w.text);
  EXPECT_EQ(3, w.platform);
  EXPECT_EQ(7, w.major);
  EXPECT_EQ(1, w.minor);
  // The same message a second time, and no "Operating system:" line in either case.
  EXPECT_EQ(2u, Count(Log(), "Windows version could not be determined"));
  EXPECT_EQ(std::string::npos, Log().find("Operating system:"));
}

// A service-pack text of 127 characters makes the whole text longer than the
// field: it is cut to 127 characters and stays terminated.
TEST_F(VersionProbesTest, ALongWindowsTextIsCutToTheField) {
  kt::version::OsVersion v;
  v.info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  v.info.dwMajorVersion = 5;
  v.info.dwMinorVersion = 1;
  v.info.dwBuildNumber = 2600;
  v.info.wProductType = VER_NT_WORKSTATION;
  std::memset(v.info.szCSDVersion, 'x', 127);
  kt::version::SetOsVersion(v);
  const Windows w = ProbeWindows();
  const std::string expected =
      ("Microsoft Windows XP Professional 5.1 (Build 2600: " + std::string(127, 'x') + ")").substr(0, 127);
  EXPECT_EQ(expected, std::string(w.text));
}

// On this machine: the distribution and the kernel, without a Windows edition.
TEST_F(VersionProbesTest, ThisMachineIsNamedByItsKernel) {
  // No hook is set here, so the probe reads the running machine: "Linux " plus the kernel release,
  // the release's leading number as major, NT as the platform, and no edition.
  const Windows w = ProbeWindows();
  utsname uts{};
  ASSERT_EQ(0, uname(&uts));
  const std::string text = w.text;
  EXPECT_NE(std::string::npos, text.find(std::string("Linux ") + uts.release)) << text;
  EXPECT_EQ(std::string::npos, text.find("Professional")) << text;
  EXPECT_EQ(VER_PLATFORM_WIN32_NT, static_cast<DWORD>(w.platform));
  EXPECT_EQ(std::atoi(uts.release), w.major);
  EXPECT_NE(std::string::npos, Log().find("Operating system: " + text));
}

// Outlook found through App Paths: its library's FileVersion names it, then
// the add-in file's ProductVersion replaces the setting in memory (the
// registry keeps its value); a file without a note leaves the setting's value.
TEST_F(VersionProbesTest, OutlookAndTheAddinFromTheirFiles) {
  const std::string outllib = Stamped("outlook/outllib.dll", {{"FileVersion", "10.0.4024.0"}});
  const std::string addin = Stamped("install/tessaroval.dll", {{"ProductVersion", "2.29.0012"}});
  // The Path value is the directory holding the library, ending in '/'; the probe reads the
  // library from there.
  PutAppPath(kOutlookAppPathKey, "Path", outllib.substr(0, outllib.rfind('/') + 1));
  Put(HKEY_LOCAL_MACHINE, "VersionInfoAddin", "2.0");

  char outlook[128] = "stale";
  char addin_version[64] = "stale";
  char setting[64] = "2.0";
  // The Outlook text comes from the library's FileVersion, and both addin_version and setting take
  // the add-in file's ProductVersion.
  ProbeOutlookVersion(outlook, addin_version, setting, addin);
  EXPECT_STREQ("Microsoft Outlook 2002 (10.0.4024.0) SP-1", outlook);
  EXPECT_STREQ("2.29.0012", addin_version);
  EXPECT_STREQ("2.29.0012", setting);
  // Reads the value straight from the settings key to show that the registry still holds 2.0.
  EXPECT_EQ("sz:2.0", [] {
    char data[64] = {};
    DWORD size = sizeof data;
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_READ, &key);
    RegQueryValueEx(key, "VersionInfoAddin", nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(key);
    return std::string("sz:") + data;
  }()) << "the setting changes in memory only";
  EXPECT_NE(std::string::npos, Log().find("Outlook version: Microsoft Outlook 2002 (10.0.4024.0) SP-1"));
  EXPECT_NE(std::string::npos, Log().find("QV Addin version: 2.29.0012"));

  // An add-in file without version information: the setting's value.
  std::strcpy(setting, "2.0");
  ProbeOutlookVersion(outlook, addin_version, setting, Unstamped("install/old.dll"));
  EXPECT_STREQ("2.0", addin_version);
  EXPECT_STREQ("2.0", setting);
  EXPECT_EQ(1u, Count(Log(), "QV Addin version could not be determined from file; using registry value"));
  EXPECT_NE(std::string::npos, Log().find("QV Addin version: 2.0"));
}

// Each way Outlook is not found: the field stays empty and the add-in is not
// probed, so its field stays empty whatever the setting holds.
TEST_F(VersionProbesTest, OutlookNotFoundLeavesBothFieldsEmpty) {
  struct Case {
    const char* label;
    std::function<void()> install;
    const char* logged;
  };
  const Case cases[] = {
      {"no key", [] {}, "Outlook not installed"},
      {"no Path value", [] { PutAppPath(kOutlookAppPathKey, "Other", "/"); },
       "Outlook version could not be determined"},
      {"a Path of another type", [] { Put(HKEY_LOCAL_MACHINE, "Path", DWORD{1}, kOutlookAppPathKey); },
       "Outlook version could not be determined"},
      {"no library", [this] { PutAppPath(kOutlookAppPathKey, "Path", (root_ / "nowhere").string() + "/"); },
       "Outlook version could not be determined"},
      {"a library without a note",
       [this] {
         const std::string file = Unstamped("outlook/outllib.dll");
         PutAppPath(kOutlookAppPathKey, "Path", file.substr(0, file.rfind('/') + 1));
       },
       "Outlook version could not be determined"},
      {"a library without FileVersion",
       [this] {
         const std::string file = Stamped("outlook/outllib.dll", {{"ProductVersion", "10.0"}});
         PutAppPath(kOutlookAppPathKey, "Path", file.substr(0, file.rfind('/') + 1));
       },
       "Outlook version could not be determined"},
  };
  for (const Case& c : cases) {
    TearDown();
    RenewRoot();
    SetUp();
    // The add-in is stamped, so an empty add-in field can only mean that the add-in was never
    // probed.
    const std::string addin_file = Stamped("install/tessaroval.dll", {{"ProductVersion", "2.29.0012"}});
    c.install();
    char outlook[128] = "stale";
    char addin_version[64] = "stale";
    char setting[64] = "2.0";
    ProbeOutlookVersion(outlook, addin_version, setting, addin_file);
    EXPECT_STREQ("", outlook) << c.label;
    EXPECT_STREQ("", addin_version) << c.label;
    EXPECT_STREQ("2.0", setting) << c.label;
    // Exactly one log line for the way Outlook was missed.
    EXPECT_EQ(1u, Count(Log(), c.logged)) << c.label << "\n" << Log();
    // No add-in line at all, neither a version nor a fallback notice.
    EXPECT_EQ(std::string::npos, Log().find("QV Addin")) << c.label;
  }
}

TEST_F(VersionProbesTest, ActFromItsProgramsFileVersion) {
  struct Case {
    const char* label;
    std::function<void()> install;
    const char* field;
    const char* logged;
  };
  const Case cases[] = {
      {"ACT! 2000",
       [this] {
         // Unlike Outlook's Path directory, the key's default value here is the program file
         // itself.
         PutAppPath(kActAppPathKey, "", Stamped("act", {{"FileVersion", "5.0.3.1"}}));
       },
       "ACT! 2000 5.0.3.1", "Act version: ACT! 2000 5.0.3.1"},
      {"a later ACT!",
       [this] {
         PutAppPath(kActAppPathKey, "", Stamped("act", {{"FileVersion", "6.0.1"}}));
       },
       "ACT! 6.0.1", "Act version: ACT! 6.0.1"},
      {"no key", [] {}, "", "Act not installed"},
      {"no default value",
       [this] {
         // Only a named Path value is present, and the probe does not use it.
         PutAppPath(kActAppPathKey, "Path", Stamped("act", {{"FileVersion", "5.0"}}));
       },
       "", "Act version could not be determined"},
      {"a program without a note", [this] { PutAppPath(kActAppPathKey, "", Unstamped("act")); }, "",
       "Act version could not be determined"},
  };
  for (const Case& c : cases) {
    TearDown();
    RenewRoot();
    SetUp();
    c.install();
    char act[128] = "stale";
    ProbeActVersion(act);
    EXPECT_STREQ(c.field, act) << c.label;
    EXPECT_EQ(1u, Count(Log(), c.logged)) << c.label << "\n" << Log();
  }
}

// The client's program file: its ProductVersion replaces VersionInfo in
// memory; without a note the setting's value is reported.
TEST_F(VersionProbesTest, ClientFromItsProgramFileOrTheSetting) {
  char client[64] = "stale";
  char setting[64] = "3.0";
  // The program's ProductVersion fills client and replaces setting in memory.
  ProbeClientVersion(client, setting, Stamped("tessaroval", {{"ProductVersion", "3.0.2"}}));
  EXPECT_STREQ("3.0.2", client);
  EXPECT_STREQ("3.0.2", setting);
  EXPECT_NE(std::string::npos, Log().find("QV version: 3.0.2"));

  // Restored because the probe above overwrote it.
  std::strcpy(setting, "3.0");
  ProbeClientVersion(client, setting, Unstamped("tessaroval-unstamped"));
  EXPECT_STREQ("3.0", client);
  EXPECT_STREQ("3.0", setting);
  EXPECT_EQ(1u, Count(Log(), "QV version could not be determined from file; using registry value"));
  // The trailing newline keeps the match off the earlier "QV version: 3.0.2" line.
  EXPECT_NE(std::string::npos, Log().find("QV version: 3.0\n"));

  // A version longer than the field is cut to it.
  ProbeClientVersion(client, setting, Stamped("long", {{"ProductVersion", std::string(100, '9')}}));
  // 100 digits are cut to 63 in both fields, leaving room for the terminator in 64 bytes.
  EXPECT_EQ(std::string(63, '9'), client);
  EXPECT_EQ(std::string(63, '9'), setting);
}

// The stand-in hosts as their installation leaves them: --register writes
// the App Paths entries the probes follow to the stamped files built with
// them; --unregister takes the entries away again.
TEST_F(VersionProbesTest, TheHostsRegisteredAreFoundAndUnregisteredAreNot) {
  // Registration writes the App Paths entries that the probes follow to the files installed with
  // each host.
  ASSERT_TRUE(OutlookProgram::Register());
  ASSERT_EQ(0, KtHostProgram::Run(KT_ACT_PATH, {"--register"}));
  const std::string addin_file = Stamped("install/tessaroval.dll", {{"ProductVersion", "2.29.0012"}});
  // Zero-filled, so every value checked below comes from the probes.
  char outlook[128] = {};
  char addin[64] = {};
  char setting[64] = {};
  char act[128] = {};
  ProbeOutlookVersion(outlook, addin, setting, addin_file);
  ProbeActVersion(act);
  EXPECT_STREQ("Microsoft Outlook 2003 (11.0.5510.0) ", outlook);
  EXPECT_STREQ("2.29.0012", addin);
  EXPECT_STREQ("ACT! 2000 5.0.3.1", act);

  // Unregistering removes the entries again, so the same probes now find nothing.
  ASSERT_EQ(0, KtHostProgram::Run(OutlookProgram::Path(), {"--unregister"}));
  ASSERT_EQ(0, KtHostProgram::Run(KT_ACT_PATH, {"--unregister"}));
  ProbeOutlookVersion(outlook, addin, setting, addin_file);
  ProbeActVersion(act);
  EXPECT_STREQ("", outlook);
  EXPECT_STREQ("", addin);
  EXPECT_STREQ("", act);
  // A count of one, because the probes before unregistering found both programs and logged no such
  // line.
  EXPECT_EQ(1u, Count(Log(), "Outlook not installed"));
  EXPECT_EQ(1u, Count(Log(), "Act not installed"));
}

}  // namespace
