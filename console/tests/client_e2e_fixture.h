// The end-to-end fixture: the client as a moderator runs it, the real main
// window, the real conference panel and log-in dialog, and the network
// library's real session, under the headless harness, against the rig's
// Jabber server and the service simulator. The test types into the edits,
// clicks buttons by id and answers the message boxes.
//
// Time: the harness's fake clock is the program's only clock. It stands still
// unless the test moves it, so the network itself runs on real time (each
// wait below pumps the window queue with a real-time limit: a broken test,
// not a timing), while everything timed on the clock (the call clock, the
// log-in wait, the library's heartbeat and reconnection pauses) moves only
// when the test says.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PrivateService.h"
#include "client/LoginDlg.h"
#include "console/ClientParts.h"
#include "console/Dialout.h"
#include "main_window_fixture.h"
#include "qvshared/QvContracts.h"
#include "rig_env.h"
#include "ui/headless_interaction.h"

namespace fs = std::filesystem;
using kt::client::PartyStatus;

// The parties of the group dial list file, all on the call list ("DialPad"),
// with the simulator's numbers: two answer, one is busy, one fails.
struct Party {
  int data_id;
  const char* name;
  const char* number;
};
constexpr Party kAnn{1, "Ann Answer", "5550100001"};
constexpr Party kBob{2, "Bob Answer", "5550100002"};
constexpr Party kCy{3, "Cy Busy", "5550300001"};
constexpr Party kDi{4, "Di Fail", "5550400001"};
constexpr Party kParties[] = {kAnn, kBob, kCy, kDi};

constexpr char kRefusedText[] =
    "Sorry, but the system could not log you on. \nPlease verify your User Id and Passcode and try again.";
constexpr char kNetworkErrorText[] =
    "There was an error connecting to the network.\nPlease verify your Internet connection and try again.";
constexpr char kEndCallText[] = "Are you sure you want to drop all parties and end this call?";
// The library waits this long after a lost connection before it connects again.
constexpr std::uint64_t kReconnectPauseMs = 1000;

