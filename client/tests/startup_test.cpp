// Start-up: the silent end when the client is not installed, the primary
// copy's run of the main window, the take-over when no primary is found, a
// second copy forwarding to a running copy across real processes, and a
// take-over given up when the replaced copy stays.
#include "client/TessarovalApp.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "qvshared/QvContracts.h"
#include "skin/skin_control.h"
#include "ui/cross_process.h"
#include "ui_harness_root.h"
#include "win32/fake_clock.h"
#include "win32/filemapping.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

using kt::client::PendingRequest;

void SetMachineValue(const char* name, const std::string& value) {
  kt::registry::AllowMachineWrites(true);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr));
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  kt::registry::AllowMachineWrites(false);
}

std::string ReadLog() {
  std::ifstream in(kt::client::DataFolder() / "KQV.LOG");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A main window that records how start-up ran it.
class FakeMainWindow : public kt::client::MainWindowHost {
 public:
  struct Seen {
    int runs = 0;
    PendingRequest request;
    bool locked = false;
    bool is_main_window = false;
  };
  FakeMainWindow(const PendingRequest& request, Seen& seen) : seen_(seen) { seen_.request = request; }
  CWnd* Window() override { return &window_; }
  CInstanceChecker& InstanceChecker() override { return checker_; }
  INT_PTR DoModal() override {
    ++seen_.runs;
    seen_.locked = checker_.HoldsLock();
    seen_.is_main_window = AfxGetMainWnd() == &window_;
    return IDOK;
  }

 private:
  Seen& seen_;
  CWnd window_;
  CInstanceChecker checker_{kt::client::kInstanceMutexName};
};

class StartupTest : public UiHarnessRoot {
 protected:
  void SetUp() override {
    UiHarnessRoot::SetUp();
    kt::skin::ClearSkinCalls();
    install_ = (root_ / "install").string();
  }
  void TearDown() override {
    kt::client::ReleaseInstanceMapping();
    UiHarnessRoot::TearDown();
  }
  void Install(const std::string& program = "tessaroval") {
    SetMachineValue("InstallPath", install_);
    SetMachineValue("AppExecName", program);
  }
  // Runs start-up with `line`, `running` as the process count's answer.
  BOOL Run(const char* line, int running) {
    CTessarovalApp app;
    std::string text = line;
    app.m_lpCmdLine = text.data();
    app.SetProcessCounter([running](const char*, int) { return running; });
    app.SetMainWindowFactory(
        [this](const PendingRequest& request) { return std::make_unique<FakeMainWindow>(request, seen_); });
    const BOOL result = app.InitInstance();
    app.ExitInstance();
    return result;
  }

  kt::com::ClassRegistration skin_ = kt::skin::RegisterSkinControl();
  std::string install_;
  FakeMainWindow::Seen seen_;
};

TEST_F(StartupTest, NotInstalledEndsWithoutAWord) {
  EXPECT_FALSE(Run("99", 0));  // nothing in the registry
  SetMachineValue("InstallPath", install_);
  EXPECT_FALSE(Run("99", 0));  // no program name
  SetMachineValue("AppExecName", "tessaroval");
  SetMachineValue("InstallPath", std::string(512, 'p'));
  EXPECT_FALSE(Run("99", 0));  // a path beyond its 511 characters
  // 512 characters stored without their NUL fill the whole buffer: too long as well.
  const std::string unterminated(512, 'q');
  kt::registry::AllowMachineWrites(true);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key));
  RegSetValueEx(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated.data()),
                static_cast<DWORD>(unterminated.size()));
  RegCloseKey(key);
  kt::registry::AllowMachineWrites(false);
  EXPECT_FALSE(Run("99", 0));
  EXPECT_EQ(0, seen_.runs);
  EXPECT_FALSE(std::filesystem::exists(kt::client::DataFolder() / "KQV.LOG"));
  EXPECT_TRUE(kt::skin::SkinCalls().empty());
}

