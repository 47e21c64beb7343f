// The log-in dialog and its worker, in the real main window under the
// headless harness: the main window's deferred start shows the dialog, the
// test types and clicks, a scripted session answers Login and Logout, and
// the test sets the log-in events as the network callback would. The 10 s
// wait runs on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/LoginDlg.h"
#include "client/LoginEvents.h"
#include "client/ServerDefaults.h"
#include "kt_test_bmp.h"
#include "main_window_fixture.h"
#include "test_http_server.h"
#include "win32/cursor.h"
#include "win32/dialog.h"
#include "win32/icmpapi.h"
#include "win32/images.h"
#include "win32/sync.h"

using kt::client::kStateAuthenticated;
using kt::client::kStateLoggedIn;
using kt::client::kStateLoggedOut;
using kt::client::kStateLoginRequested;
using kt::client::kStateNetworkUp;
using kt::client::kStateStreamOpen;
using kt::client::testing::SessionCall;

namespace {

// Login and Logout answer as the test says; everything else succeeds.
class LoginSession : public kt::client::testing::RecordingSession {
 public:
  // Any nonzero value makes the dialog treat the Login call as refused at once: it shows the
  // failure box without waiting for an event. Zero lets the attempt go on to the worker's wait.
  int login_result = 0;
  // Returned by every Logout call. No test changes it, so logging out always succeeds here.
  int logout_result = 0;
  // Runs inside the Login call, before it returns. Events it sets are therefore already signalled
  // when the worker starts waiting, which is how two outcomes can arrive at once.
  std::function<void()> on_login;

  // Filters the recorded calls to those named `op`, keeping their recorded order. The result is
  // empty when none match, so callers that take `.back()` or `[0]` must first know at least one
  // such call happened.
  std::vector<SessionCall> Calls(const std::string& op) const {
    std::vector<SessionCall> found;
    for (const SessionCall& call : calls) {
      if (call.op == op) found.push_back(call);
    }
    return found;
  }

 protected:
  // Login runs `on_login` first and then returns the scripted result. Logout returns its scripted
  // result. Every other operation answers 0, which is how "everything else succeeds".
  int Answer(SessionCall& call) override {
    if (call.op == "Login") {
      if (on_login) on_login();
      return login_result;
    }
    if (call.op == "Logout") return logout_result;
    return 0;
  }
};

// The fixture's panel with a session whose log-in the test scripts.
class LoginPanel : public FakePanel {
 public:
  // The raw pointer is taken before `std::move`, because `session` is empty after the move.
  // `message_` then holds the only owning handle.
  explicit LoginPanel(CTessarovalDlg& main) : FakePanel(main) {
    auto session = std::make_unique<LoginSession>();
    scripted = session.get();
    message_ = std::make_unique<kt::client::Message>(std::move(session));
  }
  // Hands out the Message built around the scripted session, so the main window and the dialog
  // both go through `LoginSession`.
  kt::client::Message& Session() override { return *message_; }

  // Non-owning view of the session that `message_` was built with. The tests read and script it
  // through the fixture's `session_`.
  LoginSession* scripted = nullptr;

