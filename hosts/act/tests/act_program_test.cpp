// The act program: its script over a pipe, its database across runs, its
// registration, its end on a signal, and its objects reached from this
// process as a client reaches them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "act/automation.h"
#include "act_program.h"
#include "kt_test_root.h"
#include "win32/com.h"
#include "win32/registry.h"
#include "win32/version.h"

namespace {

namespace dispid = kt::act::dispid;
using kt::act::Variant;

// Each test runs the real act program against act.sqlite in its own root.
class ActProgramTest : public KtTestRoot {
 protected:
  std::string store() const { return (root_ / "act.sqlite").string(); }
  // Returns Stop's result, which the tests expect to be 0 for a clean end.
  static int RunOnce(const std::vector<std::string>& args) {
    ActProgram act;
    act.Start(args);  // registration prints nothing and ends at once
    return act.Stop();
  }
  // Opens the key only to learn whether it exists.
  static bool ClassKeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(ActProgramTest, ScriptDumpAndTheDatabaseAcrossRuns) {
  std::string ann;
  {
    ActProgram act;
    ASSERT_TRUE(act.Start({"--store", store()}));
    ann = act.Command("contact 26=\"Ann Lee\" 25=Acme 35=2125550100");
    ASSERT_EQ(12u, ann.size()) << ann;
    // "database Sales" renames the loaded database, and the second run's dump shows that name.
    EXPECT_EQ("ok", act.Command("database Sales"));
    EXPECT_EQ("error: unknown command frobnicate", act.Command("frobnicate"));
    EXPECT_EQ(0, act.Stop());  // SIGTERM ends it cleanly
  }
  ActProgram act;
  ASSERT_TRUE(act.Start({"--store", store()}));
  // Fields come out in ascending number, 25, 26, 35, although the contact was written with 26
  // first.
  EXPECT_EQ("database \"Sales\" loaded\ncontact " + ann +
                "\n  25=\"Acme\"\n  26=\"Ann Lee\"\n  35=\"2125550100\"\n",
            act.Dump());
  // The program is told to quit before Stop is called.
  act.Command("quit");
  EXPECT_EQ(0, act.Stop());
}

TEST_F(ActProgramTest, ScriptFileThenWaitServesUntilASignal) {
  const std::string script = (root_ / "setup.txt").string();
  // After "wait" the file's later lines are not run, even when the program ends on a signal. The
  // second run's dump confirms there is no "Never".
  std::ofstream(script) << "contact 26=Ann\nwait\ncontact 26=Never\n";
  ActProgram act;
  ASSERT_TRUE(act.Start({"--store", store(), "--script", script}));
  // The file's command answers on the same pipe as a typed command would.
  EXPECT_EQ(12u, act.Answer().size());  // the file's first answer
  EXPECT_EQ(0, act.Stop());
  ActProgram again;
  ASSERT_TRUE(again.Start({"--store", store()}));
  EXPECT_EQ(std::string::npos, again.Dump().find("Never"));
  again.Stop();
}

// The classes, and the App Paths entry that names the program, whose
// version note names ACT! 2000.
TEST_F(ActProgramTest, RegisterAndUnregisterTheClassesAndTheProgramsPath) {
  // Reads the default value of the act.exe App Paths key. It returns "none" without the key and
  // "no value" when the value cannot be read.
  const auto app_path = []() -> std::string {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\act.exe",
                     0, KEY_READ, &key) != ERROR_SUCCESS) {
      return "none";
    }
    char path[1024] = {};
    DWORD size = sizeof path;
    const LONG read = RegQueryValueEx(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(path) : "no value";
  };
  EXPECT_EQ(0, RunOnce({"--register"}));
  EXPECT_TRUE(ClassKeyExists("ACTOLE.APPOBJECT\\CLSID"));
  EXPECT_TRUE(ClassKeyExists("ACTOLE.DATABASE\\CLSID"));
  EXPECT_TRUE(ClassKeyExists("ACTOLE.AUXCMDS\\CLSID"));
  // The registered path is the canonical form of KT_ACT_PATH.
  EXPECT_EQ(std::filesystem::canonical(KT_ACT_PATH).string(), app_path());
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(KT_ACT_PATH, &handle);
  ASSERT_NE(0u, size);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfo(KT_ACT_PATH, handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // Only the first character of the FileVersion string is checked.
  ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
  EXPECT_EQ('5', *static_cast<const char*>(value));

  // Unregistering removes the whole ProgId keys, not just their CLSID subkeys, and the App Paths
  // entry too.
  EXPECT_EQ(0, RunOnce({"--unregister"}));
  EXPECT_FALSE(ClassKeyExists("ACTOLE.APPOBJECT"));
  EXPECT_FALSE(ClassKeyExists("ACTOLE.DATABASE"));
  EXPECT_FALSE(ClassKeyExists("ACTOLE.AUXCMDS"));
  EXPECT_EQ("none", app_path());
}

TEST_F(ActProgramTest, ClientReachesTheProgramsObjects) {
  ASSERT_EQ(0, RunOnce({"--register"}));
  ActProgram act;
  ASSERT_TRUE(act.Start({"--store", store()}));
  act.Command("contact 26=Ann 25=Acme");
  // COM is started only once the program is registered and running.
  CoInitialize(nullptr);
  {
    kt::act::Object app;
    ASSERT_EQ(S_OK, kt::act::CreateObject(kt::act::kAppObjectProgId, &app));
    EXPECT_TRUE(app.Bool(dispid::kDatabaseLoaded));
    kt::act::Object view = app.Child(dispid::kViews).Child(dispid::kCurrentView);
    EXPECT_EQ("Acme", view.Text(dispid::kFieldOfCurrent, {Variant(25)}));
    // Gone host: calls fail, and none hangs.
    act.Kill();
    EXPECT_EQ("", view.Text(dispid::kFieldOfCurrent, {Variant(26)}));
    EXPECT_TRUE(FAILED(view.Failure()));
  }
  CoUninitialize();
}

// An auxiliary command added by another program is kept in the database; the
// calls made on the way are not.
TEST_F(ActProgramTest, AuxiliaryCommandOutlivesARestart) {
  ASSERT_EQ(0, RunOnce({"--register"}));
  // A folder that does not exist is accepted and kept as given.
  const std::string folder = (root_ / "no such folder").string();
  {
    ActProgram act;
    ASSERT_TRUE(act.Start({"--store", store()}));
    CoInitialize(nullptr);
    {
      // The inner scope releases aux before CoUninitialize, and COM is stopped before the program.
      kt::act::Object aux;
      ASSERT_EQ(S_OK, kt::act::CreateObject(kt::act::kAuxCommandsProgId, &aux));
      EXPECT_EQ(
          1, aux.Long(dispid::kAuxAdd, {Variant("prog"), Variant("C:\\X\\prog 99"), Variant(folder),
                                        Variant("Dial Selected Contacts"), Variant("T \"Desktop\""),
                                        Variant("C:\\X\\prog"), Variant("C:\\X\\prog"), Variant(short{0})}));
    }
    CoUninitialize();
    EXPECT_EQ(0, act.Stop());
  }
  ActProgram act;
  ASSERT_TRUE(act.Start({"--store", store()}));
  // The dump escapes back slashes and double quotes inside quoted values. The first run's auxcall
  // lines are not kept.
  EXPECT_EQ(
      "database \"Contacts\" loaded\n"
      "auxcommand \"prog\"\n"
      "  line=\"C:\\\\X\\\\prog 99\"\n"
      "  folder=\"" +
          folder +
          "\"\n"
          "  menu=\"Dial Selected Contacts\"\n"
          "  title=\"T \\\"Desktop\\\"\"\n"
          "  program=\"C:\\\\X\\\\prog\"\n"
          "  program2=\"C:\\\\X\\\\prog\"\n"
          "  flags=0\n",
      act.Dump());
  // The stored program path is reported with forward slashes.
  EXPECT_EQ("error: no such program: C:/X/prog", act.Command("run-command prog"));
  act.Command("quit");
  EXPECT_EQ(0, act.Stop());
}

}  // namespace
