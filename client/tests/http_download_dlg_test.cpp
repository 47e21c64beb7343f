// The download dialog run modally under the headless harness against a local
// HTTPS (or plain HTTP) server, with no main window (so no update is
// mandatory and no logo is loaded). A gate holds the body back where a test needs
// the worker waiting, so that the fake clock can move meanwhile: the 20 s
// stall timer, the 5 s abort timer, the 10 s receive time-out and the rate
// (bytes per millisecond since the last refresh) all run on that clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/HttpDownloadDlg.h"
#include "client/LogMessage.h"
#include "http_download_fixture.h"
#include "test_http_server.h"
#include "ui_harness_root.h"
#include "win32/common_controls.h"
#include "win32/internet_error_dlg.h"

using namespace kt::client;

namespace {

using namespace std::chrono_literals;
using kt_download_test::DownloadServer;

// Notes what the controls show each time the worker changes them.
class RecordingDownloadDlg : public CHttpDownloadDlg {
 public:
  std::vector<std::string> Seen() const {
    std::lock_guard<std::mutex> g(mu_);
    return seen_;
  }
  bool Saw(const std::string& entry) const {
    const auto seen = Seen();
    return std::find(seen.begin(), seen.end(), entry) != seen.end();
  }
  std::string SeenText() const {
    std::string all;
    for (const std::string& s : Seen()) all += s + "\n";
    return all;
  }

 protected:
  BOOL OnInitDialog() override {
    window_ = m_hWnd;
    return CHttpDownloadDlg::OnInitDialog();
  }
  void SetPercentage(int nPercentage) override {
    CHttpDownloadDlg::SetPercentage(nPercentage);
    Note("caption " + WindowText(window_));
  }
  void SetProgressRange(DWORD dwFileSize) override {
    CHttpDownloadDlg::SetProgressRange(dwFileSize);
    PBRANGE range{};
    ::SendDlgItemMessageA(window_, IDC_DOWNLOAD_PROGRESS, PBM_GETRANGE, TRUE,
                          reinterpret_cast<LPARAM>(&range));
    Note("range " + std::to_string(range.iLow) + "-" + std::to_string(range.iHigh));
  }
  void SetProgress(DWORD dwBytesRead) override {
    CHttpDownloadDlg::SetProgress(dwBytesRead);
    Note("progress " +
         std::to_string(::SendDlgItemMessageA(window_, IDC_DOWNLOAD_PROGRESS, PBM_GETPOS, 0, 0)));
  }
  void SetTransferRate(double rate) override {
    CHttpDownloadDlg::SetTransferRate(rate);
    Note("rate " + ItemText(IDC_DOWNLOAD_RATE));
  }
  void SetTimeLeft(DWORD seconds, DWORD total, DWORD length) override {
    CHttpDownloadDlg::SetTimeLeft(seconds, total, length);
    Note("left " + ItemText(IDC_DOWNLOAD_TIMELEFT));
  }
  void SetStatus(const std::string& text) override {
    CHttpDownloadDlg::SetStatus(text);
    Note("status " + ItemText(IDC_DOWNLOAD_STATUS));
  }

 private:
  static std::string WindowText(HWND window) {
    char text[256] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
  }
  std::string ItemText(int id) const { return WindowText(::GetDlgItem(window_, id)); }
  void Note(std::string entry) {
    std::lock_guard<std::mutex> g(mu_);
    seen_.push_back(std::move(entry));
  }

  std::atomic<HWND> window_{nullptr};
  mutable std::mutex mu_;
  std::vector<std::string> seen_;
};

std::string Body(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7919 + i / 256) & 0xFF);
  return body;
}

// "ann:s3cret" in base64.
constexpr char kAnnBasic[] = "Basic YW5uOnMzY3JldA==";

class HttpDownloadDlgTest : public UiHarnessRoot {
 protected:
  void SetUp() override {
    UiHarnessRoot::SetUp();
    ui().script().SetStuckLimit(10s);
    RegisterHttpDownloadDlgResources();
    target_ = (root_ / "update.bin").string();
  }