 private:
  std::unique_ptr<kt::client::Message> message_;
};

// A 24-bit BMP of `width` x `height` pixels of one colour.
void WriteBmp(const std::filesystem::path& path, int width, int height) {
  // The bytes come from `SolidBmp` and are written unchanged. The ofstream is a temporary, so the
  // file is flushed and closed at the end of the statement.
  const std::vector<std::uint8_t> b = kt_test::SolidBmp(width, height, 0x40);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Digits only, so it passes the passcode check. The success test also searches the log and the
// dialog title for it.
constexpr char kPasscode[] = "5550123456";
// The refusal box text, shared by every test that expects a refusal, including the immediate
// refusal from a nonzero `login_result`.
constexpr char kRefusedText[] =
    "Sorry, but the system could not log you on. \nPlease verify your User Id and Passcode and try again.";
// The text handed to the problem report once refusals reach three in a row.
constexpr char kTroubleText[] =
    "If you are having trouble logging on or making calls, contact customer service for assistance.";

class LoginDlgTest : public MainWindowTest {
 protected:
  // The base SetUp runs first, then the dialog resources are registered, then the logo, registry
  // values and part factories are put in place before any test calls Run. The factories record the
  // panel, session and dialog as the main window builds them, so those pointers stay null until
  // then.
  void SetUp() override {
    MainWindowTest::SetUp();
    kt::client::RegisterLoginDlgResources();
    std::filesystem::create_directories(root_ / "install");
    WriteBmp(root_ / "install" / "logo.bmp", 40, 20);
    PutMachine("SignUpURL", "https://www.example/signup");
    PutUserDword("UseSystemTray", 1);  // the tray icon shows its tip
    // Makes the built-in host the saved server. Tests that want a custom server overwrite
    // `serverHost` after the dialog opens, and only a custom server gets the network-error retry.
    kt_test::PutRegistryText(HKEY_CURRENT_USER, QV_SETTINGS_KEY, "SvrIp", kt::client::BuiltInServerHost());
    // `panel_` and `session_` are filled here, when the main window creates its conference panel.
    parts_.conference_panel = [this](CTessarovalDlg& main) {
      auto panel = std::make_unique<LoginPanel>(main);
      panel_ = panel.get();
      session_ = panel->scripted;
      return panel;
    };
    // `dialog_` is filled when the main window creates the log-in dialog, which happens at the
    // deferred start or when an automatic log-in begins.
    parts_.login = [this](CTessarovalDlg& main) {
      auto dialog = std::make_unique<LoginDlg>(main);
      dialog_ = dialog.get();
      return dialog;
    };
    // Collects problem-report texts instead of opening a report, so tests can count them.
    parts_.problems = [this](CTessarovalDlg&, const char* text) { problems_.push_back(text); };
  }

  // The deferred start shows the dialog for a manual log-in.
  void OpenDialog() {
    // Moving the fake clock by `kDeferredStartMs` fires the main window's deferred start, which
    // shows the dialog. A failed ASSERT here only leaves this helper, not the calling test.
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, dialog_);
    ASSERT_TRUE(::IsWindowVisible(Dialog()));
  }

  // Dereferences `dialog_`, so it is only valid once the dialog has been created.
  HWND Dialog() const { return dialog_->m_hWnd; }

  void Type(const char* user_id, const char* passcode) {
    ui().SetText(Dialog(), kt::client::IDC_LOGIN_USERID, user_id);
    ui().SetText(Dialog(), kt::client::IDC_LOGIN_PASSCODE, passcode);
  }
  void Submit(const char* user_id = "Moderator@Example.com", const char* passcode = kPasscode) {
    Type(user_id, passcode);
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
  }

  // Sets `event` as the network callback would and waits for the dialog to
  // leave its progress view (or for `done`).
  void Answer(CTessarovalDlg& main, kt::client::LoginEvent event) {
    // Signals the event directly, standing in for the network callback, then pumps the UI until
    // the dialog has left its progress view.
    SetEvent(main.m_hLoginEvents[event]);
    ASSERT_TRUE(ui().RunUntil([&] { return !dialog_->InProgress(); }));
  }
  // Lets the worker's 10 s wait run out.
  void TimeOut() {
    // First waits until the worker has registered a deadline of now + `kLoginWaitMs` on the fake
    // clock. Advancing before the worker is waiting would let the time pass unseen; after this
    // check, advancing by exactly the wait length makes it run out.
    ASSERT_TRUE(ui().clock().WaitForDeadline(ui().clock().Ticks() + kt::client::kLoginWaitMs));
    ui().Advance(kt::client::kLoginWaitMs);
    ASSERT_TRUE(ui().RunUntil([&] { return !dialog_->InProgress(); }));
  }

  // Puts the session into the given connection state. Tests use it after Submit to stand for how
  // far the log-in had got when its answer arrives.
  void SetState(int state) { panel_->Session().SetConnectionState(state); }
  // Returns the tip of the first tray icon, or "" when there is none. `UseSystemTray` in SetUp is
  // what makes the icon exist.
  std::string Tip() const {
    const auto icons = kt::ui::TrayIcons();
    return icons.empty() ? "" : icons.front().tip;
  }
  // Counts the recorded session calls named `op`.
  int Calls(const char* op) const { return static_cast<int>(session_->Calls(op).size()); }

  LoginDlg* dialog_ = nullptr;
  LoginSession* session_ = nullptr;
  // Texts handed to the problem-report hook, in order.
  std::vector<std::string> problems_;
};

}  // namespace

TEST_F(LoginDlgTest, BadInputStaysInTheDialogWithTheFieldSelectedAndFocused) {
  struct Case {
    const char* user_id;
    const char* passcode;
    const char* reseller;
    const char* text;
    int field;
  };
  using namespace kt::client;
  // Each case breaks exactly one field while the others stay valid. This shows that user id,
  // passcode and reseller id are each checked, and which field gets the focus.
  const Case cases[] = {
      {"", kPasscode, "3040", "Please enter your user id", IDC_LOGIN_USERID},
      {"mod\xc3\xa9rateur", kPasscode, "3040",
       "Your user id contains some invalid characters. \nPlease re-enter your user id.", IDC_LOGIN_USERID},
      {"moderator", "", "3040", "Please enter your passcode", IDC_LOGIN_PASSCODE},
      {"moderator", "55501a", "3040",
       "Your passcode contains some invalid digits. \nPlease re-enter your passcode.", IDC_LOGIN_PASSCODE},
      {"moderator", kPasscode, "", "Please enter a reseller id", IDC_LOGIN_RESELLER},
      {"moderator", kPasscode, "12x4",
       "The reseller id contains some invalid characters. \nPlease re-enter the reseller id.",
       IDC_LOGIN_RESELLER},
  };
  Run([&](CTessarovalDlg& main) {
    // Must be set before the dialog opens so the reseller field is shown, prefilled with "3040".
    main.m_settings.m_bShowResellerField = 1;
    OpenDialog();
    EXPECT_TRUE(ui().IsVisible(Dialog(), IDC_LOGIN_RESELLER));
    EXPECT_EQ("3040", ui().Text(Dialog(), IDC_LOGIN_RESELLER));
    for (const Case& c : cases) {
      Type(c.user_id, c.passcode);
      // Set as a paste would: the field itself takes digits only.
      ::SetDlgItemTextA(Dialog(), IDC_LOGIN_RESELLER, c.reseller);
      // The box and its IDOK answer are scripted before the click that raises it.
      ui().script().ExpectBox("Log In", c.text, IDOK);
      ASSERT_TRUE(ui().Click(Dialog(), IDOK)) << c.text;
      EXPECT_EQ(::GetDlgItem(Dialog(), c.field), ui().Focus()) << c.text;
      // EM_GETSEL packs the selection start into the low word and its end into the high word. A
      // fully selected "12x4" gives start 0 and end 4; an empty field gives 0 and 0.
      const LRESULT selection = SendDlgItemMessageA(Dialog(), c.field, EM_GETSEL, 0, 0);
      EXPECT_EQ(0, LOWORD(selection)) << c.text;
      EXPECT_EQ(std::string(ui().Text(Dialog(), c.field)).size(), HIWORD(selection)) << c.text;
      EXPECT_FALSE(dialog_->InProgress()) << c.text;
    }
    // No session call is made for invalid input: validation finishes before SetServerInfo or
    // Login.
    EXPECT_EQ(0, Calls("Login"));
    EXPECT_EQ(0, Calls("SetServerInfo"));
    // Each scripted box was actually shown.
    EXPECT_EQ(0u, ui().script().UnusedScript());
  });
}

