// The call-progress dialog against an HTTPS server of the test's own, on the
// harness's fake clock: the request on the wire, each answer's panel, the
// close countdown, Cancel, a server that never answers, a body that stalls or
// trickles, a send that fails and an empty server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CallProgressDlg.h"
#include "ZoralPluginResources.h"
#include "kt_test_root.h"
#include "test_http_server.h"
#include "test_pki.h"
#include "ui/harness.h"
#include "win32/dialog.h"
#include "win32/message_box.h"
#include "win32/wininet.h"

namespace {

constexpr char kOwn[] = "8185551212";
constexpr char kDial[] = "5551234567";
constexpr char kOwnShown[] = "(818) 555-1212";
constexpr char kDialShown[] = "(555) 123-4567";

// The overlays and which of them each panel shows.
const std::vector<int> kOverlays = {IDC_PROGRESS_FAILED_BANNER, IDC_PROGRESS_NOT_COMPLETED_BANNER,
                                    IDC_PROGRESS_WAITING_1,     IDC_PROGRESS_WAITING_2,
                                    IDC_PROGRESS_CONNECTING_1,  IDC_PROGRESS_CONNECTING_2,
                                    IDC_PROGRESS_CONNECTING_3,  IDC_PROGRESS_TRY_AGAIN};
const std::vector<int> kWaiting = {IDC_PROGRESS_WAITING_1};
const std::vector<int> kConnecting = {IDC_PROGRESS_CONNECTING_1};
const std::vector<int> kFailed = {IDC_PROGRESS_FAILED_BANNER, IDC_PROGRESS_TRY_AGAIN};
const std::vector<int> kNotCompleted = {IDC_PROGRESS_NOT_COMPLETED_BANNER, IDC_PROGRESS_TRY_AGAIN};

HttpReply Answer(int status, std::string body) {
  HttpReply r;
  r.status = status;
  r.reason = "Whatever";
  r.body = std::move(body);
  return r;
}

// The server is set for the test's process only.
class ScopedCaFile {
 public:
  explicit ScopedCaFile(const std::string& file) { setenv("TESSAROVAL_CA_FILE", file.c_str(), 1); }
  ~ScopedCaFile() { unsetenv("TESSAROVAL_CA_FILE"); }
  ScopedCaFile(const ScopedCaFile&) = delete;
  ScopedCaFile& operator=(const ScopedCaFile&) = delete;
};

// A request the server holds until the test lets it go, and a body it then
// sends as the test lets it: the first `free` bytes at once, then one byte
// for each Let(). A hang guard lets everything go after 30 s of real time,
// which only a dialog that reads on its own window's thread waits for.
class HeldAnswer {
 public:
  explicit HeldAnswer(std::size_t free) : free_(free) {}
  ~HeldAnswer() { Open(); }

  // The server's handler: waits to be let go.
  void Hold() {
    std::unique_lock<std::mutex> lock(mu_);
    asked_ = true;
    cv_.notify_all();
    if (!cv_.wait_for(lock, std::chrono::seconds(30), [&] { return answer_ || open_; })) open_ = true;
  }
  // The body's pacer.
  bool Pace(std::size_t sent) {
    std::unique_lock<std::mutex> lock(mu_);
    if (sent < free_) return true;
    if (!cv_.wait_for(lock, std::chrono::seconds(30), [&] { return tokens_ > 0 || open_; })) open_ = true;
    if (tokens_ > 0) --tokens_;
    return true;
  }
  bool Asked() {
    std::lock_guard<std::mutex> g(mu_);
    return asked_;
  }
  void Answer() {
    Set([&] { answer_ = true; });
  }
  void Let(int bytes) {
    Set([&] { tokens_ += bytes; });
  }
  // Lets everything go; false when the hang guard had done so already.
  bool Open() {
    bool was = false;
    Set([&] {
      was = open_;
      open_ = true;
    });
    return !was;
  }

