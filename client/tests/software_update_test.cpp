// The software update in the real main window under the headless window
// system: the version order, the update decision of the version answer, the
// "Check for updates..." command, timer 5's idle rule and the silent
// countdown on the harness's clock, the download's results, and the
// updater's signature fetched from a local HTTPS server and checked against
// a key made here. The download dialog's run is replaced by one that writes
// the file and answers the result the case needs; the updater's start is
// recorded by the shell recorder.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "client/HttpDownloadDlg.h"
#include "client/MainWindowMessages.h"
#include "client/SoftwareUpdate.h"
#include "client/UpdateDlg.h"
#include "client/VersionCompare.h"
#include "inet_fixture.h"
#include "kt_test_bmp.h"
#include "main_window_fixture.h"
#include "win32/clock.h"
#include "win32/list_view.h"

namespace {

using namespace kt::client;
using kt::inet::testing::ScopedEnv;

constexpr char kUpdaterBytes[] = "#!/bin/sh\necho updated\n";
constexpr char kLatestText[] =
    "You have the latest version of Tessaroval Desktop. No upgrade is available at this time.";
constexpr char kRequiredText[] =
    "You will not be able to use Tessaroval Desktop until you complete this update. \n\nYou will now be "
    "logged out.";

TEST(VersionOrder, ComparesEachDotSeparatedComponentAsANumberThenItsText) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"3.0", "3.0.1", -1},
      {"3.9", "3.10", -1},
      {"3.10", "3.9", 1},
      {"3.0", "3.0.0", 0},
      {"3.0.0.1", "3.0", 1},
      {"", "", 0},
      {"", "3.0", -1},
      {"3.0", "", 1},
      {"", "0.0", 0},
      {"03.01", "3.1", 0},
      {"3.0b", "3.0", 1},
      {"3.0a", "3.0b", -1},
      {"3.1a", "3.2", -1},
      {"3.x", "3.0", 1},
      {"4", "3.99", 1},
      {"3.", "3.0", 0},
      {"1.99999999999999999999", "1.100000000000000000000", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int order = CompareVersions(c.a, c.b);
    EXPECT_EQ(c.order, order < 0 ? -1 : (order > 0 ? 1 : 0));
    const int reverse = CompareVersions(c.b, c.a);
    EXPECT_EQ(-c.order, reverse < 0 ? -1 : (reverse > 0 ? 1 : 0));
  }
}

// A key pair made for one test; Sign gives the raw signature
// `openssl dgst -sha256 -sign` would.
class UpdateKey {
 public:
  UpdateKey() : key_(EVP_EC_gen("P-256")) {}
  ~UpdateKey() { EVP_PKEY_free(key_); }
  UpdateKey(const UpdateKey&) = delete;
  UpdateKey& operator=(const UpdateKey&) = delete;

  void WritePublic(const std::filesystem::path& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    PEM_write_PUBKEY(f, key_);
    std::fclose(f);
  }
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t size = 0;
    std::string out;
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_) == 1 &&
        EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) == 1) {
      out.resize(size);
      EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(out.data()), &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size());
      out.resize(size);
    }
    EVP_MD_CTX_free(ctx);
    return out;
  }

 private:
  EVP_PKEY* key_;
};

class SoftwareUpdateTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    RegisterUpdateDlgResources();
    std::filesystem::create_directories(root_ / "install");
    const std::vector<std::uint8_t> bmp = kt_test::SolidBmp(8, 8, 0x40);
    for (const char* name : {"logo.bmp", "logo3.bmp"}) {
      std::ofstream(root_ / "install" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    }
    RegisterHttpDownloadDlgResources();
    key_.WritePublic(root_ / "update-key.pem");
    PutMachine("UpdateKeyFile", (root_ / "update-key.pem").string());
    PutMachine("AppUpdatesURL", server_.base() + "/site/qvupdate.exe");
    signature_ = key_.Sign(kUpdaterBytes);
    SetUpdateDownloadRun([this](const std::string& url, const std::string& path) {
      Download d{url, path, main_ && !main_->IsWindowEnabled(), main_ ? main_->m_bAutoUpdateRunning : -1,
                 main_ ? ui().Text(*main_, IDC_STATUS_PANE) : ""};
      downloads_.push_back(d);
      if (result_ == kDownloadComplete) {
        std::ofstream(path, std::ios::binary) << kUpdaterBytes;
      } else {
        std::ofstream(path, std::ios::binary) << "partial";
      }
      return result_;
    });
  }
  void TearDown() override {
    SetUpdateDownloadRun(nullptr);
    MainWindowTest::TearDown();
  }

  // The version answer as the network callback hands it over: versions 1 to
  // 4 and the mandatory flag, then WM_VERSION_INFO handled.
  void Answer(CTessarovalDlg& main, const char* v1, const char* v2, const char* v3, const char* v4,
              int mandatory) {
    main.SetLatestVersions(v1, v3, v2, v4, &mandatory);
    main.SendMessage(WM_VERSION_INFO, 0, 0);
  }
  void LogIn() {
    panel_->SetState(kStateLoggedIn);
    ui().Advance(1000);  // the deferred start, logged in: it opens nothing
    panel_->Take();
  }
  std::vector<std::string> Started() const {
    std::vector<std::string> started;
    for (const auto& call : shell_.Calls())
      started.push_back(call.verb + " " + call.file + " " + call.parameters);
    return started;
  }
  std::string Updater() const { return UpdaterPath().string(); }
  static mode_t Mode(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  // The library calls of `op` made so far.
  int SessionCalls(const char* op) const {
    int count = 0;
    for (const auto& call : panel_->logout_->calls) count += call.op == op;
    return count;
  }
  int VersionRequests() const { return SessionCalls("GetVersionInfo"); }
  static std::vector<std::string> Row(HWND list, int row) {
    std::vector<std::string> cells;
    for (int column = 0; column < 4; ++column) {
      char text[128] = {};
      LVITEMA item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      cells.emplace_back(text);
    }
    return cells;
  }
  static HWND UpdateWindow() { return ::FindWindowA(nullptr, "Software Update Alert"); }

  struct Download {
    std::string url;
    std::string path;
    bool main_disabled;
    int auto_running;
    std::string pane;
  };

  UpdateKey key_;
  TestPki pki_;
  ScopedEnv ca_{"TESSAROVAL_CA_FILE", pki_.ca_file()};
  ScopedEnv https_proxy_{"https_proxy", std::nullopt};
  ScopedEnv all_proxy_{"all_proxy", std::nullopt};
  std::mutex mu_;
  std::string signature_;  // under mu_
  int signature_status_ = 200;
  int file_status_ = 200;
  TestHttpServer server_{
      [this](const HttpExchange& x) {
        std::lock_guard<std::mutex> g(mu_);
        if (x.target == "/site/qvupdate.exe") {
          return HttpReply{
              file_status_, file_status_ == 200 ? "OK" : "No", {}, file_status_ == 200 ? kUpdaterBytes : ""};
        }
        if (x.target != "/site/qvupdate.exe.sig" || signature_status_ != 200) {
          return HttpReply{signature_status_ == 200 ? 404 : signature_status_, "No", {}, ""};
        }
        return HttpReply{200, "OK", {}, signature_};
      },
      pki_.server("IP:127.0.0.1,DNS:localhost")};
  int result_ = kDownloadComplete;
  std::vector<Download> downloads_;
};

// IsUpdateAvailable: the installed client against versions 3 and 1, the
// installed add-in (when there is one) against versions 4 and 2.
TEST_F(SoftwareUpdateTest, TheDecisionComparesTheInstalledVersionsWithTheLatest) {
  struct Case {
    const char* client;
    const char* addin;
    const char* v1;
    const char* v2;
    const char* v3;
    const char* v4;
    int available;
  } cases[] = {
      {"3.0", "", "", "", "", "", 0},
      {"3.0", "", "3.0.1", "", "", "", 1},
      {"3.9", "", "3.10", "", "", "", 1},
      {"3.10", "", "3.9", "", "3.9", "", 0},
      {"3.0", "", "3.0", "", "3.1", "", 1},
      {"3.0", "", "3.0", "9.0", "3.0", "9.0", 0},  // no add-in: its versions never count
      {"3.0", "1.0", "3.0", "1.1", "3.0", "", 1},
      {"3.0", "1.0", "3.0", "", "3.0", "1.0.1", 1},
      {"3.0", "1.0", "3.0", "1.0", "3.0", "1.0", 0},
      {"3.0", "1.2", "2.9", "1.1", "2.0", "1.0", 0},
  };
  Run([&](CTessarovalDlg& main) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.client << "/" << c.addin << " vs " << c.v1 << "," << c.v2 << ","
                                        << c.v3 << "," << c.v4);
      CopyField(main.m_settings.m_szVersionInfo, c.client);
      CopyField(main.m_settings.m_szVersionInfoAddin, c.addin);
      int mandatory = 0;
      main.SetLatestVersions(c.v1, c.v3, c.v2, c.v4, &mandatory);
      EXPECT_EQ(c.available, main.IsUpdateAvailable());
    }
  });
}