TEST_F(LoginDlgTest, TheProxyTypeIsMappedAndAValidResellerIdIsStored) {
  struct Case {
    int client_type;
    int library_type;
  };
  // A client proxy type of 7 lies outside 0..2 and falls back to a direct connection, like 0.
  const Case cases[] = {{0, PROXY_DIRECT}, {1, PROXY_HTTP}, {2, PROXY_SOCKS}, {7, PROXY_DIRECT}};
  Run([&](CTessarovalDlg& main) {
    main.m_settings.m_bShowResellerField = 1;
    OpenDialog();
    // The server settings are changed after the dialog is open; the submit that follows passes
    // them to SetServerInfo.
    kt::client::CopyField(main.m_settings.m_server.serverHost, "conference.example");
    kt::client::CopyField(main.m_settings.m_server.serverPort, "5222");
    kt::client::CopyField(main.m_settings.m_server.proxyHost, "proxy.example");
    kt::client::CopyField(main.m_settings.m_server.proxyPort, "3128");
    main.m_settings.m_server.keepAliveSecs = 60;
    main.m_settings.m_server.keepAliveType = 1;
    session_->login_result = 1;  // refused at once: the box, then the next case
    // Because each attempt is refused at once, the dialog is back in its input view before the
    // next case submits.
    for (const Case& c : cases) {
      main.m_settings.m_server.proxyType = c.client_type;
      ui().SetText(Dialog(), kt::client::IDC_LOGIN_RESELLER, "4711");
      ui().script().ExpectBox("Log In Failure", kRefusedText, IDOK);
      Submit();
      const SessionCall info = session_->Calls("SetServerInfo").back();
      // The numbers arrive in this order: proxy type, server port, proxy port, keep-alive seconds,
      // keep-alive type.
      EXPECT_EQ((std::vector<int>{c.library_type, 5222, 3128, 60, 1}), info.numbers) << c.client_type;
      EXPECT_EQ("conference.example", info.texts[0].value_or(""));
      EXPECT_EQ("proxy.example", info.texts[1].value_or(""));
    }
    // The reseller id "4711" is kept as a number and is also the first number of the Login call.
    EXPECT_EQ(4711, main.m_settings.m_nResellerId);
    EXPECT_EQ(4711, session_->Calls("Login").back().numbers.at(0));
  });
}

