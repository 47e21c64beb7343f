// The client as a moderator runs it, end to end: the real main window, the
// real conference panel and log-in dialog, and the network library's real
// session, under the headless harness, against the rig's Jabber server and
// the service simulator. The test types into the edits, clicks buttons by id
// and answers the message boxes.
//
// Time: the harness's fake clock is the program's only clock. It stands still
// unless the test moves it, so the network itself runs on real time (each
// wait below pumps the window queue with a real-time limit: a broken test,
// not a timing), while everything timed on the clock (the call clock, the
// log-in wait, the library's heartbeat and reconnection pauses) moves only
// when the test says.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PrivateService.h"
#include "client/LoginDlg.h"
#include "console/ClientParts.h"
#include "console/Dialout.h"
#include "main_window_fixture.h"
#include "rig_env.h"
#include "ui/headless_interaction.h"

namespace {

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

  // The deferred start shows the log-in dialog; the moderator types and
  // presses "Log In".
  void LogIn(const std::string& user, const std::string& passcode) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, login_);
    ASSERT_TRUE(::IsWindowVisible(Dialog()));
    ASSERT_TRUE(ui().SetText(Dialog(), kt::client::IDC_LOGIN_USERID, user));
    ASSERT_TRUE(ui().SetText(Dialog(), kt::client::IDC_LOGIN_PASSCODE, passcode));
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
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
};

// The main road: log in, a conference with parties that answer, are busy or
// fail, mute, hold and drop, the end of the conference and the log-out.
TEST_F(ClientE2e, ModeratorLogsInRunsAConferenceAndLogsOut) {
  ktrig::RigEnv rig;
  std::string error;
  ASSERT_TRUE(ktrig::load(rig, &error)) << error;
  const ktrig::Account account = rig.account("console1");
  ASSERT_FALSE(account.user.empty()) << "the simulator's account console1 is missing";
  PointAt(rig);

  Run([&](CTessarovalDlg& main) {
    LogIn(account.user, account.password);
    // The group dial list was loaded by the deferred start: its parties are
    // on the call list, off.
    ASSERT_EQ(4, parties().GetCount());
    for (const Party& p : kParties) EXPECT_EQ(kt::client::kPartyOff, Status(p)) << p.name;
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; }))
        << "state " << State() << "\n"
        << Log();
    EXPECT_FALSE(::IsWindowVisible(Dialog()));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_LOGOUT));
    EXPECT_FALSE(ui().IsVisible(main.m_hWnd, kt::client::IDC_LOGIN));
    EXPECT_EQ(AppTip("Logged In"), Tip());
    EXPECT_EQ(7021, main.m_nUserIdNum);

    // Start on Ann's row: the moderator's leg is called first, then Ann.
    Pick(kAnn);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_START));
    ASSERT_TRUE(WaitStatus(kAnn, kt::client::kPartyOn)) << Log();
    EXPECT_EQ(kt::client::kPartyOn, ModeratorStatus());
    EXPECT_EQ(1, CallId(kAnn));
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_OFFHOOK));
    EXPECT_TRUE(LoggedInOrder({"LegID=0 | CallId=0: DIALING", "LegID=0 | CallId=0: CONNECTED",
                               "LegID=1 | CallId=*: DIALING", "LegID=1 | CallId=*: CONNECTED"}));

    // Bob answers.
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kBob, kt::client::kPartyOn)) << Log();
    EXPECT_TRUE(LoggedInOrder({"LegID=2 | CallId=*: DIALING", "LegID=2 | CallId=*: CONNECTED"}));

    // Mute Ann, hold Bob: each row follows its button, and the simulator's
    // answer reaches the client.
    Pick(kAnn);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_MUTE));
    EXPECT_EQ(kt::client::kPartyMute, Status(kAnn));
    ASSERT_TRUE(WaitLogged("LegID=1: LISTENONLY"));
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_HOLD));
    ASSERT_TRUE(ui().RunUntil([&] { return LoggedInOrder({"LegID=2 | CallId=*: HOLD"}); }));
    EXPECT_EQ(kt::client::kPartyHold, Status(kBob));

    // The call clock runs on the clock.
    ui().Advance(3000);
    EXPECT_EQ("Call Time: 00:00:03", ui().Text(main.m_hWnd, kt::client::IDC_CALLTIME));

    // Drop Bob: his leg ends and his row goes off.
    Pick(kBob);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP));
    ASSERT_TRUE(WaitStatus(kBob, kt::client::kPartyOff)) << Log();
    EXPECT_EQ(0, CallId(kBob));

    // Cy is busy; the moderator cancels the dial.
    Pick(kCy);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kCy, kt::client::kPartyBusy)) << Log();
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_CANCEL_DIAL));
    EXPECT_EQ(kt::client::kPartyOff, Status(kCy));

    // Di's call fails: the service reports the error, the row keeps waiting
    // for the leg's end until the moderator cancels the dial.
    Pick(kDi);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitLogged(": CALLERROR")) << Log();
    EXPECT_EQ(kt::client::kPartyDialing, Status(kDi));
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_CANCEL_DIAL));
    EXPECT_EQ(kt::client::kPartyOff, Status(kDi));
    EXPECT_EQ(kt::client::kPartyMute, Status(kAnn));

    // Drop All, confirmed: the conference ends, every row goes off, the call
    // clock stops and is reset.
    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_ONHOOK));
    for (const Party& p : kParties) EXPECT_EQ(kt::client::kPartyOff, Status(p)) << p.name;
    EXPECT_EQ(kt::client::kPartyOff, ModeratorStatus());
    EXPECT_EQ("Call Time: 00:00:00", ui().Text(main.m_hWnd, kt::client::IDC_CALLTIME));
    ui().Advance(2000);
    EXPECT_EQ("Call Time: 00:00:00", ui().Text(main.m_hWnd, kt::client::IDC_CALLTIME));

    // Log out.
    ASSERT_TRUE(ui().Click(main.m_hWnd, kt::client::IDC_LOGOUT));
    EXPECT_EQ(kt::client::kStateLoggedOut, State());
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_LOGIN));
    EXPECT_EQ("Please Log In", ui().Text(main.m_hWnd, kt::client::IDC_STATUS_PANE));
  });
  EXPECT_EQ(std::string::npos, Log().find(account.password)) << "the passcode reached the log";
}