TEST_F(SoftwareUpdateTest, ACheckByHandAsksForALogInThenTellsWhatTheServiceAnswers) {
  Run([&](CTessarovalDlg& main) {
    ui().script().ExpectBox("Please Log In", "To check for updates, please log in.", IDOK);
    ui().Command(main, ID_CHECK_UPDATES);
    EXPECT_EQ(0, main.m_bManualUpdateCheck);
    EXPECT_EQ(0, VersionRequests());

    LogIn();
    panel_->logout_->version_info_result = 1;
    ui().script().ExpectBox("Update Information",
                            "Updates are currently unavailable. \nPlease try again at a later time.", IDOK);
    ui().Command(main, ID_CHECK_UPDATES);
    EXPECT_TRUE(Logged("Checking for upgrades..."));
    EXPECT_EQ(1, VersionRequests());

    // The answer without a newer version: the user is told, the manual
    // flag and a waiting start-up dial are cleared (nothing is dialled).
    panel_->logout_->version_info_result = 0;
    ui().Command(main, ID_CHECK_UPDATES);
    EXPECT_EQ(1, main.m_bManualUpdateCheck);
    main.m_nPendingAutoDial = 2;
    ui().script().ExpectBox("Update Information", kLatestText, IDOK);
    Answer(main, "3.0", "", "3.0", "", 0);
    EXPECT_EQ(0, main.m_bManualUpdateCheck);
    EXPECT_EQ(0, main.m_nPendingAutoDial);
    EXPECT_EQ(std::vector<std::string>{}, panel_->Take());

    // A later automatic answer with a newer version is handled as automatic.
    Answer(main, "3.1", "", "3.0", "", 0);
    EXPECT_EQ(1, main.m_bUpdatePending);
    EXPECT_TRUE(downloads_.empty());
  });
}

// A check by hand that finds a newer version downloads at once with the main
// window disabled, checks the signature, makes the updater the user's own
// program and starts it with "/SILENT"; the client ends.
TEST_F(SoftwareUpdateTest, ACheckByHandWithANewerVersionDownloadsChecksAndStartsTheUpdater) {
  std::filesystem::create_directories(DataFolder() / "update");
  std::filesystem::permissions(DataFolder() / "update", std::filesystem::perms(0755));
  const bool ended = Run([&](CTessarovalDlg& main) {
    LogIn();
    main.m_bManualUpdateCheck = 1;
    main.m_nPendingAutoDial = 2;
    Answer(main, "3.0.1", "", "3.0", "", 0);
  });
  EXPECT_TRUE(ended);
  ASSERT_EQ(1u, downloads_.size());
  EXPECT_EQ(server_.base() + "/site/qvupdate.exe", downloads_[0].url);
  EXPECT_EQ(Updater(), downloads_[0].path);
  EXPECT_TRUE(downloads_[0].main_disabled);
  EXPECT_EQ(std::vector<std::string>{"open " + Updater() + " /SILENT"}, Started());
  EXPECT_EQ(0700u, Mode(UpdaterPath()));
  EXPECT_EQ(0700u, Mode(UpdateFolder()));
  const auto exchanges = server_.exchanges();
  ASSERT_EQ(1u, exchanges.size());
  EXPECT_EQ("/site/qvupdate.exe.sig", exchanges[0].target);
}