TEST_F(LoginDlgTest, ASuccessLogsInSavesTheCredentialsAndOpensThePendingRecordings) {
  PutMachine("RecordingsURL", "https://recordings.example");
  Run([&](CTessarovalDlg& main) {
    // A request made before log-in. It is carried out only once the log-in succeeds, and is then
    // cleared to `kNoRequest`.
    main.m_pendingRequest.kind = kt::client::kViewRecordings;
    OpenDialog();
    // The main window stays disabled while the dialog is up and is enabled again by the success.
    EXPECT_FALSE(::IsWindowEnabled(main.m_hWnd)) << "the dialog has the input";
    ASSERT_TRUE(ui().SetText(Dialog(), kt::client::IDC_LOGIN_AUTO, "")) << "the check box exists";
    ::CheckDlgButton(Dialog(), kt::client::IDC_LOGIN_AUTO, BST_CHECKED);
    Submit("Moderator@Example.com", kPasscode);
    EXPECT_TRUE(dialog_->InProgress());
    EXPECT_EQ("Logging in...", ui().Text(Dialog()));
    EXPECT_TRUE(ui().IsVisible(Dialog(), kt::client::IDC_LOGIN_PROGRESS));
    EXPECT_TRUE(ui().IsVisible(Dialog(), kt::client::IDC_LOGIN_ABORT));
    EXPECT_FALSE(ui().IsVisible(Dialog(), kt::client::IDC_LOGIN_USERID));
    EXPECT_EQ("Logging In... Please wait...", ui().Text(Dialog(), kt::client::IDC_LOGIN_PROGRESS));
    // The Login call gets the user id lowercased with `@` turned into `?`, and the passcode as
    // typed.
    const SessionCall login = session_->Calls("Login").back();
    EXPECT_EQ("moderator?example.com", login.texts[0].value_or(""));
    EXPECT_EQ(kPasscode, login.texts[1].value_or(""));

    Answer(main, kt::client::kLoggedIn);
    EXPECT_EQ(kStateLoggedIn, main.ConnectionState());
    EXPECT_FALSE(::IsWindowVisible(Dialog()));
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    EXPECT_EQ("", ui().Text(main, kt::client::IDC_STATUS_PANE));
    EXPECT_TRUE(ui().IsVisible(main, kt::client::IDC_LOGOUT));
    EXPECT_FALSE(ui().IsVisible(main, kt::client::IDC_LOGIN));
    // The saved user id is lowercased but keeps its `@`, unlike the text sent to Login.
    EXPECT_EQ("moderator@example.com", std::string(main.m_savedLogin.UserId()));
    EXPECT_EQ(kPasscode, std::string(main.m_savedLogin.Passcode()));
    EXPECT_EQ(1, main.m_savedLogin.AutoLoginFlag());
    // After this log-in the conference id equals the passcode that was entered.
    EXPECT_EQ("5550123456", std::string(main.m_szConferenceId));
    EXPECT_EQ("Tessaroval - Logged In", Tip());
    EXPECT_EQ(0, dialog_->Failures());
    // The recordings request runs only once the queued work is processed, so the shell call is
    // checked after the UI has gone idle.
    ui().RunUntilIdle();
    ASSERT_EQ(1u, shell_.Calls().size()) << "the recordings page, asked for at start";
    EXPECT_NE(std::string::npos, shell_.Calls()[0].file.find("https://recordings.example"));
    EXPECT_EQ(kt::client::kNoRequest, main.m_pendingRequest.kind);

    // The passcode is in no log line and no title.
    EXPECT_FALSE(Logged(kPasscode));
    EXPECT_EQ(std::string::npos, ui().Text(Dialog()).find(kPasscode));
  });
}

// A dial waiting for the log-in (a dial link that came while logged out)
// starts once logged in, whether the version answer that ends the log-in
// came before the dialog's success or comes after it.
TEST_F(LoginDlgTest, ADialWaitingForTheLogInStartsOnceLoggedIn) {
  // One pass with the version answer already in and one with it still to come. Each pass does its
  // own Run.
  for (const int completing : {0, 1}) {
    SCOPED_TRACE(completing ? "version answer still to come" : "version answer came first");
    Run([&](CTessarovalDlg& main) {
      OpenDialog();
      main.m_nPendingAutoDial = 1;
      Submit();
      // Set after the submit and before the success. A nonzero value leaves the dial to the coming
      // version answer, so `m_nPendingAutoDial` stays 1.
      main.m_bLoginCompleting = completing;
      // Drops the panel calls made so far, so only those caused by the success are inspected.
      panel_->Take();
      Answer(main, kt::client::kLoggedIn);
      ui().RunUntilIdle();
      const std::vector<std::string> calls = panel_->Take();
      const bool dialled = std::find(calls.begin(), calls.end(), "DialSelectedParty") != calls.end();
      EXPECT_EQ(completing == 0, dialled);
      EXPECT_EQ(completing, main.m_nPendingAutoDial);
    });
  }
}

TEST_F(LoginDlgTest, AnIncompleteModeratorSetUpOpensInsteadOfTheLoggedInTip) {
  Run([&](CTessarovalDlg& main) {
    // When the moderator set-up is incomplete, the success asks the panel for ModeratorSetup after
    // UpdateHint, and the tip does not turn to "Logged In".
    panel_->setup_incomplete = true;
    OpenDialog();
    Submit();
    panel_->Take();
    Answer(main, kt::client::kLoggedIn);
    EXPECT_EQ((std::vector<std::string>{"UpdateHint", "ModeratorSetup"}), panel_->Take());
    EXPECT_NE("Tessaroval - Logged In", Tip());
  });
}

