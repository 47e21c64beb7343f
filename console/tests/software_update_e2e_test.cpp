// The software update end to end: the real client (main window, conference
// panel, log-in dialog, network library, download dialog) against the rig's
// Jabber server and the run's simulator, whose accounts answer the versions
// that call for an update, and whose HTTPS update site serves the test
// updater, its signature, and one path for each way a download goes wrong.
//
// The installed client is 3.0 and the accounts offer 3.10, newer only when
// versions are compared number by number. The client checks the updater's
// signature against the site's public key (UpdateKeyFile) before it starts
// it. Starting goes through the shell, which the harness records rather than
// carries out; the test then runs the recorded command itself, so that the
// updater that was downloaded, checked and made executable is what runs, and
// reads what it recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/HttpDownloadDlg.h"
#include "client/SoftwareUpdate.h"
#include "client/TessarovalDlg.h"
#include "client/UpdateDlg.h"
#include "client_e2e_fixture.h"

namespace {

constexpr char kDownloadEnded[] = "Software update download ended with";
constexpr char kUpdaterStarted[] = "The updater was started";
// Timer 5's period and the idle time an optional update waits for.
constexpr std::uint64_t kUpdateTickMs = 900000;

class SoftwareUpdateE2e : public ClientE2e {
 protected:
  void SetUp() override {
    ClientE2e::SetUp();
    std::string error;
    ASSERT_TRUE(ktrig::load(rig_, &error)) << error;
    site_ = rig_.raw("RIG_KQVSIM_SITE");
    ASSERT_EQ(0u, site_.rfind("https://localhost:", 0)) << "the simulator publishes no update site";
    // The download dialog's picture, as installed.
    fs::copy_file(KT_LOGO_BMP, root_ / "install" / "logo3.bmp");
    PutMachine("VersionInfo", "3.0");
    PutMachine("UpdateKeyFile", rig_.raw("RIG_KQVSIM_SITE_KEY"));
    UseSite("/qvupdate.exe");
  }

  void UseSite(const std::string& path) { PutMachine("AppUpdatesURL", site_ + path); }

  // Logs in with the account of UseAccount (called before Run, since the
  // client reads its settings at start); true once logged in and the version
  // answer (which the library asks for by itself) was handled.
  ::testing::AssertionResult LogInAs(CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    if (!ui().RunUntil([&] { return State() == kt::client::kStateLoggedIn; }))
      return ::testing::AssertionFailure() << "not logged in (state " << State() << ")\n" << Log();
    if (!ui().RunUntil([&] { return main.LatestVersion(1)[0] != '\0' && main.m_bLoginCompleting == 0; }))
      return ::testing::AssertionFailure() << "no version answer\n" << Log();
    return ::testing::AssertionSuccess();
  }