class ClientE2e : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The test's thread runs the client and moves the clock: a wait of the
    // library on that thread (a send that waits for a reconnection) that no
    // network event ends moves the clock on rather than hanging the test.
    ui().clock().SetDriverThread(std::this_thread::get_id(), std::chrono::seconds(5));
    kt::console::RegisterClientResources();
    parts_ = kt::console::MakeMainWindowParts();
    const auto make_login = parts_.login;
    parts_.login = [this, make_login](CTessarovalDlg& main) {
      auto dialog = make_login(main);
      login_ = dynamic_cast<LoginDlg*>(dialog.get());
      return dialog;
    };
    PutUserDword("UseSystemTray", 1);  // the tray tip says the log-in state
    fs::create_directories(root_ / "install");
    fs::copy_file(KT_LOGO_BMP, root_ / "install" / "logo.bmp");  // the log-in dialog's, as installed
    WriteFreshDataFolder();
  }

  // What a fresh installation holds: the moderator's record and a group dial
  // list whose parties are on the call list.
  static void WriteFreshDataFolder() {
    const fs::path data = kt::client::DataFolder();
    fs::create_directories(data);
    std::ofstream(data / kt::client::kModeratorFile)
        << "NAME=Mo Derator\nCOMPANY=Example Inc\nWORK1=5550100000\nWORK1EXT=\nWORK2=\nWORK2EXT=\n"
        << "MOBILE=\nHOME=\nOTHER=\nOTHEREXT=\nDEF=1\n";
    std::ofstream groups(data / "grpitems.dat", std::ios::binary);
    for (const Party& p : kParties) {
      groups
          << "ID=" << p.data_id << "\r\nCAT=DialPad\r\nNAME=" << p.name << "\r\nWORK1=" << p.number
          << "\r\nWORK1EXT=\r\nWORK2=\r\nWORK2EXT=\r\nMOBILE=\r\nHOME=\r\nOTHER=\r\nOTHEREXT=\r\nDEF=1\r\n";
    }
  }

  // The settings an installation writes for the rig's server.
  void PointAt(const ktrig::RigEnv& rig) {
    setenv("TESSAROVAL_CA_FILE", rig.ca_file.c_str(), 1);
    PutMachine("SvrIp", rig.domain);
    kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "DirectPort",
                              static_cast<DWORD>(rig.tls_port));
  }

  // A dial link's request record, as the copy the link starts sends it; the
  // main window's answer.
  static LRESULT SendDialLink(HWND main, const std::string& number) {
    QV_COPYDATA_COMMAND record{};
    record.cmdtype = CMD_START_SESSION;
    record.source = OUTLOOK_BROWSER_INSPECTOR;
    record.autodialtype = 1;
    std::snprintf(record.phone, sizeof record.phone, "%s", number.c_str());
    COPYDATASTRUCT data{0, static_cast<DWORD>(sizeof record), &record};
    return ::SendMessage(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }

  CDialout& panel() { return *kt::console::ThePanel(); }
  CPartyList& parties() { return panel().Parties(); }
  HWND Panel() { return panel().m_hWnd; }
  HWND Dialog() const { return login_->m_hWnd; }
  int State() { return panel().Session().GetConnectionState(); }

  PartyStatus Status(const Party& p) { return parties().GetStatus(parties().FindByDataId(p.data_id)); }
  PartyStatus ModeratorStatus() { return panel().ModeratorRow().GetStatus(0); }
  int CallId(const Party& p) { return parties().GetCallId(parties().FindByDataId(p.data_id)); }
  void Pick(const Party& p) { parties().SelectParty(parties().FindByDataId(p.data_id)); }

  // Pumps the window queue until the party's row shows `status`.
  bool WaitStatus(const Party& p, PartyStatus status) {
    return ui().RunUntil([&] { return Status(p) == status; });
  }
  // Selects the party's row, presses Start and pumps until the party is on.
  ::testing::AssertionResult StartOn(const Party& p) {
    Pick(p);
    if (!ui().Click(Panel(), kt::console::IDC_START))
      return ::testing::AssertionFailure() << "Start not pressed";
    if (!WaitStatus(p, kt::client::kPartyOn))
      return ::testing::AssertionFailure() << p.name << " did not come on\n" << Log();
    return ::testing::AssertionSuccess();
  }
  bool WaitLogged(const std::string& text) {
    return ui().RunUntil([&] { return Logged(text); });
  }
  // Pumps the window queue until a box captioned `caption` has come and gone.
  bool WaitBox(const std::string& caption) {
    return ui().RunUntil([&] {
      for (const auto& box : ui().script().Boxes()) {
        if (box.caption == caption) return true;
      }
      return false;
    });
  }

  // The run's shared rig, the account `label` ready to log in (scenarios
  // that run side by side each log in with an account of their own).
  void UseAccount(const char* label) {
    ktrig::RigEnv rig;
    std::string error;
    ASSERT_TRUE(ktrig::load(rig, &error)) << error;
    account_ = rig.account(label);
    ASSERT_FALSE(account_.user.empty()) << "the simulator's account " << label << " is missing";
    PointAt(rig);
  }

  // The moderator types into the shown log-in dialog and presses "Log In".
  void Submit(const std::string& user, const std::string& passcode) {
    ASSERT_TRUE(::IsWindowVisible(Dialog()));
    ASSERT_TRUE(ui().SetText(Dialog(), kt::client::IDC_LOGIN_USERID, user));
    ASSERT_TRUE(ui().SetText(Dialog(), kt::client::IDC_LOGIN_PASSCODE, passcode));
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
  }
  void Submit() { Submit(account_.user, account_.password); }
  // The deferred start shows the log-in dialog; the moderator types and
  // presses "Log In".
  void LogIn(const std::string& user, const std::string& passcode) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, login_);
    Submit(user, passcode);
  }

  std::string Tip() const {
    const auto icons = kt::ui::TrayIcons();
    return icons.empty() ? "" : icons.front().tip;
  }
  std::string AppTip(const char* status) const {
    return std::string(main_->m_settings.m_szAppName) + " - " + status;
  }

  // Whether the log holds `lines` in this order (others between them). A
  // "*" in a line stands for any text within that log line (the call ids
  // the shared simulator hands out depend on the other tests' calls).
  ::testing::AssertionResult LoggedInOrder(const std::vector<std::string>& lines) const {
    const std::string log = Log();
    std::size_t at = 0;
    for (const std::string& line : lines) {
      const std::size_t star = line.find('*');
      const std::string head = line.substr(0, star);
      const std::string tail = star == std::string::npos ? "" : line.substr(star + 1);
      std::size_t found = log.find(head, at);
      while (found != std::string::npos) {
        const std::size_t after = found + head.size();
        const std::size_t end = std::min(log.find('\n', after), log.size());
        const std::size_t rest = tail.empty() ? after : log.find(tail, after);
        if (rest != std::string::npos && rest + tail.size() <= end) {
          at = rest + tail.size();
          break;
        }
        found = log.find(head, after);
      }
      if (found == std::string::npos) return ::testing::AssertionFailure() << "not logged in order: " << line;
    }
    return ::testing::AssertionSuccess();
  }

  LoginDlg* login_ = nullptr;
  ktrig::Account account_;  // the one of UseAccount
};