// A dial waiting for the log-in (Start pressed or a dial link while logged
// out): the version answer dials it when it comes after the success; when
// it came first, the success dials it.
TEST_F(LoginDlgTest, APendingDialIsCarriedOutByTheSuccessWhenTheVersionAnswerCameFirst) {
  struct Case {
    const char* name;
    int completing;  // the version answer is still to come
    std::vector<std::string> calls;
    int pending_after;
  } cases[] = {
      {"version answer first", 0, {"UpdateHint", "DialSelectedParty"}, 0},
      {"version answer to come", 1, {"UpdateHint"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run([&](CTessarovalDlg& main) {
      OpenDialog();
      Submit();
      // Here the dial is made pending after the submit. The outcome still depends only on
      // `m_bLoginCompleting` when the success comes.
      main.m_nPendingAutoDial = 1;
      main.m_bLoginCompleting = c.completing;
      panel_->Take();
      Answer(main, kt::client::kLoggedIn);
      EXPECT_EQ(c.calls, panel_->Take());
      EXPECT_EQ(c.pending_after, main.m_nPendingAutoDial);
    });
  }
}

TEST_F(LoginDlgTest, RefusalsEndTheAttemptAndTheThirdInARowOpensTheProblemReport) {
  struct Case {
    int state;  // when the refusal arrives
    bool logout;
  };
  // Every case expects a Logout after the refusal, whatever state the connection had reached.
  const Case cases[] = {{kStateNetworkUp, true},
                        {kStateLoginRequested, true},
                        {kStateAuthenticated, true},
                        {kStateStreamOpen, true}};
  Run([&](CTessarovalDlg& main) {
    OpenDialog();
    int attempt = 0;
    for (const Case& c : cases) {
      ++attempt;
      ui().script().ExpectBox("Log In Failure", kRefusedText, IDOK);
      Submit();
      // Set after Submit so the state is the one in force when the refusal arrives.
      SetState(c.state);
      const int logouts = Calls("Logout");
      Answer(main, kt::client::kLoginRefused);
      EXPECT_EQ(c.logout ? logouts + 1 : logouts, Calls("Logout")) << c.state;
      EXPECT_EQ(kStateLoggedOut, main.ConnectionState());
      EXPECT_TRUE(::IsWindowVisible(Dialog()));
      EXPECT_TRUE(ui().IsVisible(Dialog(), kt::client::IDC_LOGIN_USERID));
      EXPECT_TRUE(ui().IsVisible(main, kt::client::IDC_LOGIN));
      EXPECT_EQ("Please Log In", ui().Text(main, kt::client::IDC_STATUS_PANE));
      EXPECT_EQ("Tessaroval - Logged Out", Tip());
      // The report opens from the third refusal in a row and again on each further one: attempts 1
      // and 2 give 0, attempt 3 gives 1, attempt 4 gives 2.
      EXPECT_EQ(attempt >= 3 ? attempt - 2 : 0, static_cast<int>(problems_.size())) << attempt;
    }
    EXPECT_EQ(kTroubleText, problems_.back());

    // A success clears the count: the next two refusals open no report.
    problems_.clear();
    Submit();
    Answer(main, kt::client::kLoggedIn);
    // The success hid the dialog, so the test logs out and reopens it before the next two
    // refusals.
    main.ForceLogout();
    ASSERT_TRUE(main.ShowLoginDlg(0, "Log In"));
    for (int i = 0; i < 2; ++i) {
      ui().script().ExpectBox("Log In Failure", kRefusedText, IDOK);
      Submit();
      Answer(main, kt::client::kLoginRefused);
    }
    EXPECT_TRUE(problems_.empty());
    // Two failures since the success confirm the success reset the count to zero.
    EXPECT_EQ(2, dialog_->Failures());
  });
}

TEST_F(LoginDlgTest, ANetworkErrorOnACustomServerIsRetriedOnceOnTheDefaultServer) {
  struct Case {
    int proxy_type;
    const char* text;
  };
  // The network-error text depends on the proxy type: 0 gives the plain text, 1 adds the proxy
  // settings.
  const Case cases[] = {
      {0,
       "There was an error connecting to the network.\nPlease verify your Internet connection and try "
       "again."},
      {1,
       "There was an error connecting to the network.\nPlease verify your Internet connection and proxy "
       "settings, "
       "then try again."},
  };
  for (const Case& c : cases) {
    Run([&](CTessarovalDlg& main) {
      OpenDialog();
      kt::client::CopyField(main.m_settings.m_server.serverHost, "custom.example");
      main.m_settings.m_server.proxyType = c.proxy_type;
      // Baseline, so only boxes from this pass are counted.
      const int boxes_before = static_cast<int>(ui().script().Boxes().size());
      Submit();
      // Signalled directly rather than through Answer, because the dialog stays in progress while
      // it retries. The test waits for the second Login instead.
      SetEvent(main.m_hLoginEvents[kt::client::kNetworkError]);
      ASSERT_TRUE(ui().RunUntil([&] { return Calls("Login") == 2; }));
      EXPECT_TRUE(dialog_->InProgress()) << "the retry shows no box";
      // The retry goes to the built-in host instead of "custom.example", and the first attempt was
      // logged out before it.
      EXPECT_EQ(kt::client::BuiltInServerHost(),
                session_->Calls("SetServerInfo").back().texts[0].value_or(""));
      EXPECT_EQ(1, Calls("Logout"));
      EXPECT_EQ(2, dialog_->Failures());

      // Only the second network error, from the built-in server, shows a box.
      ui().script().ExpectBox("Log In Failure", c.text, IDOK);
      Answer(main, kt::client::kNetworkError);
      EXPECT_EQ(2, Calls("Login")) << "one retry only";
      EXPECT_EQ(2, Calls("Logout"));
      EXPECT_EQ("Network Connection Error", ui().Text(main, kt::client::IDC_STATUS_PANE));
      EXPECT_EQ("Tessaroval - Network Error", Tip());
      EXPECT_EQ(kStateLoggedOut, main.ConnectionState());
      // Exactly one box across both errors: the retry itself showed none.
      EXPECT_EQ(1, static_cast<int>(ui().script().Boxes().size()) - boxes_before);
    });
  }
}

TEST_F(LoginDlgTest, OfTwoOutcomesAtOnceTheFirstInPrecedenceWinsAndOnlyItIsCleared) {
  using namespace kt::client;
  struct Case {
    LoginEvent winner;
    LoginEvent loser;
    const char* box;  // the winner's box text, or null for none
    const char* pane;
  };
  // Each winner is the previous case's loser, giving the order: network error, service
  // unavailable, refused, logged in, cancelled.
  const Case cases[] = {
      {kNetworkError, kServiceUnavailable,
       "There was an error connecting to the network.\nPlease verify your Internet connection and try "
       "again.",
       "Network Connection Error"},
      {kServiceUnavailable, kLoginRefused, nullptr, "Tessaroval - Service Unavailable"},
      {kLoginRefused, kLoggedIn, kRefusedText, "Please Log In"},
      {kLoggedIn, kLoginCancelled, nullptr, ""},
  };
  Run([&](CTessarovalDlg& main) {
    OpenDialog();  // on the built-in server: a network error is not retried
    for (const Case& c : cases) {
      // Both are set before the worker starts waiting, the loser first.
      session_->on_login = [&] {
        SetEvent(main.m_hLoginEvents[c.loser]);
        SetEvent(main.m_hLoginEvents[c.winner]);
      };
      // Only outcomes that have box text expect one; service unavailable and success show none.
      if (c.box) ui().script().ExpectBox("Log In Failure", c.box, IDOK);
      const int logins = Calls("Login");
      Submit();
      ASSERT_TRUE(ui().RunUntil([&] { return !dialog_->InProgress(); })) << c.winner;
      EXPECT_EQ(logins + 1, Calls("Login")) << c.winner;
      EXPECT_EQ(c.pane, ui().Text(main, IDC_STATUS_PANE)) << c.winner;
      // A zero-timeout wait shows the winner's event was reset, while the loser's event is still
      // signalled.
      EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(main.m_hLoginEvents[c.winner], 0)) << c.winner;
      EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(main.m_hLoginEvents[c.loser], 0)) << c.winner;
      EXPECT_EQ(0u, ui().script().UnusedScript()) << c.winner;
    }
    // The last case's winner is the success, so the client ends logged in.
    EXPECT_EQ(kStateLoggedIn, main.ConnectionState());
  });
}