  int Count(const std::string& text) const {
    const std::string log = Log();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // Pumps until the log holds one more download's end than `before`.
  bool WaitDownloadEnded(int before) {
    return ui().RunUntil([&] { return Count(kDownloadEnded) > before; });
  }
  // "Check for updates..." from the menu.
  void CheckForUpdates(CTessarovalDlg& main) { ui().Command(main.m_hWnd, kt::client::ID_CHECK_UPDATES); }

  // The updater start the shell was asked for: one call, the checked file,
  // "/SILENT", and the file as only the user may run it.
  ::testing::AssertionResult UpdaterStartRecorded() {
    const auto calls = shell_.Calls();
    if (calls.size() != 1) return ::testing::AssertionFailure() << calls.size() << " shell calls";
    const auto& call = calls.front();
    if (call.file != kt::client::UpdaterPath().string() || call.parameters != "/SILENT")
      return ::testing::AssertionFailure() << "started " << call.file << " with " << call.parameters;
    struct stat st {};
    if (::stat(call.file.c_str(), &st) != 0) return ::testing::AssertionFailure() << call.file << " is gone";
    if ((st.st_mode & 0777) != 0700)
      return ::testing::AssertionFailure() << "mode " << std::oct << (st.st_mode & 0777);
    struct stat folder {};
    if (::stat(kt::client::UpdateFolder().c_str(), &folder) != 0 || (folder.st_mode & 0777) != 0700)
      return ::testing::AssertionFailure() << "the update folder is not 0700";
    return ::testing::AssertionSuccess();
  }

  // Runs the recorded updater with its parameters as the shell would (an
  // argument list) and answers what it recorded, one argument a line.
  std::string RunRecordedUpdater() {
    const auto calls = shell_.Calls();
    if (calls.empty()) return "(no call)";
    const std::string file = calls.front().file;
    const std::string parameters = calls.front().parameters;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(file.c_str(), file.c_str(), parameters.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return "(the updater failed)";
    std::ifstream in(root_ / "updater-ran");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool UpdaterFileGone() const { return !fs::exists(kt::client::UpdaterPath()); }

  ktrig::RigEnv rig_;
  std::string site_;
};

// Found at log-in, an optional update waits for an idle hour, then counts
// down silently; "Update Later" ends the countdown: nothing is downloaded,
// the update is pending again and the status pane is freed.
TEST_F(SoftwareUpdateE2e, OptionalUpdateAtLogInIsDeclined) {
  UseAccount("update1");
  Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(LogInAs(main));
    EXPECT_EQ(1, main.m_bUpdatePending);
    EXPECT_EQ(0, main.m_bUpdateMandatory);
    EXPECT_STREQ("3.10.0.0", main.LatestVersion(1));
    // Not before an hour without activity, and only at a timer 5 tick.
    ui().Advance(4 * kUpdateTickMs);
    EXPECT_EQ(1, main.m_bUpdatePending) << "an hour has not passed since the log-in's activity";
    const HWND alert_before = ::FindWindowA(nullptr, "Software Update Alert");
    EXPECT_TRUE(alert_before == nullptr || !::IsWindowVisible(alert_before));
    ui().Advance(kUpdateTickMs);
    const HWND alert = ::FindWindowA(nullptr, "Software Update Alert");
    ASSERT_NE(nullptr, alert) << Log();
    EXPECT_FALSE(::IsWindowVisible(alert)) << "the countdown is silent";
    EXPECT_EQ(0, main.m_bUpdatePending);
    ui().Advance(10 * kt::client::kCountdownTickMs);
    EXPECT_EQ("20", ui().Text(alert, kt::client::IDC_UPDATE_COUNTDOWN));

    ::SendMessageA(alert, WM_COMMAND, IDCANCEL, 0);  // "Update Later"
    EXPECT_EQ(1, main.m_bUpdatePending);
    ui().Advance(30 * kt::client::kCountdownTickMs);
    EXPECT_EQ(0, Count(kDownloadEnded)) << "the countdown did not go on";
    EXPECT_EQ(0, main.m_bAutoUpdateRunning);
    EXPECT_TRUE(shell_.Calls().empty());
    EXPECT_TRUE(UpdaterFileGone());
    EXPECT_EQ(kt::client::kStateLoggedIn, State());
  });
}

// "Check for updates..." with a newer version: the download at once, the
// signature checked, the updater started with "/SILENT", the client ended.
TEST_F(SoftwareUpdateE2e, ManualCheckDownloadsChecksAndStartsTheUpdater) {
  UseAccount("update2");
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(LogInAs(main));
    CheckForUpdates(main);
    ASSERT_TRUE(ui().RunUntil([&] { return Logged(kUpdaterStarted); })) << Log();
    EXPECT_TRUE(Logged("Checking for upgrades..."));
    EXPECT_TRUE(Logged(std::string(kDownloadEnded) + " 1"));
    EXPECT_TRUE(UpdaterStartRecorded());
  })) << "the client ended";
  EXPECT_EQ("/SILENT\n", RunRecordedUpdater());
}

// A mandatory update runs at once when the answer arrives at log-in.
TEST_F(SoftwareUpdateE2e, MandatoryUpdateRunsAtLogIn) {
  UseAccount("mandatory1");
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(LogInAs(main));
    ASSERT_TRUE(ui().RunUntil([&] { return Logged(kUpdaterStarted); })) << Log();
    EXPECT_EQ(1, main.m_bUpdateMandatory);
    EXPECT_TRUE(UpdaterStartRecorded());
  })) << "the client ended";
  EXPECT_EQ("/SILENT\n", RunRecordedUpdater());
}

// The idle road: after an hour without activity and no party on the call,
// timer 5 starts the silent countdown; at its end the status pane says so,
// the updater is downloaded, checked and started, and the client ends.
TEST_F(SoftwareUpdateE2e, IdleClientUpdatesAfterTheSilentCountdown) {
  UseAccount("update3");
  EXPECT_TRUE(Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(LogInAs(main));
    ASSERT_EQ(1, main.m_bUpdatePending);
    ui().Advance(5 * kUpdateTickMs);
    ASSERT_NE(nullptr, ::FindWindowA(nullptr, "Software Update Alert")) << Log();
    ui().Advance((kt::client::kCountdownSeconds - 1) * kt::client::kCountdownTickMs);
    EXPECT_EQ(0, Count(kDownloadEnded));
    ui().Advance(kt::client::kCountdownTickMs);
    ASSERT_TRUE(ui().RunUntil([&] { return Logged(kUpdaterStarted); })) << Log();
    EXPECT_EQ(0, main.m_bAutoUpdateRunning) << "cleared once the download ended";
    EXPECT_TRUE(UpdaterStartRecorded());
  })) << "the client ended";
  EXPECT_EQ("/SILENT\n", RunRecordedUpdater());
}