// Each way the updater fails its check is a failed download: the file goes,
// nothing is started, an optional update is pending again; a mandatory one
// tells the user why and logs out.
TEST_F(SoftwareUpdateTest, AnUpdaterThatFailsItsCheckIsAFailedDownload) {
  struct Case {
    const char* name;
    int status;            // of the signature's address
    bool wrong_signature;  // signed over other bytes
    bool key_setting;      // UpdateKeyFile set
    int mandatory;
    const char* reason;
  } cases[] = {
      {"bad signature", 200, true, true, 0, nullptr},
      {"no signature", 404, false, true, 0, nullptr},
      {"no key setting", 200, false, false, 0, nullptr},
      {"bad signature, mandatory", 200, true, true, 1, "the update's signature is not valid"},
      {"no signature, mandatory", 404, false, true, 1, "no signature was found (HTTP 404)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> g(mu_);
      signature_status_ = c.status;
      signature_ = c.wrong_signature ? key_.Sign("other bytes") : key_.Sign(kUpdaterBytes);
    }
    PutMachine("UpdateKeyFile", c.key_setting ? (root_ / "update-key.pem").string() : "");
    downloads_.clear();
    const bool ended = Run([&](CTessarovalDlg& main) {
      LogIn();
      main.m_bManualUpdateCheck = 1;
      if (c.mandatory) {
        ui().script().ExpectBox("File Download Failed",
                                std::string("The software update failed: ") + c.reason +
                                    ".\r\n\r\nIf this problem persists, please contact us for assistance.",
                                IDOK);
        ui().script().ExpectBox("Update Required", kRequiredText, IDOK);
      }
      Answer(main, "3.1", "", "3.0", "", c.mandatory);
      EXPECT_EQ(1u, downloads_.size());
      EXPECT_FALSE(std::filesystem::exists(UpdaterPath()));
      EXPECT_EQ(c.mandatory ? 0 : 1, main.m_bUpdatePending);
      EXPECT_TRUE(main.IsWindowEnabled());
      EXPECT_EQ(kt::clock::Time(), panel_->last_activity);
      EXPECT_EQ(c.mandatory, SessionCalls("Logout"));
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(Started().empty());
    EXPECT_TRUE(Logged("The downloaded update was refused"));
  }
}

// The dialog's results other than a complete file: 0 (the service is not
// available) leaves the update pending; a cancelled mandatory download logs
// the user out with "Update Required"; the file goes either way.
TEST_F(SoftwareUpdateTest, ADownloadThatDoesNotCompleteLeavesTheUpdatePendingOrLogsOut) {
  struct Case {
    int result;
    int mandatory;
    int pending;
    int logouts;
  } cases[] = {
      {kDownloadUnavailable, 0, 1, 0}, {kDownloadUnavailable, 1, 1, 0}, {kDownloadCancelled, 0, 1, 0},
      {kDownloadFailed, 0, 1, 0},      {kDownloadCancelled, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "result " << c.result << ", mandatory " << c.mandatory);
    result_ = c.result;
    downloads_.clear();
    Run([&](CTessarovalDlg& main) {
      LogIn();
      if (c.logouts) ui().script().ExpectBox("Update Required", kRequiredText, IDOK);
      Answer(main, "3.1", "", "3.0", "", c.mandatory);
      if (!c.mandatory) {
        // An optional update runs at once only when asked for by hand.
        EXPECT_TRUE(downloads_.empty());
        main.m_bManualUpdateCheck = 1;
        Answer(main, "3.1", "", "3.0", "", c.mandatory);
      }
      EXPECT_EQ(1u, downloads_.size());
      EXPECT_EQ(c.pending, main.m_bUpdatePending);
      EXPECT_FALSE(std::filesystem::exists(UpdaterPath()));
      EXPECT_EQ(c.logouts, SessionCalls("Logout"));
    });
    EXPECT_TRUE(Started().empty());
    EXPECT_TRUE(server_.exchanges().empty());
  }
}

// An update folder that is a link, or not the user's, is refused before
// anything is downloaded.
TEST_F(SoftwareUpdateTest, AnUpdateFolderThatIsALinkIsRefused) {
  std::filesystem::create_directories(root_ / "elsewhere");
  std::filesystem::create_directories(DataFolder());
  std::filesystem::create_directory_symlink(root_ / "elsewhere", DataFolder() / "update");
  Run([&](CTessarovalDlg& main) {
    LogIn();
    main.m_bManualUpdateCheck = 1;
    ui().script().ExpectBox("Update Error",
                            "There was an error retrieving the update. If this problem persists, please "
                            "contact us for assistance.",
                            IDOK);
    Answer(main, "3.1", "", "3.0", "", 0);
    EXPECT_TRUE(downloads_.empty());
    EXPECT_TRUE(main.IsWindowEnabled());
  });
  EXPECT_TRUE(Started().empty());
}

// A start-up dial request that waits when the answer arrives is carried out
// after it, whether or not an optional update exists; an optional update
// found then is not marked pending.
TEST_F(SoftwareUpdateTest, AWaitingStartUpDialIsCarriedOutAfterTheAnswer) {
  Run([&](CTessarovalDlg& main) {
    LogIn();
    for (const char* latest : {"3.0", "3.1"}) {
      SCOPED_TRACE(latest);
      main.m_bLoginCompleting = 1;
      main.m_nPendingAutoDial = 2;
      Answer(main, latest, "", "3.0", "", 0);
      EXPECT_EQ(0, main.m_bLoginCompleting);
      EXPECT_EQ(std::vector<std::string>{"DialSelectedParty"}, panel_->Take());
      EXPECT_EQ(0, main.m_nPendingAutoDial);
      EXPECT_EQ(0, main.m_bUpdatePending);
    }
    EXPECT_TRUE(downloads_.empty());
  });
}

// A mandatory update that failed before is tried again at a timer 5 tick
// once the panel has been idle for more than 900 seconds.
TEST_F(SoftwareUpdateTest, APendingMandatoryUpdateRunsAfterFifteenIdleMinutes) {
  result_ = kDownloadUnavailable;
  Run([&](CTessarovalDlg& main) {
    LogIn();
    Answer(main, "3.1", "", "3.0", "", 1);
    ASSERT_EQ(1u, downloads_.size());
    ASSERT_EQ(1, main.m_bUpdatePending);
    main.StartUpdateTimer();
    panel_->last_activity = kt::clock::Time();  // idle exactly 900 s at the tick: not yet
    ui().Advance(kUpdateCheckMs);
    EXPECT_EQ(1u, downloads_.size());
    ui().Advance(kUpdateCheckMs);
    EXPECT_EQ(2u, downloads_.size());
    EXPECT_TRUE(downloads_[1].main_disabled);
    EXPECT_EQ(1, main.m_bUpdatePending);  // unavailable again
  });
}

// An optional update found at log-in waits: a timer 5 tick starts the silent
// countdown only when the client is logged in, the panel has been idle for
// more than an hour and no party is on the call.
TEST_F(SoftwareUpdateTest, AnOptionalUpdateWaitsForAnIdleHourWithNoPartyOnTheCall) {
  Run([&](CTessarovalDlg& main) {
    LogIn();
    Answer(main, "3.1", "", "3.0", "", 0);
    EXPECT_EQ(1, main.m_bUpdatePending);
    main.StartUpdateTimer();
    panel_->last_activity = kt::clock::Time() + 900 - 3600;  // 3,600 s idle at the first tick
    ui().Advance(kUpdateCheckMs);
    EXPECT_EQ(nullptr, UpdateWindow());
    panel_->active = 1;
    ui().Advance(kUpdateCheckMs);
    EXPECT_EQ(nullptr, UpdateWindow());
    panel_->active = 0;
    panel_->SetState(kStateLoggedOut);
    ui().Advance(kUpdateCheckMs);
    EXPECT_EQ(nullptr, UpdateWindow());
    EXPECT_EQ(1, main.m_bUpdatePending);
    panel_->SetState(kStateLoggedIn);
    ui().Advance(kUpdateCheckMs);
    const HWND alert = UpdateWindow();
    ASSERT_NE(nullptr, alert);
    EXPECT_FALSE(::IsWindowVisible(alert));
    EXPECT_EQ(0, main.m_bUpdatePending);
    EXPECT_EQ("30", ui().Text(alert, IDC_UPDATE_COUNTDOWN));
    EXPECT_EQ(
        "A newer version of Tessaroval Desktop is now available. To ensure you have the latest enhancements, "
        "we "
        "recommend installing the update now.",
        ui().Text(alert, IDC_UPDATE_TEXT));
    // The component list (never shown): the client and the add-in rows.
    const HWND list = ::GetDlgItem(alert, IDC_UPDATE_COMPONENTS);
    EXPECT_FALSE(::IsWindowVisible(list));
    EXPECT_EQ(2, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"Tessaroval - Client", "3.0", "3.1", "Out of date"}), Row(list, 0));
    EXPECT_EQ((std::vector<std::string>{"Tessaroval - Addin", "", "", "Current"}), Row(list, 1));
    const auto skin = kt::skin::SkinCalls();
    const DWORD countdown = kt::ui::HwndToValue(::GetDlgItem(alert, IDC_UPDATE_COUNTDOWN));
    EXPECT_TRUE(std::any_of(skin.begin(), skin.end(), [&](const kt::skin::SkinCall& c) {
      return c.dispid == 6 && c.args.size() == 2 && c.args[0].ToLong() == static_cast<LONG>(countdown) &&
             c.args[1].ToLong() == 1;
    }));
    ui().Advance(1000);
    EXPECT_EQ("29", ui().Text(alert, IDC_UPDATE_COUNTDOWN));
    EXPECT_TRUE(downloads_.empty());

    // Prepared for a mandatory update: the template's text, no countdown.
    main.m_bUpdateMandatory = 1;
    main.ShowUpdateDlg();
    EXPECT_EQ(kUpdateTemplateText, ui().Text(alert, IDC_UPDATE_TEXT));
    ui().Advance(5000);
    EXPECT_EQ("30", ui().Text(alert, IDC_UPDATE_COUNTDOWN));
  });
}