// A wrong passcode: the refusal box, and the dialog stays for another try.
TEST_F(ClientE2e, WrongPasscodeIsRefused) {
  ktrig::RigEnv rig;
  std::string error;
  ASSERT_TRUE(ktrig::load(rig, &error)) << error;
  const ktrig::Account account = rig.account("console1");
  ASSERT_FALSE(account.user.empty());
  PointAt(rig);

  Run([&](CTessarovalDlg& main) {
    // The server refuses the digest and reports the refusal's error element
    // as well: one box, the refusal's. The client ends the library's session
    // (whatever the server still sends for it is dropped, never taken for a
    // log-in elsewhere).
    ui().script().ExpectBox("Log In Failure", kRefusedText, IDOK);
    LogIn(account.user, "111111");
    ASSERT_TRUE(WaitBox("Log In Failure")) << Log();
    ASSERT_TRUE(WaitLogged("Logout() = KTMSGERR_OK")) << Log();
    ui().RunUntilIdle();
    EXPECT_EQ(1u, ui().script().Boxes().size());
    EXPECT_FALSE(Logged("Login detected from another workstation"));
    EXPECT_EQ(0u, shell_.Calls().size()) << "the client restarted";
    EXPECT_EQ(kt::client::kStateLoggedOut, State());
    EXPECT_TRUE(::IsWindowVisible(Dialog()));
    EXPECT_FALSE(login_->InProgress());
    EXPECT_TRUE(ui().IsVisible(main.m_hWnd, kt::client::IDC_LOGIN));
    EXPECT_EQ(AppTip("Logged Out"), Tip());
    EXPECT_TRUE(Logged("JAuth failed"));
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
    EXPECT_FALSE(::IsWindowVisible(Dialog()));
  });
}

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
    ASSERT_TRUE(service_.start(dir_, KQVSIM_E2E_CONF, &error)) << error;
    setenv("KT_RIG_ENV", service_.env_file().c_str(), 1);
    ASSERT_TRUE(ktrig::load(rig_, &error)) << error;
    PointAt(rig_);
  }
  void TearDown() override {
    service_.stop();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    ClientE2e::TearDown();
  }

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
  // How often the simulator has logged in to the Jabber server.
  int SimulatorLogIns() const {
    std::ifstream in(service_.log_file());
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find("logged in as ") != std::string::npos;
    return count;
  }

  std::string dir_;
  kqvsim::PrivateService service_;
  ktrig::RigEnv rig_;
};

