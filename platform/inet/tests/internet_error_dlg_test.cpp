// InternetErrorDlg against a local HTTPS server that wants Basic
// credentials: the question is answered through the headless script as a
// person would, and the request sent again carries what was typed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "inet_fixture.h"
#include "ui/harness.h"
#include "win32/dialog.h"
#include "win32/internet_error_dlg.h"

namespace {

using kt::inet::kPasswordDlgCaption;
using kt::inet::kPasswordDlgPassword;
using kt::inet::kPasswordDlgPrompt;
using kt::inet::kPasswordDlgUserName;
using kt::inet::testing::InetHandle;

// These flags make InternetErrorDlg look at the request's own status and store what the person
// types on the handle; the last test shows that with them a 200 response gives ERROR_SUCCESS and
// no question at all.
constexpr DWORD kFlags = FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA |
                         FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS;
// "ann:s3cret" in base64.
constexpr char kAnnBasic[] = "Basic YW5uOnMzY3JldA==";

class InternetErrorDlgTest : public kt::inet::testing::InetTest {
 protected:
  // 200 for Ann's credentials, else `refusal` (401 or 407).
  void Serve(int refusal) {
    // Only the exact Authorization value kAnnBasic earns 200; a request with no Authorization
    // header, or any other value, gets `refusal` together with a Basic challenge for realm
    // "updates".
    server_ = std::make_unique<TestHttpServer>(
        [refusal](const HttpExchange& x) {
          if (x.header("Authorization") == kAnnBasic) return HttpReply{200, "OK", {}, "welcome"};
          return HttpReply{refusal, "Refused", {"WWW-Authenticate: Basic realm=\"updates\""}, "no"};
        },
        pem_);
    // root_ is declared after server_, so on teardown the root handle is closed before the server
    // stops.
    root_.emplace(OpenRoot());
    request_ = OpenRequest(root_->get(), "127.0.0.1", server_->port(), "/file", INTERNET_FLAG_SECURE);
    // As a gtest fatal assertion inside a helper, a failure here returns only from Serve; the
    // calling test keeps running.
    ASSERT_NE(nullptr, request_);
  }
  DWORD Status() {
    DWORD status = 0;
    DWORD size = sizeof(status);
    // HTTP_QUERY_FLAG_NUMBER makes the code arrive as a DWORD; if the query fails, status stays 0.
    HttpQueryInfoA(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    return status;
  }
  // Types into the question and presses `button`; remembers its prompt.
  void Answer(const char* user, const char* password, int button) {
    // The script runs this handler when a modal window with the password caption opens. It must be
    // registered before InternetErrorDlg is called, because that call blocks on the window; user
    // and password are captured as the pointers passed in.
    ui_.script().OnModal(kPasswordDlgCaption, [=, this](HWND dialog) {
      prompt_ = ui_.Text(dialog, kPasswordDlgPrompt);
      ui_.SetText(dialog, kPasswordDlgUserName, user);
      ui_.SetText(dialog, kPasswordDlgPassword, password);
      ui_.Click(dialog, button);
    });
  }

  // Harness problems are reported as non-fatal test failures instead of stopping the test.
  kt::ui::Harness ui_{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::unique_ptr<TestHttpServer> server_;
  std::optional<InetHandle> root_;
  HINTERNET request_ = nullptr;
  std::string prompt_;
};

TEST_F(InternetErrorDlgTest, OkSetsTheTypedCredentialsAndAsksForARetry) {
  Serve(HTTP_STATUS_DENIED);
  // The first send carries no Authorization header, so the server's 401 is what the dialog then
  // reacts to.
  EXPECT_EQ(401u, SendAndRead(request_).status);
  Answer("ann", "s3cret", IDOK);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_FORCE_RETRY),
            InternetErrorDlg(nullptr, request_, ERROR_INTERNET_INCORRECT_PASSWORD, kFlags, nullptr));
  EXPECT_EQ("The server requires a user name and password.", prompt_);
  const auto again = SendAndRead(request_);
  EXPECT_EQ(200u, again.status);
  EXPECT_EQ("welcome", again.body);
  // back() is the most recent exchange, the resent request, which now carries the typed user and
  // password.
  EXPECT_EQ(kAnnBasic, server_->exchanges().back().header("Authorization"));
}

TEST_F(InternetErrorDlgTest, CancelLeavesTheRequestAlone) {
  Serve(HTTP_STATUS_DENIED);
  SendAndRead(request_);
  Answer("ann", "s3cret", IDCANCEL);
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED),
            InternetErrorDlg(nullptr, request_, ERROR_INTERNET_INCORRECT_PASSWORD, kFlags, nullptr));
  EXPECT_EQ(401u, SendAndRead(request_).status);
  // header() returns "" when the header is absent, so this shows no credentials went out after
  // Cancel.
  EXPECT_EQ("", server_->exchanges().back().header("Authorization"));
}

TEST_F(InternetErrorDlgTest, AProxyRefusalAsksForTheProxyCredentials) {
  Serve(HTTP_STATUS_PROXY_AUTH_REQ);
  EXPECT_EQ(407u, SendAndRead(request_).status);
  Answer("ann", "s3cret", IDOK);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_FORCE_RETRY),
            InternetErrorDlg(nullptr, request_, ERROR_INTERNET_INCORRECT_PASSWORD, kFlags, nullptr));
  EXPECT_EQ("The proxy server requires a user name and password.", prompt_);
  // Without a proxy the proxy's credentials go nowhere: the server refuses again.
  EXPECT_EQ(407u, SendAndRead(request_).status);
}

TEST_F(InternetErrorDlgTest, NothingIsAskedWithoutARefusalOrForOtherErrors) {
  server_ = std::make_unique<TestHttpServer>(
      [](const HttpExchange&) {
        return HttpReply{200, "OK", {}, "x"};
      },
      pem_);
  root_.emplace(OpenRoot());
  request_ = OpenRequest(root_->get(), "127.0.0.1", server_->port(), "/", INTERNET_FLAG_SECURE);
  // Not sent yet: no status to look at.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE),
            InternetErrorDlg(nullptr, request_, ERROR_INTERNET_INCORRECT_PASSWORD, kFlags, nullptr));
  EXPECT_EQ(200u, SendAndRead(request_).status);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            InternetErrorDlg(nullptr, request_, ERROR_INTERNET_INCORRECT_PASSWORD, kFlags, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED),
            InternetErrorDlg(nullptr, request_, ERROR_INTERNET_TIMEOUT, kFlags, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE),
            InternetErrorDlg(nullptr, root_->get(), ERROR_INTERNET_INCORRECT_PASSWORD, kFlags, nullptr));
  // Boxes() being empty shows that none of the four calls above put up a dialog.
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

}  // namespace