TEST_F(LoginDlgTest, ServiceUnavailableIsShownInThePaneTheTrayAndThePanel) {
  Run([&](CTessarovalDlg& main) {
    OpenDialog();
    Submit();
    panel_->Take();
    Answer(main, kt::client::kServiceUnavailable);
    // A service-unavailable answer ends the attempt with one Logout. The panel is told through a
    // single ServiceUnavailable call.
    EXPECT_EQ(1, Calls("Logout"));
    EXPECT_EQ("Tessaroval - Service Unavailable", ui().Text(main, kt::client::IDC_STATUS_PANE));
    EXPECT_EQ("Tessaroval - Service Unavailable", Tip());
    EXPECT_EQ(std::vector<std::string>{"ServiceUnavailable"}, panel_->Take());
    EXPECT_EQ(kStateLoggedOut, main.ConnectionState());
    EXPECT_TRUE(ui().IsVisible(Dialog(), kt::client::IDC_LOGIN_USERID));
  });
}

TEST_F(LoginDlgTest, CancelDuringALogInLogsOutAndClearsTheFailures) {
  Run([&](CTessarovalDlg& main) {
    OpenDialog();
    Submit();
    // The account check succeeded just before the cancel: its version answer
    // will not come, so the log-in is no longer completing once cancelled.
    main.m_bLoginCompleting = 1;
    // Abort is clicked while the dialog is in progress; the worker ends the attempt without an
    // outcome event.
    ASSERT_TRUE(ui().Click(Dialog(), kt::client::IDC_LOGIN_ABORT));
    ASSERT_TRUE(ui().RunUntil([&] { return !dialog_->InProgress(); }));
    EXPECT_EQ(0, main.m_bLoginCompleting);
    EXPECT_EQ(1, Calls("Logout"));
    // Cancelling clears the failure count, logs out once and shows no box.
    EXPECT_EQ(0, dialog_->Failures());
    EXPECT_TRUE(::IsWindowVisible(Dialog()));
    EXPECT_TRUE(ui().IsVisible(main, kt::client::IDC_LOGIN));
    EXPECT_EQ("Tessaroval - Logged Out", Tip());
    EXPECT_TRUE(ui().script().Boxes().empty());
  });
}

