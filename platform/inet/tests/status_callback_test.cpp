// The status callback: installed on the root, taken over by the handles
// opened under it, called on the thread that makes the call, with each
// handle's context, for the steps of a request in order, and once more when
// a handle closes; never for a handle whose context is 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "inet_fixture.h"

namespace kt::inet::testing {
namespace {

// One callback call as recorded: text holds string information, number holds the DWORD kind, and
// thread is where the call ran.
struct Seen {
  HINTERNET handle;
  DWORD_PTR context;
  DWORD status;
  std::string text;
  DWORD number;
  std::thread::id thread;
};

// These are globals because the callback is a plain function; the mutex guards g_seen against
// calls from any thread.
std::mutex g_mu;
std::vector<Seen> g_seen;

void RecordNotice(HINTERNET h, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  Seen s{h, context, status, {}, 0, std::this_thread::get_id()};
  // How info is read depends on the status. REQUEST_SENT and RESPONSE_RECEIVED carry a DWORD byte
  // count, and HANDLE_CLOSING carries the handle itself. The sending and receiving notices carry
  // nothing read here, and every other status is a NUL-terminated string whose length counts the
  // terminator, so "localhost" gives 10.
  switch (status) {
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RESPONSE_RECEIVED:
      EXPECT_EQ(length, sizeof(DWORD));
      s.number = *static_cast<DWORD*>(info);
      break;
    case INTERNET_STATUS_HANDLE_CLOSING:
      EXPECT_EQ(*static_cast<HINTERNET*>(info), h);
      break;
    case INTERNET_STATUS_SENDING_REQUEST:
    case INTERNET_STATUS_RECEIVING_RESPONSE:
      break;
    default:
      s.text = static_cast<const char*>(info);
      EXPECT_EQ(length, s.text.size() + 1);
  }
  std::lock_guard<std::mutex> g(g_mu);
  g_seen.push_back(s);
}

// Swapping hands back everything recorded so far and leaves g_seen empty for the next step.
std::vector<Seen> TakeSeen() {
  std::lock_guard<std::mutex> g(g_mu);
  std::vector<Seen> out;
  out.swap(g_seen);
  return out;
}

std::vector<DWORD> Statuses(const std::vector<Seen>& seen) {
  std::vector<DWORD> out;
  for (const Seen& s : seen) out.push_back(s.status);
  return out;
}

class StatusCallbackTest : public InetTest {
 protected:
  // Clears anything left over from an earlier test.
  void SetUp() override { TakeSeen(); }
};

TEST_F(StatusCallbackTest, RequestStepsArriveInOrderOnTheCallingThread) {
  TestHttpServer server(
      [](const HttpExchange& x) {
        HttpReply r;
        if (x.target == "/old") {
          r.status = 302;
          r.headers = {"Location: /new"};
        } else {
          r.body = "fresh";
        }
        return r;
      },
      pem_);
  InetHandle root = OpenRoot();
  // The previous callback is returned; nullptr shows none was installed before.
  ASSERT_EQ(InternetSetStatusCallback(root.get(), &RecordNotice), nullptr);
  // The connection gets context 7 and, below, the request gets 9, so each notice can be matched to
  // its handle.
  HINTERNET con = InternetConnectA(root.get(), "localhost", static_cast<INTERNET_PORT>(server.port()),
                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 7);
  ASSERT_NE(con, nullptr);
  connections_.emplace_back(con);
  HINTERNET request =
      HttpOpenRequestA(con, "GET", "/old", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 9);
  ASSERT_NE(request, nullptr);
  const Outcome out = SendAndRead(request);
  ASSERT_TRUE(out.sent) << out.error;
  EXPECT_EQ(out.body, "fresh");
  // Closing the request adds its HANDLE_CLOSING notice, the last one expected in steps.
  ASSERT_TRUE(InternetCloseHandle(request));

  const std::vector<Seen> seen = TakeSeen();
  for (const Seen& s : seen) {
    EXPECT_EQ(s.thread, std::this_thread::get_id());
    EXPECT_EQ(s.handle, request);
    EXPECT_EQ(s.context, 9u);
  }
  // Resolving and connecting come before the connection is up (how often
  // depends on the addresses "localhost" has); then the steps of the
  // request, the redirect, the steps again, and the closing.
  const std::vector<DWORD> statuses = Statuses(seen);
  const auto connected = std::find(statuses.begin(), statuses.end(), INTERNET_STATUS_CONNECTED_TO_SERVER);
  ASSERT_NE(connected, statuses.end());
  EXPECT_EQ(statuses.front(), static_cast<DWORD>(INTERNET_STATUS_RESOLVING_NAME));
  // Both must appear before the connection is up, though their count and order are not fixed.
  EXPECT_TRUE(std::find(statuses.begin(), connected, INTERNET_STATUS_NAME_RESOLVED) != connected);
  EXPECT_TRUE(std::find(statuses.begin(), connected, INTERNET_STATUS_CONNECTING_TO_SERVER) != connected);
  const std::vector<DWORD> after(connected, statuses.end());
  const std::vector<DWORD> steps = {
      INTERNET_STATUS_CONNECTED_TO_SERVER,
      INTERNET_STATUS_SENDING_REQUEST,
      INTERNET_STATUS_REQUEST_SENT,
      INTERNET_STATUS_RECEIVING_RESPONSE,
      INTERNET_STATUS_REDIRECT,
      INTERNET_STATUS_CONNECTED_TO_SERVER,
      INTERNET_STATUS_SENDING_REQUEST,
      INTERNET_STATUS_REQUEST_SENT,
      INTERNET_STATUS_RESPONSE_RECEIVED,
      INTERNET_STATUS_HANDLE_CLOSING,
  };
  // The second hop may reuse the connection or open a new one.
  std::vector<DWORD> filtered;
  // Dropping resolve and connect notices after the first connection lets one fixed list match
  // whether or not the redirect connects again.
  for (DWORD s : after) {
    if (s != INTERNET_STATUS_RESOLVING_NAME && s != INTERNET_STATUS_NAME_RESOLVED &&
        s != INTERNET_STATUS_CONNECTING_TO_SERVER) {
      filtered.push_back(s);
    }
  }
  EXPECT_EQ(filtered, steps);
  for (const Seen& s : seen) {
    if (s.status == INTERNET_STATUS_RESOLVING_NAME) {
      EXPECT_EQ(s.text, "localhost");
    }
    if (s.status == INTERNET_STATUS_CONNECTED_TO_SERVER) {
      EXPECT_TRUE(s.text == "127.0.0.1" || s.text == "::1") << s.text;
    }
    if (s.status == INTERNET_STATUS_REDIRECT) {
      // The redirect notice carries the absolute URL built from the relative Location "/new".
      EXPECT_EQ(s.text, "https://localhost:" + std::to_string(server.port()) + "/new");
    }
    if (s.status == INTERNET_STATUS_REQUEST_SENT || s.status == INTERNET_STATUS_RESPONSE_RECEIVED) {
      EXPECT_GT(s.number, 0u);
    }
  }

  // The connection has its own context; the root has none and hears nothing.
  ASSERT_TRUE(InternetCloseHandle(root.get()));
  root.forget();
  connections_.back().forget();
  const std::vector<Seen> closing = TakeSeen();
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_EQ(closing[0].status, static_cast<DWORD>(INTERNET_STATUS_HANDLE_CLOSING));
  EXPECT_EQ(closing[0].handle, con);
  EXPECT_EQ(closing[0].context, 7u);
}

TEST_F(StatusCallbackTest, CallbackIsTakenOverOnlyByHandlesOpenedAfterIt) {
  TestHttpServer server([](const HttpExchange&) { return HttpReply{}; });
  InetHandle root = OpenRoot();
  InetHandle early(OpenRequest(root.get(), "127.0.0.1", server.port(), "/", 0, 5));
  ASSERT_EQ(InternetSetStatusCallback(root.get(), &RecordNotice), nullptr);
  // A second install returns the callback installed just before, here the same function.
  EXPECT_EQ(InternetSetStatusCallback(root.get(), &RecordNotice), &RecordNotice);
  // late is opened after the callback, with context 6; early, opened before it with context 5,
  // never takes it over.
  InetHandle late(OpenRequest(root.get(), "127.0.0.1", server.port(), "/", 0, 6));
  ASSERT_TRUE(SendAndRead(early.get()).sent);
  EXPECT_TRUE(TakeSeen().empty());
  ASSERT_TRUE(SendAndRead(late.get()).sent);
  const std::vector<Seen> seen = TakeSeen();
  ASSERT_FALSE(seen.empty());
  // late is still open, so no HANDLE_CLOSING follows, and the last notice is RESPONSE_RECEIVED.
  EXPECT_EQ(seen.back().status, static_cast<DWORD>(INTERNET_STATUS_RESPONSE_RECEIVED));
  // A value that is not a handle yields INTERNET_INVALID_STATUS_CALLBACK.
  EXPECT_EQ(InternetSetStatusCallback(reinterpret_cast<HINTERNET>(0x4), &RecordNotice),
            INTERNET_INVALID_STATUS_CALLBACK);
}

}  // namespace
}  // namespace kt::inet::testing