// Without a runtime folder of its own the client says so and ends instead of
// running without its single-instance block and sockets: the folder is not
// the user's own (another user made it first) and cannot be replaced, or its
// path leaves no room for the window system's sockets below it.
TEST_F(StartupTest, NoPrivateRuntimeFolderEndsTheClientWithAMessage) {
  const std::filesystem::path long_root = root_ / std::string(100, 'l');
  struct Case {
    const char* name;
    std::filesystem::path root;
    std::string why;
    const char* advice;
  } const cases[] = {
      {"not its own", root_, run().string() + " is not this user's own or is open to others",
       " Remove that folder and start it again."},
      {"too long", long_root,
       (long_root / "run").string() + " is too long for the sockets below it (more than 94 characters)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("TESSAROVAL_ROOT", c.root.c_str(), 1);
    Install();
    if (c.root == root_) {
      std::filesystem::create_directories(run());
      std::filesystem::permissions(run(), std::filesystem::perms::all);
    }
    ui().script().ExpectBox(
        "Tessaroval Desktop",
        "Tessaroval Desktop cannot start: it has no private runtime folder (" + c.why + ")." + c.advice,
        IDOK);
    EXPECT_FALSE(Run("99", 0));
    EXPECT_EQ(0, seen_.runs);
    std::ifstream in(kt::client::DataFolder() / "ERROR.LOG");
    std::stringstream error_log;
    error_log << in.rdbuf();
    EXPECT_NE(std::string::npos, error_log.str().find("@E No private runtime folder: " + c.why)) << c.why;
  }
  setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
}

TEST_F(StartupTest, PrimaryRunsTheMainWindowWithItsRequest) {
  Install();
  EXPECT_FALSE(Run("30,EID,SID", 0));
  EXPECT_EQ(1, seen_.runs);
  EXPECT_EQ(30, seen_.request.kind);
  EXPECT_STREQ("SID", seen_.request.sid);
  EXPECT_TRUE(seen_.locked);
  EXPECT_TRUE(seen_.is_main_window);
  EXPECT_EQ(install_, kt::client::InstallFolder());
  EXPECT_EQ("tessaroval", kt::client::ProgramFileName());
  EXPECT_EQ(kt::client::DataFolder(), std::filesystem::path(kt::client::UserDataFolder()));
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(nullptr, kt::client::kMainWindowClass, &wc));

  EXPECT_FALSE(Run("-r", 0));
  EXPECT_EQ(0, seen_.request.kind);
  const std::string log = ReadLog();
  for (const char* text :
       {"***Starting primary instance***", "cmdtype=30 | phone= | eid=EID | sid=SID | autodialtype=0",
        "***Closing primary instance***", "Restart requested, but previous instance was not found",
        "cmdtype=0 | phone= | eid= | sid= | autodialtype=0"}) {
    EXPECT_NE(std::string::npos, log.find(text)) << text;
  }

  // The skin control: started with the install folder's skin file, ended with the application.
  const auto calls = kt::skin::SkinCalls();
  ASSERT_EQ(10u, calls.size());
  const DISPID order[] = {17, 1, 2, 18, 7};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(order[i], calls[i].dispid);
  EXPECT_EQ(kt::client::InstallFilePath("tessaroval.skf"), calls[2].args.at(0).ToAnsi());
}

TEST_F(StartupTest, ADamagedMachineHiveStartsTheClientFromItsOwnFolderAndSaysSo) {
  Install();
  std::ofstream(kt::registry::HiveFile(HKEY_LOCAL_MACHINE)) << "TESSAROVAL REGISTRY 1\n[SOFTWARE\n";
  EXPECT_FALSE(Run("", 0));
  EXPECT_EQ(1, seen_.runs);
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(self.parent_path().string(), kt::client::InstallFolder());
  EXPECT_EQ(self.filename().string(), kt::client::ProgramFileName());
  std::ifstream in(kt::client::DataFolder() / "ERROR.LOG");
  std::stringstream errors;
  errors << in.rdbuf();
  EXPECT_NE(std::string::npos, errors.str().find("@E The machine-wide settings"));
}