TEST_F(LoginDlgTest, ATimeOutTestsTheNetworkOnlyWhileTheConnectionIsBeingSetUp) {
  struct Case {
    int state;
    bool tested;  // the network test ran
    const char* caption;
    const char* text;
  };
  // A stream-open state runs the network test and shows the log-in failure box. An authenticated
  // state skips the test and shows the congestion box.
  const Case cases[] = {
      {kStateStreamOpen, true, "Log In Failure",
       "Sorry, but the system could not log you. \nPlease verify your User Id and Passcode and try again. "
       "\n\nIf this problem persists, please contact customer service."},
      {kStateAuthenticated, false, "Network Problem Detected",
       "Your Internet connection appears congested. Tessaroval Desktop is not receiving a response from the "
       "server. \n\nPlease check with your Network Administrator/ISP, or try again."},
  };
  // The network test fetches from a local web server and traces the route
  // to the custom server, this host.
  TestHttpServer web([](const HttpExchange&) { return HttpReply{}; });
  // The network test reads this host:port from the registry and fetches from the local server on
  // that port.
  const std::string web_target = "127.0.0.1:" + std::to_string(web.port());
  kt_test::PutRegistryText(HKEY_CURRENT_USER, QV_SETTINGS_KEY, "HttpTestTarget", web_target.c_str());
  // Probes whether an ICMP handle can be opened here. That decides whether the trace is expected
  // to complete or to log its failure.
  const HANDLE icmp = IcmpCreateFile();
  const bool traces = icmp != INVALID_HANDLE_VALUE;  // else the trace fails: no ICMP socket is allowed here
  // The probe handle is closed at once; only the outcome of the probe is kept.
  if (traces) IcmpCloseHandle(icmp);
  for (const Case& c : cases) {
    Run([&](CTessarovalDlg& main) {
      OpenDialog();
      kt::client::CopyField(main.m_settings.m_server.serverHost, "127.0.0.1");
      // Only log text written after this point is searched.
      const std::size_t log_before = Log().size();
      Submit();
      SetState(c.state);
      // Taken before the time-out, which must move the session to a new generation.
      const unsigned generation = panel_->Session().SessionGeneration();
      // The box comes up while the time-out is handled, so it is scripted before TimeOut.
      ui().script().ExpectBox(c.caption, c.text, IDOK);
      TimeOut();
      const std::string log = Log().substr(log_before);
      EXPECT_NE(std::string::npos, log.find("Login Timeout occurred"));
      // The fetch, then the trace, in that order, all before the time-out's box.
      const std::size_t fetched = log.find("Testing HTTP connection to: " + web_target);
      const std::size_t answered = log.find("HTTP_STATUS_OK");
      const std::size_t tracing = log.find("Tracing route to 127.0.0.1 over a maximum of 10 hops:");
      // Which ending is searched for follows the ICMP probe above.
      const std::size_t traced = log.find(traces ? "Trace complete" : "Trace route failed / Error Code: ");
      EXPECT_EQ(c.tested, fetched != std::string::npos) << c.state;
      if (c.tested) {
        EXPECT_LT(fetched, answered) << c.state;
        EXPECT_LT(answered, tracing) << c.state;
        EXPECT_LT(tracing, traced) << c.state;
        EXPECT_NE(std::string::npos, traced) << c.state;
      } else {
        // Without the network test, no trace is logged either.
        EXPECT_EQ(std::string::npos, tracing) << c.state;
      }
      // The timed-out log-in is ended in either case: a late answer of it
      // (its records carry the old session generation) is dropped instead of
      // moving the state of a client that shows itself logged out.
      EXPECT_EQ(1, Calls("Logout")) << c.state;
      EXPECT_NE(generation, panel_->Session().SessionGeneration()) << c.state;
      EXPECT_EQ(kStateLoggedOut, main.ConnectionState());
      EXPECT_EQ("Tessaroval - Logged Out", Tip());
      EXPECT_TRUE(ui().IsVisible(Dialog(), kt::client::IDC_LOGIN_USERID));
    });
  }
}

TEST_F(LoginDlgTest, AnAutomaticLogInSubmitsItselfWhenShown) {
  Run([&](CTessarovalDlg& main) {
    // With the flag set to 1, the deferred start shows the dialog and submits the saved
    // credentials without a click.
    main.SetLoginInfo("moderator", kPasscode, 1);
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, dialog_);
    EXPECT_TRUE(dialog_->InProgress());
    // The flag is back at 0 once the automatic submit has happened.
    EXPECT_EQ(0, dialog_->m_bAuto);
    ASSERT_EQ(1, Calls("Login"));
    EXPECT_EQ(kPasscode, session_->Calls("Login")[0].texts[1].value_or(""));
    Answer(main, kt::client::kLoggedIn);
    EXPECT_EQ(kStateLoggedIn, main.ConnectionState());
  });
}

TEST_F(LoginDlgTest, AnAutomaticLogInWithoutAPasscodeStopsAtTheCheck) {
  Run([&](CTessarovalDlg& main) {
    main.SetLoginInfo("moderator", kPasscode, 0);  // the passcode is not shown without the flag
    ui().script().ExpectBox("Log In", "Please enter your passcode", IDOK);
    // An automatic log-in with an empty passcode stops at validation: the box is shown, the user
    // id is filled in, and no Login is made.
    main.AutoLogIn("moderator", "");
    ASSERT_NE(nullptr, dialog_);
    EXPECT_EQ("moderator", ui().Text(Dialog(), kt::client::IDC_LOGIN_USERID));
    EXPECT_FALSE(dialog_->InProgress());
    EXPECT_EQ(0, Calls("Login"));
    EXPECT_EQ(0u, ui().script().UnusedScript());
  });
}

