// Asynchronous sessions: the send answers ERROR_IO_PENDING at once, the
// outcome comes as one REQUEST_COMPLETE on the request's worker thread, and
// a request closed while it waits reports nothing more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "inet_fixture.h"
#include "win32/fake_clock.h"

namespace kt::inet::testing {
namespace {

struct Completion {
  DWORD_PTR context = 0;
  DWORD_PTR result = 0;
  DWORD error = 0;
  std::thread::id thread;
};

std::mutex g_mu;
std::condition_variable g_cv;
std::vector<Completion> g_done;

void OnNotice(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (status != INTERNET_STATUS_REQUEST_COMPLETE) return;
  EXPECT_EQ(length, sizeof(INTERNET_ASYNC_RESULT));
  const auto* r = static_cast<INTERNET_ASYNC_RESULT*>(info);
  std::lock_guard<std::mutex> g(g_mu);
  g_done.push_back({context, r->dwResult, r->dwError, std::this_thread::get_id()});
  g_cv.notify_all();
}

HttpReply Silent() {
  HttpReply r;
  r.mode = HttpReply::Mode::kSilent;
  return r;
}

class AsyncSendTest : public InetTest {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> g(g_mu);
    g_done.clear();
  }
  static InetHandle OpenAsyncRoot() {
    HINTERNET root =
        InternetOpenA("inet-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    EXPECT_NE(root, nullptr);
    InternetSetStatusCallback(root, &OnNotice);
    return InetHandle(root);
  }
  // Waits (real time, as a hang guard) for `n` completions.
  static std::vector<Completion> WaitForCompletions(std::size_t n) {
    std::unique_lock<std::mutex> lock(g_mu);
    g_cv.wait_for(lock, std::chrono::seconds(20), [n] { return g_done.size() >= n; });
    return g_done;
  }
  static std::size_t Completions() {
    std::lock_guard<std::mutex> g(g_mu);
    return g_done.size();
  }
};

TEST_F(AsyncSendTest, SendIsPendingAndCompletesOnAnotherThread) {
  TestHttpServer server(
      [](const HttpExchange& x) {
        return HttpReply{200, "OK", {}, "got " + x.body};
      },
      pem_);
  InetHandle root = OpenAsyncRoot();
  InetHandle request(OpenRequest(root.get(), "127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE, 7));
  std::string body = "a=1";
  ASSERT_FALSE(HttpSendRequestA(request.get(), nullptr, 0, body.data(), static_cast<DWORD>(body.size())));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // A second send while the first is pending is refused.
  EXPECT_FALSE(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  const std::vector<Completion> done = WaitForCompletions(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].context, 7u);
  EXPECT_EQ(done[0].result, static_cast<DWORD_PTR>(TRUE));
  EXPECT_EQ(done[0].error, 0u);
  EXPECT_NE(done[0].thread, std::this_thread::get_id());
  char status[32] = {};
  DWORD size = sizeof status;
  ASSERT_TRUE(HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE, status, &size, nullptr));
  EXPECT_STREQ(status, "200");
  char text[64] = {};
  DWORD got = 0;
  ASSERT_TRUE(InternetReadFile(request.get(), text, sizeof text - 1, &got));
  EXPECT_EQ(std::string(text, got), "got a=1");
}

TEST_F(AsyncSendTest, TimeOutOnTheClockCompletesWithTheError) {
  TestHttpServer server([](const HttpExchange&) { return Silent(); }, pem_);
  kt::clock::FakeClock fake;
  kt::clock::ScopedClock use(fake);
  InetHandle root = OpenAsyncRoot();
  SetDword(root.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, 60000);
  InetHandle request(OpenRequest(root.get(), "127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE, 1));
  ASSERT_FALSE(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0));
  // The connect time-out is 60,000 ms as well: the clock moves only once the
  // request is out, when no later phase can start its time-out again.
  ASSERT_TRUE(WaitForSentRequests(1));
  ASSERT_TRUE(fake.WaitForDeadline(60000));
  fake.Advance(60000);
  const std::vector<Completion> done = WaitForCompletions(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].result, static_cast<DWORD_PTR>(FALSE));
  EXPECT_EQ(done[0].error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  DWORD status = 0, size = sizeof status;
  EXPECT_FALSE(HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                              nullptr));
}

TEST_F(AsyncSendTest, ClosingAPendingRequestStopsItWithoutACompletion) {
  TestHttpServer server([](const HttpExchange&) { return Silent(); }, pem_);
  InetHandle root = OpenAsyncRoot();
  HINTERNET request = OpenRequest(root.get(), "127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE, 1);
  ASSERT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  // Closing the root closes the request and joins its worker.
  InternetCloseHandle(root.get());
  root.forget();
  connections_.front().forget();
  EXPECT_EQ(Completions(), 0u);
}

// The body may hold a secret (a call request's PIN): each copy the library
// makes of it is wiped as it goes. A blocking send makes three (the call's,
// the request's set-up and the exchange's), a send on the worker one more.
TEST_F(AsyncSendTest, EveryCopyOfTheBodyIsWipedAsItGoes) {
  static constexpr char kPin[] = "pin=40417";
  std::atomic<int> wiped{0};
  WatchWipes([&](std::string_view secret) {
    if (secret.find(kPin) != std::string_view::npos) ++wiped;
  });
  struct Unwatch {
    ~Unwatch() { WatchWipes(nullptr); }
  } unwatch;
  TestHttpServer server([](const HttpExchange& x) { return HttpReply{200, "OK", {}, x.body}; }, pem_);
  for (const bool async : {false, true}) {
    SCOPED_TRACE(async ? "async" : "blocking");
    wiped = 0;
    {
      InetHandle root = async ? OpenAsyncRoot() : OpenRoot();
      InetHandle request(OpenRequest(root.get(), "127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE, 1));
      std::string body = std::string("number=2125550100&") + kPin;
      const BOOL sent =
          HttpSendRequestA(request.get(), nullptr, 0, body.data(), static_cast<DWORD>(body.size()));
      if (async) {
        ASSERT_FALSE(sent);
        ASSERT_EQ(WaitForCompletions(1).size(), 1u);
      } else {
        ASSERT_TRUE(sent);
      }
    }
    connections_.clear();
    EXPECT_EQ(wiped.load(), async ? 4 : 3);
  }
  ASSERT_EQ(server.exchanges().size(), 2u);
  EXPECT_EQ(server.exchanges()[1].body, std::string("number=2125550100&") + kPin);
}

}  // namespace
}  // namespace kt::inet::testing