// No newer version: the manual check says so and nothing is downloaded.
TEST_F(SoftwareUpdateE2e, ManualCheckWithoutANewerVersion) {
  UseAccount("current1");
  Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(LogInAs(main));
    EXPECT_EQ(0, main.m_bUpdatePending);
    ui().script().ExpectBox("Update Information",
                            std::string("You have the latest version of ") + main.m_settings.m_szAppName +
                                " Desktop. No upgrade is available at this time.",
                            IDOK);
    CheckForUpdates(main);
    ASSERT_TRUE(WaitBox("Update Information")) << Log();
    EXPECT_EQ(0, main.m_bManualUpdateCheck);
    EXPECT_EQ(0, Count(kDownloadEnded));
    EXPECT_TRUE(shell_.Calls().empty());
  });
}

// A download that goes wrong, through "Check for updates..." of an optional
// update: no updater runs, no file is left, the update is pending again and
// the client stays logged in.
struct FailedDownload {
  const char* account;
  const char* path;
  const char* logged;  // what the log says of it
};

void PrintTo(const FailedDownload& c, std::ostream* out) { *out << c.account << " " << c.path; }

class SoftwareUpdateFailureE2e : public SoftwareUpdateE2e,
                                 public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(SoftwareUpdateFailureE2e, NoUpdaterRunsAndTheClientRunsOn) {
  const FailedDownload& c = GetParam();
  UseSite(c.path);
  UseAccount(c.account);
  Run([&](CTessarovalDlg& main) {
    ASSERT_TRUE(LogInAs(main));
    ASSERT_EQ(1, main.m_bUpdatePending);
    const int before = Count(kDownloadEnded);
    CheckForUpdates(main);
    ASSERT_TRUE(WaitDownloadEnded(before)) << Log();
    ui().RunUntilIdle();
    EXPECT_TRUE(Logged(c.logged)) << Log();
    EXPECT_TRUE(shell_.Calls().empty());
    EXPECT_FALSE(Logged(kUpdaterStarted));
    EXPECT_TRUE(UpdaterFileGone());
    EXPECT_EQ(1, main.m_bUpdatePending);
    EXPECT_EQ(kt::client::kStateLoggedIn, State());
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
  });
  EXPECT_FALSE(fs::exists(root_ / "updater-ran"));
}

INSTANTIATE_TEST_SUITE_P(
    Site, SoftwareUpdateFailureE2e,
    ::testing::Values(
        FailedDownload{"update4", "/badsig/qvupdate.exe", "The downloaded update was refused"},
        FailedDownload{"update5", "/nosig/qvupdate.exe", "The downloaded update was refused"},
        FailedDownload{"update6", "/missing/qvupdate.exe", "Software update download ended with 3"},
        FailedDownload{"update7", "/cut/qvupdate.exe", "Software update download ended with 3"},
        FailedDownload{"update8", "/tohttp/qvupdate.exe", "Software update download ended with 3"},
        FailedDownload{"update9", "/busy/qvupdate.exe", "Software update download ended with 0"}),
    [](const ::testing::TestParamInfo<FailedDownload>& info) { return std::string(info.param.account); });

// A mandatory update whose updater does not verify: the user is told the
// download failed and that the update is required, and is logged out.
TEST_F(SoftwareUpdateE2e, MandatoryUpdateWithABadSignatureLogsOut) {
  UseSite("/badsig/qvupdate.exe");
  UseAccount("mandatory2");
  Run([&](CTessarovalDlg& main) {
    ui().script().ExpectBox("File Download Failed", "", IDOK);
    ui().script().ExpectBox("Update Required",
                            std::string("You will not be able to use ") + main.m_settings.m_szAppName +
                                " Desktop until you complete this update. \n\nYou will now be logged out.",
                            IDOK);
    // The answer's download runs inside the log-in's handling: the boxes
    // come and the log-out follows before the test looks again.
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitBox("Update Required")) << Log();
    EXPECT_TRUE(Logged("The downloaded update was refused: the update's signature is not valid")) << Log();
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kt::client::kStateLoggedOut; })) << Log();
    EXPECT_EQ(1, main.m_bUpdateMandatory);
    EXPECT_TRUE(shell_.Calls().empty());
    EXPECT_TRUE(UpdaterFileGone());
  });
  EXPECT_FALSE(fs::exists(root_ / "updater-ran"));
}

}  // namespace