  int Run(CHttpDownloadDlg& dialog, const std::string& url) {
    dialog.m_sURLToDownload = url;
    dialog.m_sFileToDownloadInto = target_;
    return static_cast<int>(dialog.DoModal());
  }
  std::string Url(const std::string& path) const { return net_.server->base() + path; }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Log() { return Read(kt::client::DataFolder() / "KQV.LOG"); }
  static std::string ErrorLog() { return Read(kt::client::DataFolder() / "ERROR.LOG"); }
  bool TargetExists() const { return std::filesystem::exists(target_); }
  std::string Target() const {
    std::ifstream in(target_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs the queue until the worker waits for more of the body after the
  // `received` bytes the server let out, with the receive time-out ending at
  // tick `deadline` (the queue keeps carrying its texts). A byte still on
  // its way would start that time-out again.
  void WaitForRead(std::uint64_t deadline, std::uint64_t received) {
    ASSERT_TRUE(ui().RunUntil([&] {
      return kt::inet::WaitForBodyWait(received, 0ms) && ui().clock().WaitForDeadline(deadline, 1ms);
    })) << "no read waits after "
        << received << " bytes until " << deadline;
  }

  DownloadServer net_;
  std::string target_;
};

TEST_F(HttpDownloadDlgTest, ACompleteDownloadShowsProgressRateAndTimeLeft) {
  const std::string body = Body(10000);
  net_.Serve([&](const HttpExchange&) { return net_.Paced(body); });
  net_.gate.Allow(2500);
  RecordingDownloadDlg dialog;
  ui().script().OnModal(IDD_HTTP_DOWNLOAD, [&](HWND window) {
    // Two reads of 1,024 bytes; the third waits for more.
    ASSERT_TRUE(ui().RunUntil([&] { return dialog.Saw("progress 2"); })) << dialog.SeenText();
    WaitForRead(kDownloadNetworkTimeoutMs, 2560);
    EXPECT_EQ("A newer version of Tessaroval Desktop is now available:",
              ui().Text(window, IDC_DOWNLOAD_FILEDESC));
    EXPECT_EQ("+ Retrieving the update...", ui().Text(window, IDC_DOWNLOAD_STATUS));
    kt::ui::AnimationState animation;
    ASSERT_TRUE(kt::ui::GetAnimationState(::GetDlgItem(window, IDC_DOWNLOAD_ANIMATE), &animation));
    EXPECT_EQ("#309", animation.clip);
    EXPECT_TRUE(animation.playing);
    ui().Advance(2000);
    net_.gate.Open();
  });
  EXPECT_EQ(kDownloadComplete, Run(dialog, Url("/updates/setup.bin")));
  EXPECT_EQ(body, Target());
  const std::string seen = dialog.SeenText();
  for (const char* entry :
       {"status Getting file information", "range 0-10", "caption 10% of setup.bin Completed",
        "caption 51% of setup.bin Completed", "caption 100% of setup.bin Completed", "progress 9",
        "rate 1.54 KB/Sec", "left 4 sec (3.0 KB of 9.8 KB copied)"}) {
    EXPECT_TRUE(dialog.Saw(entry)) << entry << "\n" << seen;
  }
  EXPECT_NE(std::string::npos, seen.find("status Connected to ")) << seen;
  // The rate and time left change at most once a second: once here.
  const std::vector<std::string> entries = dialog.Seen();
  EXPECT_EQ(1, std::count_if(entries.begin(), entries.end(),
                             [](const std::string& s) { return s.rfind("rate ", 0) == 0; }))
      << seen;
  const HttpExchange request = net_.server->exchanges().at(0);
  EXPECT_EQ("/updates/setup.bin", request.target);
  EXPECT_EQ("*/*", request.header("Accept"));
  EXPECT_EQ("no-cache", request.header("Pragma"));
  EXPECT_EQ("", request.header("Range"));
  EXPECT_TRUE(ui().script().Boxes().empty());
}

TEST_F(HttpDownloadDlgTest, ABandwidthLimitPausesTheWorkerWhileTheAverageRateIsAboveIt) {
  net_.Serve([&](const HttpExchange&) { return net_.Paced(Body(4096)); });
  net_.gate.Allow(2048);
  RecordingDownloadDlg dialog;
  dialog.m_dbLimit = 0.5;  // bytes per millisecond
  ui().script().OnModal(IDD_HTTP_DOWNLOAD, [&](HWND) {
    // Two reads at once: no time has passed, so no average to compare.
    ASSERT_TRUE(ui().RunUntil([&] { return dialog.Saw("progress 2"); })) << dialog.SeenText();
    WaitForRead(kDownloadNetworkTimeoutMs, 2048);
    ui().Advance(1000);
    net_.gate.Open();
    // 2,048 bytes in 1,000 ms: 2.048 per ms, four times the limit, so the
    // pause makes the average the limit: 1000 * 2.048 / 0.5 - 1000.
    ASSERT_TRUE(ui().RunUntil([&] { return ui().clock().WaitForDeadline(1000 + 3096, 1ms); }));
    ui().Advance(3096);
    // Then 3,072 bytes in 4,096 ms: 0.75 per ms.
    ASSERT_TRUE(ui().RunUntil([&] { return ui().clock().WaitForDeadline(4096 + 2048, 1ms); }));
    ui().Advance(2048);
  });
  EXPECT_EQ(kDownloadComplete, Run(dialog, Url("/f")));
  EXPECT_EQ((std::vector<std::uint64_t>{3096, 2048}), ui().clock().Pauses());
}

TEST_F(HttpDownloadDlgTest, AnAnswerOtherThanTheFileEndsWithItsErrorTextAndNoFile) {
  struct Case {
    int status;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {404, kDownloadFailed, "Failed to receive a valid HTTP response from the server, Response Code:404"},
      // A redirect without an address is not followed: it brings no file.
      {302, kDownloadFailed, "Failed to receive a valid HTTP response from the server, Response Code:302"},
      {500, kDownloadFailed, "Failed to receive a valid HTTP response from the server, Response Code:500"},
      {503, kDownloadUnavailable, "An error occurred while attempting to download the file, Error:503"},
  };
  net_.Serve([](const HttpExchange& x) {
    return HttpReply{std::stoi(x.target.substr(1)), "No", {}, "not the file"};
  });
  for (const Case& c : cases) {
    std::ofstream(target_) << "old";
    CHttpDownloadDlg dialog;
    EXPECT_EQ(c.result, Run(dialog, Url("/" + std::to_string(c.status)))) << c.status;
    EXPECT_EQ(c.text, dialog.ErrorText());
    EXPECT_FALSE(TargetExists()) << c.status;
  }
  // Not a mandatory update (no main window): no message.
  EXPECT_TRUE(ui().script().Boxes().empty());
}

TEST_F(HttpDownloadDlgTest, RedirectsAreFollowedOnlyFromHttpsToHttps) {
  TestHttpServer plain([](const HttpExchange&) { return HttpReply{200, "OK", {}, "plain"}; });
  const std::string body = Body(3000);
  net_.Serve([&](const HttpExchange& x) {
    if (x.target == "/real.bin") return HttpReply{200, "OK", {}, body};
    if (x.target == "/to-https") return HttpReply{302, "Found", {"Location: /real.bin"}, ""};
    return HttpReply{302, "Found", {"Location: " + plain.base() + "/real.bin"}, ""};
  });
  RecordingDownloadDlg followed;
  EXPECT_EQ(kDownloadComplete, Run(followed, Url("/to-https")));
  EXPECT_EQ(body, Target());
  EXPECT_TRUE(followed.Saw("status Redirecting to " + Url("/real.bin"))) << followed.SeenText();

  CHttpDownloadDlg refused;
  EXPECT_EQ(kDownloadFailed, Run(refused, Url("/to-http")));
  EXPECT_EQ("An error occurred connecting to the server, Error:" +
                std::to_string(ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR),
            refused.ErrorText());
  EXPECT_FALSE(TargetExists());
  EXPECT_TRUE(plain.exchanges().empty());
}

TEST_F(HttpDownloadDlgTest, AnAddressWithoutSchemeIsTriedWithHttp) {
  net_.Serve([](const HttpExchange&) { return HttpReply{200, "OK", {}, "plain bytes"}; }, false);
  CHttpDownloadDlg dialog;
  EXPECT_EQ(kDownloadComplete, Run(dialog, "127.0.0.1:" + std::to_string(net_.server->port()) + "/f.bin"));
  EXPECT_EQ("plain bytes", Target());

  // Nothing to parse even then: cancelled, without a message.
  CHttpDownloadDlg nothing;
  EXPECT_EQ(kDownloadCancelled, Run(nothing, ""));
  EXPECT_TRUE(ui().script().Boxes().empty());
}

TEST_F(HttpDownloadDlgTest, TheLocalFileIsReplacedOnlyWhenTheUserSaysSo) {
  net_.Serve([](const HttpExchange&) { return HttpReply{200, "OK", {}, "new"}; });
  std::ofstream(target_) << "old";
  const std::string question = "The file '" + target_ + "' already exists.\nDo you want to replace it?";
  {
    CHttpDownloadDlg dialog;
    dialog.m_bPromptOverwrite = 1;
    ui().script().ExpectBox("", question, IDNO);
    EXPECT_EQ(kDownloadCancelled, Run(dialog, Url("/f")));
    EXPECT_EQ("old", Target());
    EXPECT_TRUE(net_.server->exchanges().empty());
  }
  {
    CHttpDownloadDlg dialog;
    dialog.m_bPromptOverwrite = 1;
    ui().script().ExpectBox("", question, IDYES);
    EXPECT_EQ(kDownloadComplete, Run(dialog, Url("/f")));
    EXPECT_EQ("new", Target());
  }
  // Without the flag nobody is asked.
  CHttpDownloadDlg dialog;
  EXPECT_EQ(kDownloadComplete, Run(dialog, Url("/f")));
  EXPECT_EQ(2u, ui().script().Boxes().size());
}

TEST_F(HttpDownloadDlgTest, AFileThatCannotBeOpenedEndsTheStartWithItsMessage) {
  net_.Serve([](const HttpExchange&) { return HttpReply{200, "OK", {}, "x"}; });
  CHttpDownloadDlg dialog;
  dialog.m_sURLToDownload = Url("/f");
  dialog.m_sFileToDownloadInto = (root_ / "missing" / "update.bin").string();
  ui().script().ExpectBox("", "An error occured while opening the file to be downloaded, Error:2", IDOK);
  EXPECT_EQ(kDownloadCancelled, dialog.DoModal());
  EXPECT_TRUE(net_.server->exchanges().empty());
}

TEST_F(HttpDownloadDlgTest, ARefusalIsAnsweredWithStoredCredentialsOrTheUsersAtMostThreeTimes) {
  int refusals_first = 0;
  net_.Serve([&](const HttpExchange& x) {
    // The first request is refused whatever it carries.
    if (refusals_first-- > 0 || x.header("Authorization") != kAnnBasic) {
      return HttpReply{401, "Unauthorized", {"WWW-Authenticate: Basic realm=\"updates\""}, "who are you?"};
    }
    return HttpReply{200, "OK", {}, "the update"};
  });
  {
    refusals_first = 1;
    CHttpDownloadDlg stored;
    stored.m_sUserName = "ann";
    stored.m_sPassword = "s3cret";
    EXPECT_EQ(kDownloadComplete, Run(stored, Url("/f")));
    EXPECT_EQ(2u, net_.server->exchanges().size());
    EXPECT_EQ("the update", Target());
  }
  {
    CHttpDownloadDlg asked;
    ui().script().OnModal(kt::inet::kPasswordDlgCaption, [&](HWND question) {
      ui().SetText(question, kt::inet::kPasswordDlgUserName, "ann");
      ui().SetText(question, kt::inet::kPasswordDlgPassword, "s3cret");
      ui().Click(question, IDOK);
    });
    EXPECT_EQ(kDownloadComplete, Run(asked, Url("/f")));
    EXPECT_EQ(kAnnBasic, net_.server->exchanges().back().header("Authorization"));
  }
  {
    CHttpDownloadDlg cancelled;
    ui().script().OnModal(kt::inet::kPasswordDlgCaption,
                          [&](HWND question) { ui().Click(question, IDCANCEL); });
    EXPECT_EQ(kDownloadFailed, Run(cancelled, Url("/f")));
    EXPECT_EQ("An error occurred while attempting to download the file, Error:401", cancelled.ErrorText());
    EXPECT_FALSE(TargetExists());
  }
  {
    // Wrong stored credentials: the first send and three more, then it fails.
    const std::size_t before = net_.server->exchanges().size();
    CHttpDownloadDlg wrong;
    wrong.m_sUserName = "ann";
    wrong.m_sPassword = "wrong";
    EXPECT_EQ(kDownloadFailed, Run(wrong, Url("/f")));
    EXPECT_EQ(1u + kDownloadAuthRetries, net_.server->exchanges().size() - before);
    EXPECT_EQ("An error occurred while attempting to download the file, Error:401", wrong.ErrorText());
  }
}

// A file larger than the dialog's limit fails with its own text, whether the
// server announces its length or sends it without one, and leaves no file.
TEST_F(HttpDownloadDlgTest, AFileLargerThanTheLimitFailsAndLeavesNoPartialFile) {
  const std::string body = Body(10000);
  std::string chunked;
  for (std::size_t at = 0; at < body.size(); at += 1000) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", std::min<std::size_t>(1000, body.size() - at));
    chunked += size + body.substr(at, 1000) + "\r\n";
  }
  chunked += "0\r\n\r\n";
  net_.Serve([&](const HttpExchange& x) {
    if (x.target == "/chunked") return HttpReply{200, "OK", {"Transfer-Encoding: chunked"}, chunked};
    if (x.target == "/limit") return HttpReply{200, "OK", {}, body.substr(0, 4096)};
    if (x.target == "/huge") {
      // A length past 32 bits, and no byte of the body ever comes: the
      // download fails on the announcement alone.
      HttpReply huge = net_.Paced(body);
      huge.headers = {"Content-Length: 99999999999"};
      return huge;
    }
    return HttpReply{200, "OK", {}, body};
  });
  struct Case {
    const char* path;
    int result;
    const char* logged;
  } const cases[] = {
      {"/announced", kDownloadFailed, "announced 10000 bytes, more than the 4096 allowed"},
      {"/chunked", kDownloadFailed, "bytes, more than the 4096 allowed"},
      {"/huge", kDownloadFailed, "announced 99999999999 bytes, more than the 4096 allowed"},
      {"/limit", kDownloadComplete, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t before = Log().size();
    CHttpDownloadDlg dialog;
    dialog.m_nMaxBytes = 4096;
    EXPECT_EQ(c.result, Run(dialog, Url(c.path)));
    const std::string log = Log().substr(before);
    if (c.logged) {
      EXPECT_EQ("The file to be downloaded is larger than the 4.0 KB allowed", dialog.ErrorText());
      EXPECT_NE(std::string::npos, log.find("@E The download of " + Url(c.path))) << log;
      EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
      EXPECT_NE(std::string::npos, ErrorLog().find(c.logged));
      EXPECT_FALSE(TargetExists());
    } else {
      EXPECT_EQ(4096u, Target().size());
      EXPECT_EQ(std::string::npos, log.find("@E The download of"));
    }
  }
}

TEST_F(HttpDownloadDlgTest, ACutConnectionFailsAndLeavesNoPartialFile) {
  const std::string body = Body(10000);
  net_.Serve([&](const HttpExchange&) { return net_.Paced(body); });
  net_.gate.CutAt(3072);
  CHttpDownloadDlg dialog;
  EXPECT_EQ(kDownloadFailed, Run(dialog, Url("/f")));
  EXPECT_EQ(0u, dialog.ErrorText().rfind("An error occurred while downloading the file, Error:", 0))
      << dialog.ErrorText();
  EXPECT_FALSE(TargetExists());
}

TEST_F(HttpDownloadDlgTest, AServerThatStopsSendingFailsAfterTheReceiveTimeOut) {
  net_.Serve([&](const HttpExchange&) { return net_.Paced(Body(5000)); });
  net_.gate.Allow(100);
  CHttpDownloadDlg dialog;
  ui().script().OnModal(IDD_HTTP_DOWNLOAD, [&](HWND) {
    WaitForRead(kDownloadNetworkTimeoutMs, 512);
    ui().Advance(kDownloadNetworkTimeoutMs);
  });
  EXPECT_EQ(kDownloadFailed, Run(dialog, Url("/f")));
  EXPECT_EQ("An error occurred while downloading the file, Error:" + std::to_string(ERROR_INTERNET_TIMEOUT),
            dialog.ErrorText());
  EXPECT_FALSE(TargetExists());
}

TEST_F(HttpDownloadDlgTest, ATricklingServerIsEndedByTheStallTimer) {
  // Each trickle restarts the receive time-out; the stall timer, started
  // before the read, still ends it 20 s after it began.
  net_.Serve([&](const HttpExchange&) { return net_.Paced(Body(5000), 100); });
  net_.gate.Allow(100);
  CHttpDownloadDlg dialog;
  ui().script().OnModal(IDD_HTTP_DOWNLOAD, [&](HWND) {
    WaitForRead(10000, 100);
    ui().Advance(9000);
    net_.gate.Allow(200);
    WaitForRead(19000, 200);
    ui().Advance(9000);
    net_.gate.Allow(300);
    WaitForRead(28000, 300);
    ui().Advance(2000);
  });
  EXPECT_EQ(kDownloadFailed, Run(dialog, Url("/f")));
  EXPECT_EQ(0u, dialog.ErrorText().rfind("An error occurred while downloading the file, Error:", 0))
      << dialog.ErrorText();
  // Not the receive time-out: the stall timer closed the request.
  EXPECT_EQ(std::string::npos, dialog.ErrorText().find(std::to_string(ERROR_INTERNET_TIMEOUT)));
  EXPECT_EQ(20000u, ui().clock().Ticks());
  EXPECT_FALSE(TargetExists());
}

TEST_F(HttpDownloadDlgTest, CancelDuringAStalledReadEndsWithinFiveSecondsWithoutAMessage) {
  net_.Serve([&](const HttpExchange&) { return net_.Paced(Body(5000)); });
  net_.gate.Allow(100);
  CHttpDownloadDlg dialog;
  ui().script().OnModal(IDD_HTTP_DOWNLOAD, [&](HWND window) {
    WaitForRead(kDownloadNetworkTimeoutMs, 512);
    ASSERT_TRUE(ui().Click(window, IDCANCEL));
    EXPECT_EQ("Aborting transfer", ui().Text(window, IDC_DOWNLOAD_STATUS));
    EXPECT_FALSE(ui().IsEnabled(window, IDCANCEL));
    ui().Advance(kDownloadAbortMs);
  });
  EXPECT_EQ(kDownloadCancelled, Run(dialog, Url("/f")));
  EXPECT_EQ(kDownloadAbortMs, ui().clock().Ticks());
  EXPECT_TRUE(ui().script().Boxes().empty());
  EXPECT_FALSE(TargetExists());
}

TEST_F(HttpDownloadDlgTest, ClosingTheWindowWhileTheWorkerRunsWaitsForIt) {
  net_.Serve([&](const HttpExchange&) { return net_.Paced(Body(5000)); });
  net_.gate.Allow(100);
  CHttpDownloadDlg dialog;
  ui().script().OnModal(IDD_HTTP_DOWNLOAD, [&](HWND window) {
    WaitForRead(kDownloadNetworkTimeoutMs, 512);
    ::SendMessageA(window, WM_CLOSE, 0, 0);
    ui().RunUntilIdle();
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ("Aborting transfer", ui().Text(window, IDC_DOWNLOAD_STATUS));
    // The stalled read ends with its time-out; then the window goes.
    ui().Advance(kDownloadNetworkTimeoutMs);
  });
  EXPECT_EQ(kDownloadCancelled, Run(dialog, Url("/f")));
  EXPECT_TRUE(ui().script().Boxes().empty());
}

// A worker whose next change of the caption is held until the window is
// going: it reaches the window's thread as the window is destroyed.
class LateChangeDownloadDlg : public CHttpDownloadDlg {
 public:
  std::atomic<bool> at_change{false};
  std::atomic<int> held_percentage{-1};        // the caption's change that was held
  std::atomic<bool> change_at_destroy{false};  // it was waiting on the window as it went

 protected:
  void SetPercentage(int nPercentage) override {
    if (nPercentage > 0 && !held_.exchange(true)) {
      held_percentage = nPercentage;
      at_change = true;
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [&] { return go_; });
    }
    CHttpDownloadDlg::SetPercentage(nPercentage);
  }
  afx_msg void OnDestroy() {
    {
      std::lock_guard<std::mutex> g(mu_);
      go_ = true;
    }
    cv_.notify_all();
    // The worker's change is queued for this thread before the window goes
    // (two minutes only end a broken test).
    const auto until = std::chrono::steady_clock::now() + 2min;
    while (at_change && !(::GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    change_at_destroy = at_change && (::GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) != 0;
    CHttpDownloadDlg::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()

 private:
  std::atomic<bool> held_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool go_ = false;
};

BEGIN_MESSAGE_MAP(LateChangeDownloadDlg, CHttpDownloadDlg)
ON_WM_DESTROY()
END_MESSAGE_MAP()

// The program quits (WM_QUIT ends every modal loop) while the body comes:
// the dialog ends at once and its end stops the worker, also when the
// worker's change of a control reaches the window as it goes. Nothing waits
// for the receive time-out or the stall timer: the clock stands still.
TEST_F(HttpDownloadDlgTest, AQuitDuringTheTransferEndsTheDialogAtOnce) {
  net_.Serve([&](const HttpExchange&) { return net_.Paced(Body(50000)); });
  net_.gate.Allow(3000);
  {
    LateChangeDownloadDlg dialog;
    ui().script().OnModal(IDD_HTTP_DOWNLOAD, [&](HWND) {
      ASSERT_TRUE(ui().RunUntil([&] { return dialog.at_change.load(); }));
      PostQuitMessage(0);
    });
    EXPECT_EQ(-1, Run(dialog, Url("/f")));
    // The quit came with the body under way (the worker held at a caption
    // between 0% and 100%), and the worker's change met the window going.
    EXPECT_GT(dialog.held_percentage.load(), 0);
    EXPECT_LT(dialog.held_percentage.load(), 100);
    EXPECT_TRUE(dialog.change_at_destroy.load());
  }
  MSG quit;
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(0u, ui().clock().Ticks());
  EXPECT_FALSE(TargetExists());
}

TEST(HttpDownloadTextsTest, SizesTimesRatesAndFileNames) {
  RegisterHttpDownloadDlgResources();
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {0, "0 Bytes"},         {1023, "1023 Bytes"}, {1024, "1.0 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.00 MB"}, {5767168, "5.50 MB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(text, DownloadSizeText(bytes)) << bytes;

  const std::pair<double, const char*> rates[] = {
      {0.5, "512 Bytes/Sec"}, {12.3, "12 KB/Sec"},  {2.5, "2.50 KB/Sec"},
      {10.0, "10 KB/Sec"},    {1.0, "1.00 KB/Sec"},
  };
  for (const auto& [rate, text] : rates) EXPECT_EQ(text, DownloadRateText(rate)) << rate;

  EXPECT_EQ("2 min 5 sec (1023 Bytes of 1.00 MB copied)", DownloadTimeLeftText(125, 1023, 1048576));
  EXPECT_EQ("2 min (1.0 KB of 2.0 KB copied)", DownloadTimeLeftText(120, 1024, 2048));
  EXPECT_EQ("59 sec (1.0 KB of 2.0 KB copied)", DownloadTimeLeftText(59, 1024, 2048));
  EXPECT_EQ("42% of setup.bin Completed", DownloadPercentageText(42, "setup.bin"));

  const std::pair<const char*, const char*> names[] = {
      {"/updates/setup.bin", "setup.bin"},
      {"setup.bin", "setup.bin"},
      {"\\dir\\tool.exe", "tool.exe"},
      {"/a/b", "/a/b"},
      {"/", "/"},
  };
  for (const auto& [object, name] : names) EXPECT_EQ(name, DownloadFileName(object)) << object;
}

}  // namespace
