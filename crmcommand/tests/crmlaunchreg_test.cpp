// crmlaunchreg against the ACT! host program: the switches, the settings it
// builds the command from, the calls it makes (read back from the host's
// dump), its messages, and the command run on the host starting the client.
// The application runs in this process under the window harness, which
// records its message boxes; one run is of the program itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "act/automation.h"
#include "act_host/store.h"
#include "act_host_fixture.h"
#include "act_program.h"
#include "afx/afxdisp.h"
#include "com/failure.h"
#include "crmcommand/CrmLaunchRegApp.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "qvshared/QvSettings.h"
#include "ui/harness.h"
#include "win32/message_box.h"

namespace {

constexpr char kCaption[] = "crmlaunchreg";
constexpr char kInstalled[] = "Auxiliary command installed";
constexpr char kUninstalled[] = "Auxiliary command uninstalled";
constexpr char kInvalid[] = "Invalid parameter";
constexpr char kUsage[] = "Usage: crmlaunchreg.exe /s /u \ns = silent \nu = uninstall";
constexpr char kNoAct[] = "Unable to load ActCmd.dll. May be missing or not registered";
constexpr char kNotInstalled[] =
    "Unable to read the client's installation settings (InstallPath, AppExecName). "
    "The auxiliary command was not changed.";

using Lines = std::vector<std::string>;

// The calls crmlaunchreg makes for a command named "qv.exe", as the host notes them.
const Lines kTest{"auxcall 3 \"qv.exe\""};
const Lines kRemove{"auxcall 8 1 \"qv.exe\"", "auxcall 8 2 \"qv.exe\"", "auxcall 8 3 \"qv.exe\"",
                    "auxcall 8 4 \"qv.exe\"", "auxcall 2 \"qv.exe\""};
const Lines kAdd{"auxcall 1 \"qv.exe\"",   "auxcall 3 \"qv.exe\"",   "auxcall 7 1 \"qv.exe\"",
                 "auxcall 7 2 \"qv.exe\"", "auxcall 7 3 \"qv.exe\"", "auxcall 7 4 \"qv.exe\""};

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The lines of `text` that begin with `prefix`.
Lines LinesOf(const std::string& text, const std::string& prefix) {
  Lines out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) out.push_back(line);
  }
  return out;
}

// The stored command's dump for InstallPath "C:\Q" (as `folder`) and AppName "Qv".
std::string StoredCommand(const std::string& folder) {
  return "auxcommand \"qv.exe\"\n"
         "  line=\"C:\\\\Q\\\\qv.exe 99\"\n"
         "  folder=\"" +
         folder +
         "\"\n"
         "  menu=\"Dial Selected Contacts\"\n"
         "  title=\"Qv Desktop\"\n"
         "  program=\"C:\\\\Q\\\\qv.exe\"\n"
         "  program2=\"C:\\\\Q\\\\qv.exe\"\n"
         "  flags=0\n";
}

class CrmLaunchRegTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ASSERT_EQ(0, Register());
    SetSetting(qv_settings::InstallPath.name, "C:\\Q");
    SetSetting(qv_settings::AppName.name, "Qv");
    SetSetting(qv_settings::AppExecName.name, "qv.exe");
  }
  void TearDown() override { kt::com::ClearFailures(); }

  static int Register() {
    ActProgram act;
    act.Start({"--register"});
    return act.Stop();
  }
  static void SetSetting(const char* name, const std::string& value) {
    ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, name, value));
  }
  static void RemoveSetting(const char* name) {
    kt::registry::AllowMachineWrites(true);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValue(key, name);
      RegCloseKey(key);
    }
    kt::registry::AllowMachineWrites(false);
  }

  // A store of its own for each host started, holding the command when `held`.
  std::string NewStore(bool held) {
    const std::string path = (root_ / ("act" + std::to_string(++stores_) + ".sqlite")).string();
    std::string error;
    auto store = kt::act_host::Store::Open(path, &error);
    EXPECT_TRUE(store) << error;
    if (store && held) {
      EXPECT_EQ(
          kt::act_host::Store::AddResult::kAdded,
          store->AddCommand({"qv.exe", "old line", "old folder", "Dial Selected Contacts", "old", "p", "p"}));
    }
    return path;
  }

  // Runs the application with `args` (argv[0] a path, as a shell gives it);
  // the texts of the boxes it showed, each checked for its caption and kind.
  Lines Run(const Lines& args, const Lines& expected_boxes, const std::function<void()>& before = {}) {
    kt::ui::Harness ui([](const std::string& m) { ADD_FAILURE() << m; });
    for (const std::string& text : expected_boxes) ui.script().ExpectBox(kCaption, text, IDOK);
    std::vector<const char*> argv{"/opt/tools/crmlaunchreg"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    CCrmLaunchRegApp app;
    app.SetCommandLine(static_cast<int>(argv.size()), argv.data());
    if (before) before();
    EXPECT_FALSE(app.InitInstance());
    AfxOleTerm();
    Lines texts;
    for (const auto& box : ui.script().Boxes()) {
      texts.push_back(box.text);
      EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), box.type) << box.text;
    }
    return texts;
  }

  int stores_ = 0;
};

// The installer's switches, each on a host of its own that holds the command
// or not: the boxes shown, the calls made and what is stored afterwards.
TEST_F(CrmLaunchRegTest, SwitchesDecideTheCallsAndTheMessages) {
  const struct {
    Lines args;
    bool held;
    Lines boxes;
    Lines calls;
    bool stored;  // the new command, afterwards
  } cases[] = {
      {{}, false, {kInstalled}, Join({kTest, kAdd}), true},
      {{}, true, {kInstalled}, Join({kTest, kRemove, kAdd}), true},  // installing again leaves one
      {{"/s"}, false, {}, Join({kTest, kAdd}), true},
      {{"/u"}, true, {kUninstalled}, Join({kTest, kRemove}), false},
      {{"/u"}, false, {kUninstalled}, kTest, false},  // nothing to remove: no 8 or 2
      {{"/u", "/s"}, true, {}, Join({kTest, kRemove}), false},
      {{"/S", "/U"}, true, {}, Join({kTest, kRemove}), false},
      {{"/s/u"}, true, {}, Join({kTest, kRemove}), false},
      {{"s", "u"}, true, {}, Join({kTest, kRemove}), false},
      {{"/s", "/u", "/x"}, true, {}, Join({kTest, kRemove}), false},  // a third token is ignored
      {{"/?"}, true, {kUsage}, {}, false},
      {{"/x"}, false, {kInvalid, kUsage}, {}, false},
      {{"/s", "/x"}, false, {kInvalid, kUsage}, {}, false},
      {{"/x", "/y"}, false, {kInvalid, kInvalid, kUsage}, {}, false},
      {{"/u", "/?"}, true, {kInvalid, kUsage}, {}, false},  // "?" counts first only
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& arg : c.args) label += arg + " ";
    SCOPED_TRACE("args: " + label + (c.held ? "(held)" : ""));
    ActProgram act;
    ASSERT_TRUE(act.Start({"--store", NewStore(c.held)}));
    EXPECT_EQ(c.boxes, Run(c.args, c.boxes));
    const std::string dump = act.Dump();
    EXPECT_EQ(c.calls, LinesOf(dump, "auxcall")) << dump;
    const bool old_left = c.held && c.calls.empty();  // not touched
    EXPECT_EQ(c.stored || old_left, dump.find("auxcommand \"qv.exe\"") != std::string::npos) << dump;
    if (c.stored) {
      EXPECT_NE(std::string::npos, dump.find(StoredCommand("C:\\\\Q"))) << dump;
    }
  }
}