 private:
  void Set(const std::function<void()>& change) {
    {
      std::lock_guard<std::mutex> g(mu_);
      change();
    }
    cv_.notify_all();
  }

  const std::size_t free_;
  std::mutex mu_;  // guards the flags and tokens
  std::condition_variable cv_;
  bool asked_ = false;
  bool answer_ = false;
  bool open_ = false;
  int tokens_ = 0;
};

class CallProgressTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    unsetenv("https_proxy");
    unsetenv("all_proxy");
    RegisterBandResources();
  }

  // The dialog's visible overlays.
  std::vector<int> Visible(HWND dialog) {
    std::vector<int> shown;
    for (int id : kOverlays) {
      if (ui_.IsVisible(dialog, id)) shown.push_back(id);
    }
    return shown;
  }
  // Runs the dialog for `server`; `step` runs inside its loop once it is
  // shown.
  void Run(const std::string& server, const char* pin, const std::function<void(HWND)>& step) {
    ui_.script().OnModal(IDD_CALL_PROGRESS, step);
    CCallProgressDlg dialog;
    dialog.SetCallParameters(server.c_str(), kOwn, "12", kDial, pin, 42);
    dialog.DoModal(nullptr);
  }
  std::string Server(const TestHttpServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }
  // Waits (real time as a hang guard) until the button reads `text`.
  void WaitForButton(HWND dialog, const std::string& text) {
    EXPECT_TRUE(ui_.RunUntil([&] { return ui_.Text(dialog, IDOK) == text; }))
        << "button still reads " << ui_.Text(dialog, IDOK);
  }

  // A server whose status 200 and body `held` lets out.
  std::unique_ptr<TestHttpServer> HeldServer(HeldAnswer& held, const std::string& body) {
    return std::make_unique<TestHttpServer>(
        [&held, body](const HttpExchange&) {
          held.Hold();
          HttpReply r = Answer(200, body);
          r.chunk_size = 1;
          r.pacer = [&held](std::size_t sent) { return held.Pace(sent); };
          return r;
        },
        pem_);
  }
  // Lets the held request's headers go a second after it arrived, and runs
  // the dialog until its reader waits for the body (a wait for the body is
  // the only one that ends the answer's time after that second).
  void ReachTheBody(HeldAnswer& held) {
    ASSERT_TRUE(ui_.RunUntil([&] { return held.Asked(); }));
    ui_.Advance(1000);
    const std::uint64_t read_from = ui_.clock().Ticks();
    held.Answer();
    ASSERT_TRUE(ui_.RunUntil([&] {
      return ui_.clock().WaitForDeadline(read_from + CCallProgressDlg::kAnswerTimeoutMs,
                                         std::chrono::milliseconds(0));
    })) << "no reader waits for the body";
  }

  kt::ui::Harness ui_{[](const std::string& m) { ADD_FAILURE() << m; }};
  TestPki pki_;
  const std::string pem_ = pki_.server("IP:127.0.0.1,DNS:localhost");
  ScopedCaFile ca_{pki_.ca_file()};
};

