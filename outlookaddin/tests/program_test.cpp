// The add-in as Outlook loads it: the real library installed as
// "tessaroval.dll" and registered under the test's root, the Outlook host
// program started as its peer and driven by its script, a client stand-in
// (or a recording program in its place) in other processes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "com/classes.h"
#include "installed_addin.h"
#include "kt_host_program.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "outlook_program.h"
#include "qvshared/QvContracts.h"
#include "qvshared/QvSettings.h"
#include "started_program.h"
#include "win32/filemapping.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;

// The three button bitmaps are copied into the install folder beside the library. A recording
// program is placed where the client is started from, so a launch leaves a start record instead of
// running the client.
class AddinProgramTest : public addin_test::InstalledAddinTest {
 protected:
  void SetUp() override {
    InstalledAddinTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* face : {"options.bmp", "phone.bmp", "addparty.bmp"})
      fs::copy_file(fs::path(KT_FACES_DIR) / face, install_ / face);
    addin_test::PlaceRecorder(install_ / "client");
  }

  // The requests the client stand-in recorded, once there are `count`.
  std::vector<std::string> Requests(std::size_t count) {
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      lines.clear();
      std::ifstream in(root_ / "requests.txt");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return lines;
  }
  // Starts the client stand-in and waits until it has published its window.
  void StartClient() {
    client_.SetEnvironment("KT_CLIENT_PROBE_OUT", (root_ / "requests.txt").string());
    ASSERT_TRUE(client_.Spawn({}));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
      if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME)) {
        CloseHandle(mapping);
        break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the client stand-in did not start";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  KtHostProgram client_{KT_CLIENT_PROBE_PATH};
};

// Windows are numbered in the order they open, as the trailing comments show. Each must carry
// exactly one bar. Two explorers mean two ExplWrap initialisations and, after closing them in
// mixed order, two terminations and two bar deletions.
TEST_F(AddinProgramTest, WindowsOpenedAndClosedInAnyOrderEachHaveOneBarAndTheirWrappersEnd) {
  ASSERT_TRUE(outlook_.Start());
  EXPECT_NE(std::string::npos, outlook_.Dump().find("addin Tessaroval.Application connected"));
  const std::string contact = Command("add-contact FullName=\"Jo Smith\" BusinessTelephoneNumber=555");
  const std::string mail = Command("add-mail Subject=Hi");
  Command("explorer new");          // 2
  Command("open " + contact);       // 3
  Command("open " + mail);          // 4
  Command("new-mail Subject=New");  // 5
  for (int n : {1, 2, 3, 4, 5}) EXPECT_EQ(1, Bars(n)) << n;
  EXPECT_EQ(2, Logged("**ExplWrap Class_Initialize()**"));
  Command("explorer close 1");
  Command("close-inspector 4");
  Command("explorer activate 2");
  Command("select " + contact);
  Command("close-inspector 3");
  EXPECT_EQ(1, Bars(2));
  EXPECT_EQ(1, Bars(5));
  Command("close-inspector 5");
  Command("explorer close 2");
  EXPECT_EQ(2, Logged("**ExplWrap Class_Terminate()**"));
  EXPECT_EQ(2, Logged("Called qvToolbar.Delete"));
  EXPECT_EQ(2, Logged("Toolbar exists"));  // each new explorer's own Activate
  // After the host stops, the settings must hold row 3 for the bar's place, written because the
  // last window closed was an explorer.
  EXPECT_EQ(0, outlook_.Stop());
  // The last window closed was an explorer: the bar's place went to the settings.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, QV_SETTINGS_KEY, 0, KEY_READ, &key));
  DWORD row = 0;
  DWORD size = sizeof row;
  EXPECT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(key, "TBRowIdx", nullptr, nullptr, reinterpret_cast<BYTE*>(&row), &size));
  EXPECT_EQ(3u, row);
  RegCloseKey(key);
}

// Both launch controls of the main window send command 40, and the item window's Launch sends 30.
// No "box " in the dump means no message box appeared.
TEST_F(AddinProgramTest, TheLaunchButtonsReachARunningClient) {
  StartClient();
  ASSERT_TRUE(outlook_.Start());
  const std::string contact = Command("add-contact FullName=\"Jo Smith\"");
  Command("click 1 Tessaroval 1");    // the phone icon of the main window's bar
  Command("click 1 Tessaroval 2.4");  // "Launch Tessaroval" in its popup
  Command("open " + contact);         // 2
  Command("click 2 Tessaroval 2.4");
  const std::vector<std::string> requests = Requests(3);
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ("cmd=40 phone= eid= sid= type=0 source=1 src= size=804", requests[0]);
  EXPECT_EQ("cmd=40 phone= eid= sid= type=0 source=1 src= size=804", requests[1]);
  EXPECT_EQ("cmd=30 phone= eid= sid= type=0 source=1 src= size=804", requests[2]);
  EXPECT_EQ(std::string::npos, outlook_.Dump().find("box "));
  EXPECT_EQ(0, outlook_.Stop());
}

// With no client running, Launch starts the program in the client's place with an empty argument
// list.
TEST_F(AddinProgramTest, WithoutAClientTheClientIsStarted) {
  ASSERT_TRUE(outlook_.Start());
  Command("click 1 Tessaroval 2.4");
  std::optional<addin_test::StartRecord> started = addin_test::WaitForStart(install_ / "client");
  ASSERT_TRUE(started);
  EXPECT_EQ("", started->arguments);
  EXPECT_EQ(0, outlook_.Stop());
}

TEST_F(AddinProgramTest, TheOptionsReachTheSettingsTheClientReads) {
  kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "ShowZL", 1);
  ASSERT_TRUE(outlook_.Start());
  // Journal logging off, plug-in number lookup on.
  Command("dialog \"Tessaroval Options\" check 1010 0");
  Command("dialog \"Tessaroval Options\" check 1013 1");
  Command("dialog \"Tessaroval Options\" click 1");
  Command("click 1 Tessaroval 2.6");
  EXPECT_EQ(0, outlook_.Stop());
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, QV_SETTINGS_KEY, 0, KEY_READ, &key));
  for (auto [name, expected] : {std::pair{"EnableJLog", 0u}, std::pair{"EnableDLZL", 1u}}) {
    DWORD value = 99;
    DWORD size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(expected, value) << name;
  }
  RegCloseKey(key);
}

// Started for automation, the host opens no explorer. The add-in still connects, logs zero
// explorers and creates no explorer wrapper.
TEST_F(AddinProgramTest, StartedByAutomationWithoutAWindow) {
  ASSERT_TRUE(outlook_.Start({"--automation"}));
  const std::string dump = outlook_.Dump();
  EXPECT_NE(std::string::npos, dump.find("addin Tessaroval.Application connected"));
  EXPECT_EQ(std::string::npos, dump.find("explorer "));
  EXPECT_LE(1, Logged("olApp.Explorers.Count=0"));
  EXPECT_EQ(0, Logged("**ExplWrap Class_Initialize()**"));
  EXPECT_EQ(0, outlook_.Stop());
}

}  // namespace