// The settings the command is built from: the program path has one
// backslash whether InstallPath ends in one or not; "0" anywhere ends the run
// without a word; missing values are refused before anything changes.
TEST_F(CrmLaunchRegTest, SettingsBuildTheCommandOrEndTheRun) {
  const struct {
    const char* name;
    const char* value;  // nullptr: the value is missing
    Lines args;
    Lines boxes;
    Lines calls;
    std::string folder;  // of the stored command; "" for none
  } cases[] = {
      {qv_settings::InstallPath.name, "C:\\Q\\", {}, {kInstalled}, Join({kTest, kAdd}), "C:\\\\Q\\\\"},
      {qv_settings::InstallPath.name, "C:\\Q", {"/s"}, {}, Join({kTest, kAdd}), "C:\\\\Q"},
      {qv_settings::AppExecName.name, "0", {}, {}, {}, ""},
      {qv_settings::InstallPath.name, "0", {"/u"}, {}, {}, ""},
      {qv_settings::AppName.name, "0", {}, {}, {}, ""},
      {qv_settings::AppExecName.name, nullptr, {}, {kNotInstalled}, {}, ""},
      {qv_settings::AppExecName.name, nullptr, {"/u", "/s"}, {}, {}, ""},
      {qv_settings::InstallPath.name, nullptr, {}, {kNotInstalled}, {}, ""},
      {qv_settings::InstallPath.name, nullptr, {"/u"}, {kUninstalled}, kTest, ""},  // the name is enough
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + (c.value ? c.value : "(missing)"));
    SetUp();
    if (c.value) {
      SetSetting(c.name, c.value);
    } else {
      RemoveSetting(c.name);
    }
    ActProgram act;
    ASSERT_TRUE(act.Start({"--store", NewStore(false)}));
    EXPECT_EQ(c.boxes, Run(c.args, c.boxes));
    const std::string dump = act.Dump();
    EXPECT_EQ(c.calls, LinesOf(dump, "auxcall")) << dump;
    if (c.folder.empty()) {
      EXPECT_EQ(std::string::npos, dump.find("auxcommand")) << dump;
    } else {
      EXPECT_NE(std::string::npos, dump.find(StoredCommand(c.folder))) << dump;
    }
  }
}

// A setting is read only as a REG_SZ whose text and NUL fit its size
// (InstallPath 512 bytes, AppExecName 64): any other type, or a text that
// fills the size without its NUL, counts as missing.
TEST_F(CrmLaunchRegTest, SettingsOfAnotherTypeOrWithoutRoomForTheirNulAreRefused) {
  const std::string longest_name = std::string(59, 'q') + ".exe";   // 63 bytes and the NUL
  const std::string full_name = longest_name + "x";                 // 64 bytes without a NUL
  const std::string longest_path = "C:\\" + std::string(508, 'p');  // 511 bytes and the NUL
  const std::string full_path = longest_path + "p";                 // 512 bytes without a NUL
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;  // stored as they are
    Lines boxes;
  } cases[] = {
      {qv_settings::AppExecName.name, REG_BINARY, std::string("qv.exe", 7), {kNotInstalled}},
      {qv_settings::InstallPath.name, REG_BINARY, std::string("C:\\Q", 5), {kNotInstalled}},
      {qv_settings::AppExecName.name, REG_DWORD, std::string("qv\0\0", 4), {kNotInstalled}},
      {qv_settings::AppExecName.name, REG_SZ, full_name, {kNotInstalled}},
      {qv_settings::InstallPath.name, REG_SZ, full_path, {kNotInstalled}},
      {qv_settings::AppExecName.name, REG_SZ, longest_name + '\0', {kInstalled}},
      {qv_settings::InstallPath.name, REG_SZ, longest_path + '\0', {kInstalled}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.type) + ", " +
                 std::to_string(c.bytes.size()) + " bytes");
    SetUp();
    ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryValue(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, c.name, c.type,
                                                       c.bytes.data(), static_cast<DWORD>(c.bytes.size())));
    ActProgram act;
    ASSERT_TRUE(act.Start({"--store", NewStore(false)}));
    EXPECT_EQ(c.boxes, Run({}, c.boxes));
    const std::string dump = act.Dump();
    if (c.boxes == Lines{kNotInstalled}) {
      EXPECT_EQ(Lines{}, LinesOf(dump, "auxcall")) << dump;
    } else {
      const Lines calls = LinesOf(dump, "auxcall");
      const std::string name =
          std::string_view(c.name) == qv_settings::AppExecName.name ? longest_name : "qv.exe";
      ASSERT_FALSE(calls.empty()) << dump;
      EXPECT_EQ("auxcall 3 \"" + name + "\"", calls.front()) << dump;
    }
  }
}