TEST_F(CallProgressTest, EachAnswerShowsItsPanel) {
  struct Case {
    int status;
    std::string body;
    const char* box;  // the message, or null for none
    std::vector<int> panel;
    const char* number;
  };
  const Case cases[] = {
      {200, "<p>Call Initiated Successfully</p>", nullptr, kConnecting, kDialShown},
      {200, "Illegal Call Parameters", nullptr, kFailed, kOwnShown},
      {200, "No Answer from Moderator", nullptr, kFailed, kOwnShown},
      {200, "Something else", nullptr, kNotCompleted, kDialShown},
      {200, "", nullptr, kNotCompleted, kDialShown},
      {400, "", "400 Bad Request", kNotCompleted, kDialShown},
      {403, "", "403 Forbidden", kNotCompleted, kDialShown},
      {404, "", "404 Not Found", kNotCompleted, kDialShown},
      {408, "", "408 Request Timeout", kNotCompleted, kDialShown},
      {500, "", "500 Internal Server Error", kNotCompleted, kDialShown},
      {401, "", nullptr, kNotCompleted, kDialShown},
      {503, "", nullptr, kNotCompleted, kDialShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    TestHttpServer server([&](const HttpExchange&) { return Answer(c.status, c.body); }, pem_);
    const std::size_t boxes = ui_.script().Boxes().size();
    if (c.box != nullptr) ui_.script().ExpectBox("Call Not Completed", c.box, IDOK);
    Run(Server(server), "1234", [&](HWND dialog) {
      EXPECT_EQ(kOwnShown, ui_.Text(dialog, IDC_PROGRESS_NUMBER));
      WaitForButton(dialog, "Close");
      EXPECT_EQ(c.panel, Visible(dialog));
      EXPECT_EQ(c.number, ui_.Text(dialog, IDC_PROGRESS_NUMBER));
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(boxes + (c.box != nullptr ? 1 : 0), ui_.script().Boxes().size());
  }
}

TEST_F(CallProgressTest, TheRequestCarriesTheFormPercentEncoded) {
  TestHttpServer server([](const HttpExchange&) { return Answer(200, "Call Initiated Successfully"); }, pem_);
  // A PIN that tries to add a field of its own.
  Run(Server(server), "12&pin=9", [&](HWND dialog) {
    WaitForButton(dialog, "Close");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  const std::vector<HttpExchange> seen = server.exchanges();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("POST", seen[0].method);
  EXPECT_EQ("/kelmodial", seen[0].target);
  EXPECT_EQ("application/x-www-form-urlencoded", seen[0].header("Content-Type"));
  EXPECT_EQ("ZentrimaxAgent", seen[0].header("User-Agent"));
  EXPECT_EQ("number=8185551212&dialnumber=5551234567&pin=12%26pin%3D9&resellid=42", seen[0].body);
}

TEST_F(CallProgressTest, SuccessCountsDownAndClosesAfterFiveSeconds) {
  // The answer comes in small pieces: the phrase is found across them.
  HttpReply reply = Answer(200, "<html><body>Call Initiated Successfully</body></html>");
  reply.chunk_size = 5;
  reply.pacer = [](std::size_t) { return true; };
  TestHttpServer server([&](const HttpExchange&) { return reply; }, pem_);
  std::vector<std::vector<int>> strips;
  bool ended = false;
  Run(Server(server), "1234", [&](HWND dialog) {
    WaitForButton(dialog, "Close");
    strips.push_back(Visible(dialog));
    for (int second = 1; second <= 4; ++second) {
      ui_.Advance(1000);
      strips.push_back(Visible(dialog));
    }
    EXPECT_TRUE(IsWindowVisible(dialog));
    ui_.Advance(1000);
    ended = !IsWindowVisible(dialog);
  });
  EXPECT_TRUE(ended);
  const std::vector<std::vector<int>> expected = {{IDC_PROGRESS_CONNECTING_1},
                                                  {IDC_PROGRESS_CONNECTING_1},
                                                  {IDC_PROGRESS_CONNECTING_2},
                                                  {IDC_PROGRESS_CONNECTING_2},
                                                  {IDC_PROGRESS_CONNECTING_3}};
  EXPECT_EQ(expected, strips);
}

TEST_F(CallProgressTest, CancelWhileWaitingEndsTheCallAndALateAnswerChangesNothing) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  bool asked = false;
  TestHttpServer server(
      [&](const HttpExchange&) {
        std::unique_lock<std::mutex> lock(mu);
        asked = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return Answer(403, "");
      },
      pem_);
  Run(Server(server), "1234", [&](HWND dialog) {
    EXPECT_TRUE(ui_.RunUntil([&] {
      std::lock_guard<std::mutex> g(mu);
      return asked;
    }));
    // The waiting strips alternate every second.
    EXPECT_EQ(kWaiting, Visible(dialog));
    ui_.Advance(1000);
    EXPECT_EQ((std::vector<int>{IDC_PROGRESS_WAITING_1, IDC_PROGRESS_WAITING_2}), Visible(dialog));
    ui_.Advance(1000);
    EXPECT_EQ(kWaiting, Visible(dialog));
    EXPECT_EQ("Cancel", ui_.Text(dialog, IDOK));
    ui_.Click(dialog, IDOK);
  });
  {
    std::lock_guard<std::mutex> g(mu);
    release = true;
  }
  cv.notify_all();
  ui_.RunUntilIdle();
  // No "403 Forbidden" box: the answer reached no dialog.
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

TEST_F(CallProgressTest, AServerThatNeverAnswersEndsInInitiationFailedWhenTheTimeOutPasses) {
  TestHttpServer server(
      [](const HttpExchange&) {
        HttpReply r;
        r.mode = HttpReply::Mode::kSilent;
        return r;
      },
      pem_);
  Run(Server(server), "1234", [&](HWND dialog) {
    // Each phase of the send counts its time-out from when it began: the
    // clock moves only once the request is out and waits for its answer.
    EXPECT_TRUE(ui_.RunUntil([&] { return !server.exchanges().empty(); }));
    ASSERT_TRUE(ui_.RunUntil([] { return kt::inet::WaitForSentRequests(1, std::chrono::milliseconds(0)); }));
    ASSERT_TRUE(ui_.clock().WaitForDeadline(CCallProgressDlg::kRequestTimeoutMs));
    ui_.Advance(CCallProgressDlg::kRequestTimeoutMs - 1);
    EXPECT_EQ("Cancel", ui_.Text(dialog, IDOK));
    ui_.Advance(1);
    WaitForButton(dialog, "Close");
    EXPECT_EQ(kFailed, Visible(dialog));
    EXPECT_EQ(kOwnShown, ui_.Text(dialog, IDC_PROGRESS_NUMBER));
    ui_.Click(dialog, IDOK);
  });
}

// The body is read off the window's thread within a bound of its own: a
// server that sends its headers and then stalls, or trickles its body (each
// byte starting the receive time-out again), gets kAnswerTimeoutMs; what
// arrived by then decides. The window was frozen while it read.
TEST_F(CallProgressTest, ABodyThatStallsOrTricklesIsDecidedWhenItsTimeIsUp) {
  for (int bytes_per_step : {0, 1}) {
    SCOPED_TRACE(bytes_per_step == 0 ? "stalled" : "trickling");
    HeldAnswer held(0);
    auto server = HeldServer(held, std::string(100, '.') + "Call Initiated Successfully");
    Run(Server(*server), "1234", [&](HWND dialog) {
      ReachTheBody(held);
      if (HasFatalFailure()) return;
      constexpr int kSteps = 3;
      for (int step = 1; step <= kSteps; ++step) {
        held.Let(bytes_per_step);
        ui_.Advance(CCallProgressDlg::kAnswerTimeoutMs / kSteps - (step == kSteps ? 1 : 0));
        EXPECT_EQ("Cancel", ui_.Text(dialog, IDOK)) << step;
        EXPECT_EQ(kOwnShown, ui_.Text(dialog, IDC_PROGRESS_NUMBER));
      }
      ui_.Advance(1);
      EXPECT_EQ("Close", ui_.Text(dialog, IDOK));
      EXPECT_EQ(kNotCompleted, Visible(dialog));
      EXPECT_EQ(kDialShown, ui_.Text(dialog, IDC_PROGRESS_NUMBER));
      ui_.Click(dialog, IDOK);
    });
    EXPECT_TRUE(held.Open()) << "the server had to give up waiting";
  }
}

TEST_F(CallProgressTest, CancelWhileTheBodyStallsEndsTheDialogAtOnce) {
  HeldAnswer held(10);
  auto server = HeldServer(held, "Call Initiated Successfully");
  bool clicked = false;
  Run(Server(*server), "1234", [&](HWND dialog) {
    ReachTheBody(held);
    if (HasFatalFailure()) return;
    EXPECT_EQ("Cancel", ui_.Text(dialog, IDOK));
    clicked = ui_.Click(dialog, IDOK);
  });
  EXPECT_TRUE(clicked);
  // The dialog ended while the server still held the body.
  EXPECT_TRUE(held.Open());
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

// A send that fails at once: the initiation-failed panel with the own number,
// the animation stopped, and the button still "Cancel", which ends it.
TEST_F(CallProgressTest, ASendThatFailsShowsInitiationFailedUntilCancel) {
  TestHttpServer server([](const HttpExchange&) { return Answer(200, "Call Initiated Successfully"); }, pem_);
  kt::inet::FailNextSend(ERROR_INTERNET_CANNOT_CONNECT);
  Run(Server(server), "1234", [&](HWND dialog) {
    ui_.RunUntilIdle();
    EXPECT_EQ(kFailed, Visible(dialog));
    EXPECT_EQ(kOwnShown, ui_.Text(dialog, IDC_PROGRESS_NUMBER));
    EXPECT_EQ("Cancel", ui_.Text(dialog, IDOK));
    ui_.Advance(1000);
    EXPECT_EQ(kFailed, Visible(dialog));
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
  });
  kt::inet::FailNextSend(0);
  EXPECT_TRUE(server.exchanges().empty());
}

// The server's certificate is checked with its name: one for another host,
// though signed by a trusted authority, fails the call before anything (the
// PIN least of all) reaches that server.
TEST_F(CallProgressTest, ACertificateForAnotherHostFailsTheCall) {
  TestHttpServer server([](const HttpExchange&) { return Answer(200, "Call Initiated Successfully"); },
                        pki_.server("DNS:calls.example.test"));
  Run(Server(server), "1234", [&](HWND dialog) {
    WaitForButton(dialog, "Close");
    EXPECT_EQ(kFailed, Visible(dialog));
    EXPECT_EQ(kOwnShown, ui_.Text(dialog, IDC_PROGRESS_NUMBER));
    ui_.Click(dialog, IDOK);
  });
  EXPECT_TRUE(server.exchanges().empty());
}

TEST_F(CallProgressTest, AnEmptyServerLeavesTheWaitingPanelUntilCancel) {
  Run("", "1234", [&](HWND dialog) {
    ui_.RunUntilIdle();
    EXPECT_EQ(kWaiting, Visible(dialog));
    EXPECT_EQ("Cancel", ui_.Text(dialog, IDOK));
    EXPECT_EQ(kOwnShown, ui_.Text(dialog, IDC_PROGRESS_NUMBER));
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

TEST_F(CallProgressTest, DisplayFormAndBodyBounds) {
  const std::pair<const char*, const char*> forms[] = {{"8185551212", "(818) 555-1212"},
                                                       {"", "() -"},
                                                       {"81855", "(818) 55-"},
                                                       {"818555121299", "(818) 555-1299"}};
  for (const auto& [number, shown] : forms) {
    char out[40];
    CCallProgressDlg::DisplayForm(number, out, sizeof out);
    EXPECT_STREQ(shown, out) << number;
  }
  // The longest parameters, every byte encoded, still fit the body.
  const std::string worst(20, '&');
  char body[256];
  EXPECT_TRUE(CCallProgressDlg::BuildRequestBody(worst.c_str(), worst.c_str(), worst.c_str(), -2147483647 - 1,
                                                 body, sizeof body));
  EXPECT_FALSE(CCallProgressDlg::BuildRequestBody(worst.c_str(), worst.c_str(), worst.c_str(), 0, body, 64));
  EXPECT_STREQ("", body);
}

}  // namespace