// The countdown's end: with the user active in its last 30 seconds nothing
// happens and the status pane is free again; otherwise the silent download
// runs and its updater starts.
TEST_F(SoftwareUpdateTest, TheCountdownsEndDownloadsOnlyWhenTheUserStayedAway) {
  for (const bool user_active : {true, false}) {
    SCOPED_TRACE(user_active ? "user active" : "user away");
    downloads_.clear();
    const bool ended = Run([&](CTessarovalDlg& main) {
      LogIn();
      Answer(main, "3.1", "", "3.0", "", 0);
      main.SetMiscInfo("Ready");
      panel_->last_activity = kt::clock::Time() - 7200;
      main.StartUpdateTimer();
      ui().Advance(kUpdateCheckMs);  // the countdown starts
      ASSERT_NE(nullptr, UpdateWindow());
      ui().Advance(29000);
      EXPECT_EQ("1", ui().Text(UpdateWindow(), IDC_UPDATE_COUNTDOWN));
      if (user_active) panel_->last_activity = kt::clock::Time() - 5;
      ui().Advance(1000);
      if (user_active) {
        EXPECT_TRUE(downloads_.empty());
        EXPECT_EQ(0, main.m_bAutoUpdateRunning);
        EXPECT_EQ(0, main.m_bUpdatePending);
        main.SetMiscInfo("Ready");
        EXPECT_EQ("Ready", ui().Text(main, IDC_STATUS_PANE));
        ui().Advance(5000);
        EXPECT_TRUE(downloads_.empty());
      }
    });
    EXPECT_EQ(!user_active, ended);
    if (user_active) {
      EXPECT_TRUE(Started().empty());
    } else {
      ASSERT_EQ(1u, downloads_.size());
      EXPECT_EQ(1, downloads_[0].auto_running);
      EXPECT_EQ("Downloading software update...", downloads_[0].pane);
      EXPECT_FALSE(downloads_[0].main_disabled);
      EXPECT_EQ(std::vector<std::string>{"open " + Updater() + " /SILENT"}, Started());
    }
  }
}