// No host serving the class, no registration, or no OLE: the run ends with
// its message (none when silent) and touches nothing.
TEST_F(CrmLaunchRegTest, MissingHostOrOleEndsWithItsMessage) {
  EXPECT_EQ(Lines{kNoAct}, Run({}, {kNoAct}));  // registered, not running
  EXPECT_EQ(Lines{}, Run({"/s"}, {}));
  {
    ActProgram act;
    act.Start({"--unregister"});
    act.Stop();
  }
  EXPECT_EQ(Lines{kNoAct}, Run({"/u"}, {kNoAct}));

  const auto fail_ole = [] { kt::com::FailNext(kt::com::Call::Initialize, E_OUTOFMEMORY); };
  EXPECT_EQ(Lines{"Unable to initialize OLE object."},
            Run({}, {"Unable to initialize OLE object."}, fail_ole));
  EXPECT_EQ(Lines{}, Run({"/s"}, {}, fail_ole));
}

// A call that ACT! answers with an error ends the run at that call with a
// message that names the step (none when silent). The host's objects live
// in this process here, so that the failure can be injected into them.
TEST_F(CrmLaunchRegTest, FailedCallEndsTheRunAtThatCall) {
  ActHostObjects objects(NewStore(true));
  const struct {
    DISPID member;
    Lines args;
    Lines boxes;
    Lines calls;
  } cases[] = {
      {kt::act::dispid::kAuxExists,
       {},
       {"Looking up the auxiliary command in ACT! failed (error 0x80004005)."},
       {}},
      {kt::act::dispid::kAuxRemove,
       {"/u"},
       {"Removing the auxiliary command from ACT! failed (error 0x80004005)."},
       Join({kTest, {kRemove.begin(), kRemove.end() - 1}})},
      {kt::act::dispid::kAuxAdd, {"/s"}, {}, Join({kTest, kRemove})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("member " + std::to_string(c.member));
    objects.host().aux_calls.clear();
    const auto fail = [&] {
      kt::com::FailNext(kt::com::Failure(kt::com::Call::Method, E_FAIL).Dispid(c.member));
    };
    EXPECT_EQ(c.boxes, Run(c.args, c.boxes, fail));
    EXPECT_EQ(c.calls, LinesOf(objects.Dump(), "auxcall"));
  }
}

// Installed by the program itself against the host, the command runs the
// client in its folder with the request "99".
TEST_F(CrmLaunchRegTest, HostRunsTheInstalledCommandWhichStartsTheClientWith99) {
  const std::filesystem::path install = root_ / "install dir";
  std::filesystem::create_directories(install);
  const std::filesystem::path client = install / "qv.exe";
  // A stand-in client: writes its folder and arguments, one a line, next to itself.
  std::ofstream(client)
      << "#!/bin/sh\n"
         "{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
  std::filesystem::permissions(client, std::filesystem::perms::owner_all);
  SetSetting(qv_settings::InstallPath.name, install.string());

  ActProgram act;
  ASSERT_TRUE(act.Start({"--store", NewStore(false)}));
  KtHostProgram program(KT_CRMLAUNCHREG_PATH);
  program.SetEnvironment("TESSAROVAL_HEADLESS", "1");
  ASSERT_TRUE(program.Spawn({"/s"}));
  EXPECT_EQ(0, program.Wait());
  EXPECT_EQ(Join({kTest, kAdd}), LinesOf(act.Dump(), "auxcall"));

  EXPECT_EQ("ok", act.Command("run-command qv.exe"));
  const std::filesystem::path args = install / "qv.exe.args";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);  // a hang guard only
  while (!std::filesystem::exists(args) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(args);
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(install.string() + "\n99\n", seen.str());
}

}  // namespace