// The server stops mid-conference and comes back: the client logs the loss,
// reconnects by itself, and the call list and the group dial list are as
// they were; the conference can still be ended.
TEST_F(ClientOutageE2e, ServerRestartedMidConference) {
  // An orderly restart first makes the server write out the accounts the
  // simulator has just registered, which a kill right after could lose.
  ASSERT_TRUE(service_.stop_server());
  const int simulator_before = SimulatorLogIns();
  ASSERT_TRUE(service_.start_server());
  const ktrig::Account account = rig_.account("console1");
  ASSERT_FALSE(account.user.empty());

  Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(
        ui().RunUntil([&] { return SimulatorLogIns() > simulator_before; }, std::chrono::seconds(30)));
    LogIn(account.user, account.password);
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; })) << Log();
    Pick(kAnn);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_START));
    ASSERT_TRUE(WaitStatus(kAnn, kt::client::kPartyOn)) << Log();
    Pick(kCy);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kCy, kt::client::kPartyBusy)) << Log();

    struct Row {
      int data_id, call_id;
      PartyStatus status;
      bool operator==(const Row&) const = default;
    };
    auto rows = [&] {
      std::vector<Row> out;
      for (int r = 0; r < parties().GetCount(); ++r)
        out.push_back({parties().GetDataId(r), parties().GetCallId(r), parties().GetStatus(r)});
      return out;
    };
    auto groups = [&] {
      std::vector<std::string> out;
      for (int r = 0; r < panel().Store().GetCount(); ++r) {
        const kt::console::GroupItem& item = panel().Store().Item(r);
        out.push_back(std::to_string(item.data_id) + " " + item.name + " " + item.groups + " " + item.def);
      }
      return out;
    };
    const std::vector<Row> rows_before = rows();
    const std::vector<std::string> groups_before = groups();
    const int simulator_mid = SimulatorLogIns();

    ASSERT_TRUE(KillServer());
    // The library sees the loss and pauses before it connects again (it
    // reports the loss once the new attempt has begun); the server is back
    // before the pause ends.
    ASSERT_TRUE(ui().clock().WaitForDeadline(ui().clock().Ticks() + kReconnectPauseMs));
    ASSERT_TRUE(service_.start_server());
    ASSERT_TRUE(ui().RunUntil([&] { return SimulatorLogIns() > simulator_mid; }, std::chrono::seconds(30)));
    ui().Advance(kReconnectPauseMs);
    ASSERT_TRUE(ui().RunUntil([&] { return panel().ReconnectCount() == 1; })) << Log();
    EXPECT_TRUE(LoggedInOrder({"IP Connection Lost", "IP Connection Reconnected"}));
    EXPECT_EQ(kt::client::kStateLoggedIn, State());
    EXPECT_EQ(rows_before, rows());
    EXPECT_EQ(groups_before, groups());

    // The session works again: the conference ends.
    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(ui().RunUntil([&] { return ui().IsVisible(main.m_hWnd, kt::client::IDC_ONHOOK); })) << Log();
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
    for (const Party& p : kParties) EXPECT_EQ(kt::client::kPartyOff, Status(p)) << p.name;
  });
}

// The server is down at log-in. The rig's server is the built-in default
// host, so no second attempt is made: the network-error box comes at once.
TEST_F(ClientOutageE2e, ServerDownAtLogIn) {
  ASSERT_TRUE(service_.stop_server());
  const ktrig::Account account = rig_.account("console1");
  ASSERT_FALSE(account.user.empty());

  Run([&](CTessarovalDlg& main) {
    ui().script().ExpectBox("Log In Failure", kNetworkErrorText, IDOK);
    LogIn(account.user, account.password);
    EXPECT_EQ(1, panel().Session().IsDefaultServer());
    ASSERT_TRUE(WaitBox("Log In Failure")) << Log();
    EXPECT_EQ(kt::client::kStateLoggedOut, State());
    EXPECT_EQ("Network Connection Error", ui().Text(main.m_hWnd, kt::client::IDC_STATUS_PANE));
    EXPECT_EQ(AppTip("Network Error"), Tip());
    EXPECT_EQ(1, login_->Failures());
    EXPECT_TRUE(Logged("IPConnection failed"));
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
  });
}

}  // namespace