TEST_F(StartupTest, SecondCopyWithoutAPrimaryTakesOverAndDropsItsRequest) {
  Install();
  EXPECT_FALSE(Run("99", 1));
  EXPECT_EQ(1, seen_.runs);
  EXPECT_EQ(0, seen_.request.kind);
  EXPECT_TRUE(seen_.locked);
  const std::string log = ReadLog();
  EXPECT_NE(std::string::npos, log.find("***Starting secondary instance***"));
  EXPECT_NE(std::string::npos, log.find("Primary instance not found!"));
  EXPECT_NE(std::string::npos, log.find("***Primary instance reassigned***"));
  EXPECT_EQ(std::string::npos, log.find("ACT inspector request"));
}

TEST_F(StartupTest, ARestartThatCannotCloseTheRunningCopyLeavesItThePrimary) {
  Install();
  // A running copy whose window takes no message: its block is published,
  // the window behind the handle is not there to take the close.
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, gone);
  DestroyWindow(gone);
  HANDLE block =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, QV_INSTANCE_MAPPING_NAME);
  ASSERT_NE(nullptr, block);
  auto* view = static_cast<unsigned char*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 4));
  ASSERT_NE(nullptr, view);
  const DWORD value = kt::ui::HwndToValue(gone);
  for (int i = 0; i < 4; ++i) view[i] = static_cast<unsigned char>(value >> (8 * i));
  UnmapViewOfFile(view);

  EXPECT_FALSE(Run("-r", 1));
  EXPECT_EQ(0, seen_.runs);
  const std::string log = ReadLog();
  EXPECT_NE(std::string::npos, log.find("Restart detected... closing primary instance..."));
  EXPECT_NE(std::string::npos, log.find("@E The running copy could not be told to close"));
  EXPECT_EQ(std::string::npos, log.find("***Primary instance reassigned***"));
  CloseHandle(block);
}

// A copy that finds no running copy keeps the named mutex from its look
// until its own window's checker holds it: a copy that starts in between
// waits for its publication and finds it, instead of becoming a primary too.
TEST_F(StartupTest, TheLookForARunningCopyKeepsTheLockUntilTheWindowHasIt) {
  Install();
  const auto lock_free = [] {
    // Asked from another thread: this one may hold the mutex itself.
    return std::async(std::launch::async,
                      [] {
                        HANDLE mutex = CreateMutexA(nullptr, FALSE, kt::client::kInstanceMutexName);
                        const bool free = WaitForSingleObject(mutex, 0) != WAIT_TIMEOUT;
                        if (free) ReleaseMutex(mutex);
                        CloseHandle(mutex);
                        return free;
                      })
        .get();
  };
  CTessarovalApp app;
  std::string text = "99";
  app.m_lpCmdLine = text.data();
  app.SetProcessCounter([](const char*, int) { return 1; });
  bool free_before_window = true;
  app.SetMainWindowFactory([&](const PendingRequest& request) {
    free_before_window = lock_free();
    return std::make_unique<FakeMainWindow>(request, seen_);
  });
  EXPECT_FALSE(app.InitInstance());
  app.ExitInstance();
  EXPECT_EQ(1, seen_.runs);
  EXPECT_FALSE(free_before_window);
  EXPECT_TRUE(seen_.locked);
  EXPECT_TRUE(lock_free());
}

// A block standing for a running copy's, naming `window`.
HANDLE MakeBlock(HWND window) {
  HANDLE block =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, QV_INSTANCE_MAPPING_NAME);
  if (!block) return nullptr;
  const DWORD value = kt::ui::HwndToValue(window);
  if (auto* view = static_cast<unsigned char*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 4))) {
    for (int i = 0; i < 4; ++i) view[i] = static_cast<unsigned char>(value >> (8 * i));
    UnmapViewOfFile(view);
  }
  return block;
}