// With a saved user id the dialog opens on the passcode, at start and from
// "File" > "Log In" again: what is typed goes there, the user id stays.
TEST_F(LoginDlgTest, SavedCredentialsOpenOnThePasscodeWhereTypingGoes) {
  using namespace kt::client;
  Run([&](CTessarovalDlg& main) {
    // With the flag at 0 the passcode field starts empty, so typed digits are its whole content.
    main.SetLoginInfo("moderator", kPasscode, 0);
    OpenDialog();
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening);
      EXPECT_EQ(::GetDlgItem(Dialog(), IDC_LOGIN_PASSCODE), ui().Focus());
      // Characters are posted to whichever control has the focus, like real typing. The
      // unsigned-char cast keeps any byte above 0x7F from sign-extending.
      for (char c : std::string("5550"))
        ::PostMessageA(::GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
      ui().RunUntilIdle();
      // The typed text landed in the passcode, and the saved user id was kept.
      EXPECT_EQ("5550", ui().Text(Dialog(), IDC_LOGIN_PASSCODE));
      EXPECT_EQ("moderator", ui().Text(Dialog(), IDC_LOGIN_USERID));
      ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
      // Reopens through the menu command; the second pass checks that the focus and the empty
      // passcode come back.
      ASSERT_TRUE(ui().Command(main.m_hWnd, ID_LOGIN));
      ASSERT_TRUE(::IsWindowVisible(Dialog()));
    }
  });
}

TEST_F(LoginDlgTest, CancelClosesTheDialogAndHandsBackTheMainWindow) {
  Run([&](CTessarovalDlg& main) {
    panel_->setup_incomplete = true;
    main.m_nPendingAutoDial = 3;
    OpenDialog();
    // The sign-up button opens the SignUpURL stored in SetUp through the shell.
    ASSERT_TRUE(ui().Click(Dialog(), kt::client::IDC_LOGIN_SIGNUP));
    ASSERT_EQ(1u, shell_.Calls().size());
    EXPECT_EQ("https://www.example/signup", shell_.Calls()[0].file);
    panel_->Take();
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
    EXPECT_FALSE(::IsWindowVisible(Dialog()));
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    // Cancelling with an incomplete set-up selects the first row and then opens the moderator
    // set-up.
    EXPECT_EQ((std::vector<std::string>{"SelectFirstRow", "ModeratorSetup"}), panel_->Take());
    EXPECT_EQ("Tessaroval - Logged Out", Tip());
    // Cancelling drops any dial waiting for the log-in, even a count of 3.
    EXPECT_EQ(0, main.m_nPendingAutoDial);
  });
}

TEST_F(LoginDlgTest, ClosingTheMainWindowDuringAWaitStopsTheWorker) {
  Run([&](CTessarovalDlg& main) {
    OpenDialog();
    Submit();
    // Ensures the worker is inside its wait before the main window closes.
    ASSERT_TRUE(ui().clock().WaitForDeadline(ui().clock().Ticks() + kt::client::kLoginWaitMs));
    main.EndDialog(IDCANCEL);
  });
  // The worker was joined with the window (a thread left behind would be
  // reported by the sanitizer or hang the exit); nothing was answered.
  EXPECT_TRUE(ui().script().Boxes().empty());
}

// Checks the registered dialog template: its caption, its size, its 11 items, that each item lies
// inside the dialog, and that no two items overlap.
TEST(LoginDlgTemplate, EveryControlLiesInsideTheDialogWithoutCoveringAnother) {
  kt::client::RegisterLoginDlgResources();
  const kt::ui::DialogTemplate* dialog = kt::ui::FindDialogTemplate(nullptr, kt::client::IDD_LOGIN);
  ASSERT_NE(nullptr, dialog);
  EXPECT_STREQ("Log In", dialog->caption);
  EXPECT_EQ(213, dialog->cx);
  EXPECT_EQ(154, dialog->cy);
  ASSERT_EQ(11u, dialog->items.size());
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < dialog->items.size(); ++i) {
    const kt::ui::DialogItem& a = dialog->items[i];
    // An item must lie fully within 0..cx by 0..cy of the dialog.
    if (a.x < 0 || a.y < 0 || a.x + a.cx > dialog->cx || a.y + a.cy > dialog->cy)
      faults.push_back(std::to_string(a.id) + " leaves the dialog");
    for (std::size_t j = i + 1; j < dialog->items.size(); ++j) {
      const kt::ui::DialogItem& b = dialog->items[j];
      // Two rectangles overlap when each starts before the other ends on both axes. Touching edges
      // do not count: with a at x 0, cx 10 and b at x 10, the check `10 < 10` is false.
      if (a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy)
        faults.push_back(std::to_string(a.id) + " covers " + std::to_string(b.id));
    }
  }
  // Comparing with an empty vector prints every collected fault when the check fails.
  EXPECT_EQ(std::vector<std::string>{}, faults);
}