// Scenarios that stop the Jabber server run against a rig and simulator of
// their own, never the run's shared one.
class ClientOutageE2e : public ClientE2e {
 protected:
  void SetUp() override {
    ClientE2e::SetUp();
    char tmpl[] = "/tmp/ktclientoutage.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    std::string error;
    ASSERT_TRUE(service_.start(dir_, SimulatorConfig(), &error)) << error;
    if (const char* shared = getenv("KT_RIG_ENV")) shared_env_ = shared;
    setenv("KT_RIG_ENV", service_.env_file().c_str(), 1);
    ASSERT_TRUE(ktrig::load(rig_, &error)) << error;
    PointAt(rig_);
  }
  void TearDown() override {
    service_.stop();
    // The tests after this one in the same process use the shared rig again.
    if (shared_env_.empty()) {
      unsetenv("KT_RIG_ENV");
    } else {
      setenv("KT_RIG_ENV", shared_env_.c_str(), 1);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    ClientE2e::TearDown();
  }

  // The simulator's configuration (a scenario may write its own into dir_).
  virtual std::string SimulatorConfig() { return KQVSIM_E2E_CONF; }

  // Ends the Jabber server the way a crash or an outage would, without a
  // word to its clients, and reaps it.
  bool KillServer() {
    const pid_t pid = static_cast<pid_t>(std::atoi(rig_.raw("RIG_EJABBERD_PID").c_str()));
    if (pid <= 0) return false;
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (exited < 0) return false;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    pollfd p{exited, POLLIN, 0};
    const bool gone = ::poll(&p, 1, 20000) == 1;
    ::close(exited);
    return gone && service_.stop_server();
  }
  // Runs out, on the fake clock, the library's attempts to reach a server
  // that is gone for good: the pause after the loss, then those before the
  // second, third and fourth attempts. The network box comes after them.
  ::testing::AssertionResult RunOutTheReconnects() {
    for (const std::uint64_t pause :
         {kReconnectPauseMs, std::uint64_t{10000}, std::uint64_t{20000}, std::uint64_t{30000}}) {
      if (!ui().clock().WaitForDeadline(ui().clock().Ticks() + pause))
        return ::testing::AssertionFailure() << "no attempt after " << pause << " ms\n" << Log();
      ui().Advance(pause);
    }
    return ::testing::AssertionSuccess();
  }
  // Holds the simulator still (SIGSTOP) while it lives, so that nothing the
  // service answers (the account check) comes meanwhile; it goes on again
  // (SIGCONT) at the end of the scope, whatever way the test leaves it.
  class FrozenSimulator {
   public:
    explicit FrozenSimulator(pid_t pid) : pid_(pid) {
      if (pid_ > 0 && ::kill(pid_, SIGSTOP) != 0) pid_ = 0;
    }
    ~FrozenSimulator() {
      if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    FrozenSimulator(const FrozenSimulator&) = delete;
    FrozenSimulator& operator=(const FrozenSimulator&) = delete;
    bool Frozen() const { return pid_ > 0; }

   private:
    pid_t pid_;
  };
  // The simulator's pid, as its start recorded it; 0 when unknown.
  pid_t SimulatorPid() const {
    std::ifstream in(dir_ + "/kqvsim.state");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("KQVSIM_PID=", 0) == 0) return static_cast<pid_t>(std::atoi(line.c_str() + 11));
    }
    return 0;
  }
  // The payloads of the simulator's log lines for the Jabber user `user`
  // after `marker` ("request from " or " to ").
  std::vector<std::string> SimulatorPayloads(const std::string& marker, const std::string& user) const {
    std::ifstream in(service_.log_file());
    const std::string peer = marker + user + "@";
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(peer);
      const std::size_t payload = at == std::string::npos ? at : line.find(": ", at);
      if (payload != std::string::npos) out.push_back(line.substr(payload + 2));
    }
    return out;
  }
  // How often the simulator has logged in to the Jabber server.
  int SimulatorLogIns() const {
    std::ifstream in(service_.log_file());
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find("logged in as ") != std::string::npos;
    return count;
  }

  std::string dir_;
  std::string shared_env_;
  kqvsim::PrivateService service_;
  ktrig::RigEnv rig_;
};

// The server stops mid-conference and comes back: the client logs the loss,