// A copy that is to run the main window while another copy's block is still
// there (a copy that is ending, or one the process count missed) makes no
// window until the block has gone; when it stays for the give-up time the
// copy hands its request to that copy and ends without a window.
TEST_F(StartupTest, NoMainWindowUntilTheOtherCopysBlockHasGone) {
  Install();
  HWND running = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, running);
  const auto posted = [running](UINT message) {
    MSG msg;
    return PeekMessageA(&msg, running, message, message, PM_REMOVE) != FALSE;
  };
  for (const bool block_goes : {true, false}) {
    SCOPED_TRACE(block_goes ? "the block goes" : "the block stays");
    seen_ = {};
    kt::clock::FakeClock fake;
    kt::clock::ScopedClock use(fake);
    HANDLE block = MakeBlock(running);
    ASSERT_NE(nullptr, block);
    const auto start = fake.Ticks();
    auto started = std::async(std::launch::async, [this] { return Run("99", 0); });
    // Half a minute of looks: no window.
    for (std::uint64_t at = kt::client::kPublishPollMs; at <= 30'000; at += kt::client::kPublishPollMs) {
      ASSERT_TRUE(fake.WaitForDeadline(start + at));
      fake.Advance(kt::client::kPublishPollMs);
    }
    EXPECT_EQ(0, seen_.runs);
    if (block_goes) CloseHandle(block);
    while (started.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (fake.WaitForDeadline(fake.Ticks() + kt::client::kPublishPollMs, std::chrono::milliseconds(20)))
        fake.Advance(kt::client::kPublishPollMs);
    }
    EXPECT_FALSE(started.get());
    const std::uint64_t waited = fake.Ticks() - start;
    const std::string log = ReadLog();
    EXPECT_NE(std::string::npos, log.find("this copy waits for it with no window"));
    if (block_goes) {
      EXPECT_EQ(1, seen_.runs);
      EXPECT_EQ(kt::client::kActSelection, seen_.request.kind);
      EXPECT_TRUE(seen_.locked);
      EXPECT_LE(waited, 30'000u + 2 * kt::client::kPublishPollMs);
      EXPECT_FALSE(posted(WM_REFRESH_ACTSEL));
    } else {
      CloseHandle(block);
      EXPECT_EQ(0, seen_.runs);
      EXPECT_GE(waited, kt::client::kPublishGiveUpMs);
      EXPECT_LE(waited, kt::client::kPublishGiveUpMs + kt::client::kPublishPollMs);
      EXPECT_TRUE(posted(WM_REFRESH_ACTSEL)) << "the request did not reach the running copy";
      EXPECT_TRUE(posted(WM_BRING_TO_FOREGROUND));
      EXPECT_NE(std::string::npos, log.find("@E The running copy is still there after 60 s"));
    }
  }
  DestroyWindow(running);
}

// ---- Two real copies of a client program --------------------------------------

constexpr const char* kProbe = KT_STARTUP_PROBE_PATH;
// Only a broken test waits this long for what a copy does: a loaded machine
// is slow, never this slow.
constexpr int kBrokenTestMs = 120'000;

struct Probe {
  PROCESS_INFORMATION info{};
  int out = -1;
};

class TwoCopiesTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    SetMachineValue("InstallPath", (root_ / "install").string());
    // The copies run under a name of their own: no other test's processes count.
    probe_ = root_ / ("ktstartup" + std::to_string(getpid()));
    std::filesystem::copy_file(kProbe, probe_);
    SetMachineValue("AppExecName", probe_.filename().string());
    // This process takes its window slot in this test's runtime folder, so
    // that the copies' window handles never look like its own.
    kt::ui::StopCrossProcessMessages();
    ASSERT_TRUE(kt::ui::StartCrossProcessMessages());
  }
  void TearDown() override {
    for (Probe& probe : probes_) {
      kill(static_cast<pid_t>(probe.info.dwProcessId), SIGKILL);
      WaitForSingleObject(probe.info.hProcess, INFINITE);
      CloseHandle(probe.info.hProcess);
      CloseHandle(probe.info.hThread);
      close(probe.out);
    }
    unsetenv("KT_PROBE_OUT");
    kt::ui::StopCrossProcessMessages();
    KtTestRoot::TearDown();
  }
  Probe& Start(const std::string& args) {
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    setenv("KT_PROBE_OUT", std::to_string(fds[1]).c_str(), 1);
    std::string line = "\"" + probe_.string() + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    Probe probe;
    EXPECT_TRUE(
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &probe.info));
    close(fds[1]);
    probe.out = fds[0];
    probes_.push_back(probe);
    return probes_.back();
  }
  // The probe's next line; empty when none came within the bound.
  static std::string ReadLine(const Probe& probe) {
    std::string line;
    char c = 0;
    while (true) {
      pollfd p{probe.out, POLLIN, 0};
      if (poll(&p, 1, kBrokenTestMs) <= 0 || read(probe.out, &c, 1) != 1) return line;
      if (c == '\n') return line;
      line += c;
    }
  }
  static bool Ended(const Probe& probe) {
    return WaitForSingleObject(probe.info.hProcess, kBrokenTestMs) == WAIT_OBJECT_0;
  }

  std::filesystem::path probe_;
  std::deque<Probe> probes_;  // stable references as probes are added
};

std::string Hex(const QV_COPYDATA_COMMAND& record) {
  std::string hex;
  char byte[3];
  for (std::size_t i = 0; i < sizeof record; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", reinterpret_cast<const unsigned char*>(&record)[i]);
    hex += byte;
  }
  return hex;
}

QV_COPYDATA_COMMAND Record(int cmdtype, const char* phone, const char* eid, const char* sid, int type,
                           int source) {
  QV_COPYDATA_COMMAND record;
  std::memset(&record, 0, sizeof record);
  record.cmdtype = cmdtype;
  std::strcpy(record.phone, phone);
  std::strcpy(record.eid, eid);
  std::strcpy(record.sid, sid);
  record.autodialtype = type;
  record.source = source;
  return record;
}