// A silent download that fails: "Software download aborted", the update is
// pending again and the status pane is free.
TEST_F(SoftwareUpdateTest, AFailedSilentDownloadLeavesTheUpdatePending) {
  result_ = kDownloadFailed;
  Run([&](CTessarovalDlg& main) {
    LogIn();
    Answer(main, "3.1", "", "3.0", "", 0);
    panel_->last_activity = kt::clock::Time() - 7200;
    main.StartUpdateTimer();
    ui().Advance(kUpdateCheckMs + 30000);
    ASSERT_EQ(1u, downloads_.size());
    EXPECT_EQ(0, main.m_bAutoUpdateRunning);
    EXPECT_EQ(1, main.m_bUpdatePending);
    EXPECT_EQ("Software download aborted", ui().Text(main, IDC_STATUS_PANE));
    EXPECT_EQ(kt::clock::Time(), panel_->last_activity);
    EXPECT_FALSE(std::filesystem::exists(UpdaterPath()));
  });
  EXPECT_TRUE(Started().empty());
}

// "Update Later" stops the countdown, keeps the update pending and carries
// out a waiting start-up dial; "Update Now" downloads at once.
TEST_F(SoftwareUpdateTest, UpdateLaterWaitsAndUpdateNowDownloadsAtOnce) {
  Run([&](CTessarovalDlg& main) {
    LogIn();
    Answer(main, "3.1", "", "3.0", "", 0);
    // No dial pending: the answer lets the panel dial the parties it holds.
    EXPECT_EQ(std::vector<std::string>{"DialHeldParties"}, panel_->Take());
    main.ShowUpdateDlg();
    const HWND alert = UpdateWindow();
    ASSERT_NE(nullptr, alert);
    ui().Advance(5000);
    main.m_nPendingAutoDial = 2;
    ::SendMessageA(alert, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(1, main.m_bUpdatePending);
    EXPECT_EQ(std::vector<std::string>{"DialSelectedParty"}, panel_->Take());
    EXPECT_EQ(kt::clock::Time(), panel_->last_activity);
    ui().Advance(60000);
    EXPECT_TRUE(downloads_.empty());
    EXPECT_EQ("25", ui().Text(alert, IDC_UPDATE_COUNTDOWN));

    // Prepared again: the countdown restarts at 30.
    main.ShowUpdateDlg();
    EXPECT_EQ("30", ui().Text(alert, IDC_UPDATE_COUNTDOWN));
    ::SendMessageA(alert, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(1u, downloads_.size());
  EXPECT_EQ(std::vector<std::string>{"open " + Updater() + " /SILENT"}, Started());
}

// The real download dialog against the local HTTPS server: a complete file
// whose signature verifies is started; a 404 or a wrong signature leaves
// nothing behind and the update pending.
TEST_F(SoftwareUpdateTest, TheDownloadDialogFetchesTheUpdaterThenItsSignatureIsChecked) {
  SetUpdateDownloadRun(nullptr);
  struct Case {
    const char* name;
    int file_status;
    bool wrong_signature;
    bool started;
  } cases[] = {
      {"not found", 404, false, false},
      {"wrong signature", 200, true, false},
      {"verified", 200, false, true},  // last: the shell's record keeps its start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> g(mu_);
      file_status_ = c.file_status;
      signature_ = c.wrong_signature ? key_.Sign("other bytes") : key_.Sign(kUpdaterBytes);
    }
    const std::size_t before = server_.exchanges().size();
    const bool ended = Run([&](CTessarovalDlg& main) {
      LogIn();
      main.m_bManualUpdateCheck = 1;
      Answer(main, "3.1", "", "3.0", "", 0);
      if (!c.started) {
        EXPECT_EQ(1, main.m_bUpdatePending);
        EXPECT_FALSE(std::filesystem::exists(UpdaterPath()));
      }
    });
    EXPECT_EQ(c.started, ended);
    const auto exchanges = server_.exchanges();
    ASSERT_LT(before, exchanges.size());
    EXPECT_EQ("/site/qvupdate.exe", exchanges[before].target);
    EXPECT_EQ(c.file_status == 200 ? before + 2 : before + 1, exchanges.size());
    if (c.started) {
      EXPECT_EQ(std::vector<std::string>{"open " + Updater() + " /SILENT"}, Started());
      EXPECT_EQ(0700u, Mode(UpdaterPath()));
      std::ifstream in(UpdaterPath(), std::ios::binary);
      EXPECT_EQ(kUpdaterBytes, std::string(std::istreambuf_iterator<char>(in), {}));
    } else {
      EXPECT_TRUE(Started().empty());
    }
  }
}

}  // namespace