TEST_F(TwoCopiesTest, SecondCopyForwardsItsRequestAndRestartTakesOver) {
  const Probe& primary = Start("");
  EXPECT_EQ("request 0 ", ReadLine(primary));
  const std::string ready = ReadLine(primary);
  ASSERT_EQ(0u, ready.rfind("ready ", 0)) << ready;
  const HWND window = kt::ui::HwndFromValue(static_cast<DWORD>(std::stoul(ready.substr(6))));

  constexpr UINT kMarker = WM_USER + 0x50;
  // After its request (if any) each copy asks the running one to come to the front.
  const std::string to_front = "message " + std::to_string(WM_BRING_TO_FOREGROUND);
  struct Case {
    const char* line;
    std::string expected;  // empty: nothing but the request to come to the front
  } cases[] = {
      {"20,00000000A1B2,2,00000000C3D4",
       "copydata 0 " + Hex(Record(20, "", "00000000A1B2", "00000000C3D4", 2, 1))},
      {"qvc://5551234567/", "copydata 0 " + Hex(Record(20, "5551234567", "", "", 1, 5))},
      {"30,0,00000000C3D4", "copydata 0 " + Hex(Record(30, "", "", "", 0, 1))},
      {"x:\\data\\viewrec.qvc", "message " + std::to_string(WM_VIEW_RECORDINGS)},
      {"99", "message " + std::to_string(WM_REFRESH_ACTSEL)},
      // Refused: no request reaches the primary, which still comes to the front.
      {"20,00000000A1B2,2", ""},
      {"qvc://5551234567,x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Probe& second = Start(c.line);
    ASSERT_TRUE(Ended(second));
    PostMessageA(window, kMarker, 0, 0);
    if (!c.expected.empty()) {
      EXPECT_EQ(c.expected, ReadLine(primary));
    }
    EXPECT_EQ(to_front, ReadLine(primary)) << "the running copy was not asked to come to the front";
    EXPECT_EQ("message " + std::to_string(kMarker), ReadLine(primary));
  }

  // "-r": the running copy is told to close and the new one takes its place.
  const Probe& restart = Start("-r");
  EXPECT_EQ("message " + std::to_string(WM_FORCE_CLOSE), ReadLine(primary));
  EXPECT_TRUE(Ended(primary));
  EXPECT_EQ("request 0 ", ReadLine(restart));
  const std::string taken = ReadLine(restart);
  EXPECT_EQ(0u, taken.rfind("ready ", 0)) << taken;
  PostMessageA(kt::ui::HwndFromValue(static_cast<DWORD>(std::stoul(taken.substr(6)))), WM_FORCE_CLOSE, 0, 0);
  EXPECT_TRUE(Ended(restart));

  const std::string log = ReadLog();
  for (const char* text :
       {"Sending WM_COPYDATA: CMD_START_SESSION", "Sending WM_COPYDATA: MSG_CMD_START_SESSION",
        "Sending WM_COPYDATA: CMD_ADD_CONTACT", "Sending WM_VIEW_RECORDINGS", "Sending WM_REFRESH_ACTSEL",
        "MSG_VIEW_RECORDING request: x:\\data\\viewrec.qvc", "Invalid number of arguments; request denied",
        "Activated primary instance", "***Closing secondary instance***",
        "Restart detected... closing primary instance...", "***Primary instance reassigned***"}) {
    EXPECT_NE(std::string::npos, log.find(text)) << text;
  }
}

// The block's window handle as another process reads it; 0 when there is none.
DWORD PublishedWindow() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME);
  if (!mapping) return 0;
  const auto* view = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4));
  DWORD value = 0;
  if (view) {
    for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(view[i]) << (8 * i);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return value;
}

// Waits until the log holds `text` or the probe has written something; true
// for the log (the probe's output is left unread).
bool LogSaysBeforeProbeWrites(const Probe& probe, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBrokenTestMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadLog().find(text) != std::string::npos) return true;
    pollfd p{probe.out, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) return false;
  }
  return false;
}

// The copy being replaced after "-r" is held up (its window thread busy, as
// while it asks "Exit Now?"): the new copy makes no main window and publishes
// nothing until the old copy has gone, then runs its window published at
// once, so that a later start's dial link reaches it and it stays the one
// primary.
TEST_F(TwoCopiesTest, ATakeOverShowsNothingUntilTheReplacedCopyHasGone) {
  int hold[2];
  ASSERT_EQ(0, pipe(hold));
  setenv("KT_PROBE_HOLD", std::to_string(hold[0]).c_str(), 1);
  const Probe& old_copy = Start("");
  EXPECT_EQ("request 0 ", ReadLine(old_copy));
  const std::string ready = ReadLine(old_copy);
  ASSERT_EQ(0u, ready.rfind("ready ", 0)) << ready;
  const DWORD old_window = static_cast<DWORD>(std::stoul(ready.substr(6)));
  ASSERT_TRUE(PostMessageA(kt::ui::HwndFromValue(old_window), WM_USER + 0x51, 0, 0));
  EXPECT_EQ("holding", ReadLine(old_copy));

  const Probe& new_copy = Start("-r");
  // It waits with no main window (the probe reports one as soon as it is made).
  ASSERT_TRUE(LogSaysBeforeProbeWrites(new_copy, "this copy waits for it with no window"))
      << "the waiting copy made its main window: " << ReadLine(new_copy);
  EXPECT_EQ(old_window, PublishedWindow());

  // The old copy goes on and takes the close it was sent.
  ASSERT_EQ(1, write(hold[1], "g", 1));
  EXPECT_EQ("released", ReadLine(old_copy));
  EXPECT_EQ("message " + std::to_string(WM_FORCE_CLOSE), ReadLine(old_copy));
  EXPECT_TRUE(Ended(old_copy));
  EXPECT_EQ("request 0 ", ReadLine(new_copy));
  const std::string taken = ReadLine(new_copy);
  ASSERT_EQ(0u, taken.rfind("ready ", 0)) << taken;
  const DWORD new_window = static_cast<DWORD>(std::stoul(taken.substr(6)));
  EXPECT_EQ(new_window, PublishedWindow());

  const Probe& link = Start("qvc://2125550199/");
  EXPECT_TRUE(Ended(link));
  EXPECT_EQ("copydata 0 " + Hex(Record(20, "2125550199", "", "", 1, 5)), ReadLine(new_copy));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(new_copy.info.hProcess, 0)) << "the new copy runs on";
  ASSERT_TRUE(PostMessageA(kt::ui::HwndFromValue(new_window), WM_FORCE_CLOSE, 0, 0));
  EXPECT_TRUE(Ended(new_copy));
  close(hold[0]);
  close(hold[1]);
  unsetenv("KT_PROBE_HOLD");

  const std::string log = ReadLog();
  EXPECT_EQ(std::string::npos, log.find("Primary instance not found!"));
  EXPECT_EQ(std::string::npos, log.find("the main window is published once it has gone"));
}

// The copy being replaced after "-r" never ends (held, as when it asks
// "Exit Now?" and nobody answers): the new copy gives up the take-over after
// the give-up time without ever having made a main window, brings the
// running copy to the front and ends; the running copy stays the one primary.
TEST_F(TwoCopiesTest, ATakeOverWhoseReplacedCopyStaysIsGivenUp) {
  int hold[2];
  ASSERT_EQ(0, pipe(hold));
  setenv("KT_PROBE_HOLD", std::to_string(hold[0]).c_str(), 1);
  setenv("KT_PROBE_GIVE_UP", "300", 1);
  const Probe& old_copy = Start("");
  EXPECT_EQ("request 0 ", ReadLine(old_copy));
  const std::string ready = ReadLine(old_copy);
  ASSERT_EQ(0u, ready.rfind("ready ", 0)) << ready;
  const DWORD old_window = static_cast<DWORD>(std::stoul(ready.substr(6)));
  ASSERT_TRUE(PostMessageA(kt::ui::HwndFromValue(old_window), WM_USER + 0x51, 0, 0));
  EXPECT_EQ("holding", ReadLine(old_copy));

  const Probe& new_copy = Start("-r");
  EXPECT_TRUE(Ended(new_copy));
  EXPECT_EQ("", ReadLine(new_copy)) << "the copy that gave up made a main window";
  EXPECT_EQ(old_window, PublishedWindow());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(old_copy.info.hProcess, 0)) << "the old copy runs on";
  const std::string log = ReadLog();
  for (const char* text : {"this copy waits for it with no window",
                           "@E The running copy is still there after", "this copy hands over to it and ends",
                           "Activated primary instance", "***Closing secondary instance***"}) {
    EXPECT_NE(std::string::npos, log.find(text)) << text;
  }
  EXPECT_EQ(std::string::npos, log.find("***Closing primary instance***"));
  EXPECT_EQ(std::string::npos, log.find("No running copy to hand over to"));

  ASSERT_EQ(1, write(hold[1], "g", 1));
  EXPECT_EQ("released", ReadLine(old_copy));
  EXPECT_EQ("message " + std::to_string(WM_FORCE_CLOSE), ReadLine(old_copy));
  EXPECT_TRUE(Ended(old_copy));
  close(hold[0]);
  close(hold[1]);
  unsetenv("KT_PROBE_HOLD");
  unsetenv("KT_PROBE_GIVE_UP");
}

}  // namespace
