// Requests that go wrong, each with the error code its caller logs: a port
// where nothing listens, a name that does not resolve, a certificate from
// another authority or for another name, a server that never answers or
// stops in the middle of the body (time-outs on the installed clock), and a
// handle closed by another thread while a call waits on it.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "inet_fixture.h"
#include "win32/fake_clock.h"

namespace kt::inet::testing {
namespace {

// Adds nothing to InetTest, so each test gets the fixture's trusted test CA, the server
// certificate pem_, cleared proxy variables and the Fetch and SendAndRead helpers.
class HttpFailureTest : public InetTest {};

// A reply in kSilent mode, used wherever the client's wait must not end with an answer, so that
// only a time-out or a close can end it.
HttpReply Silent() {
  HttpReply r;
  r.mode = HttpReply::Mode::kSilent;
  return r;
}

TEST_F(HttpFailureTest, UnreachableServersGiveTheirCodes) {
  struct Case {
    std::string host;
    int port;
    DWORD error;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", UnusedLoopbackPort(), ERROR_INTERNET_CANNOT_CONNECT},
      {"no-such-host.invalid", 80, ERROR_INTERNET_NAME_NOT_RESOLVED},
  };
  // Fetch leaves sent false both when opening the request fails and when the send fails, so each
  // case checks only the code, whichever step gave it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const Outcome out = Fetch(c.host, c.port, "/", 0);
    EXPECT_FALSE(out.sent);
    EXPECT_EQ(out.error, c.error);
  }
}

// other has its own CA, which the client does not trust because TESSAROVAL_CA_FILE points at
// pki_'s CA; the first case's certificate names the right address but comes from other, and the
// second comes from the trusted CA but names another host.
TEST_F(HttpFailureTest, CertificatesThatDoNotProveTheServerAreRefused) {
  TestPki other("Another test CA");
  struct Case {
    std::string name;
    std::string pem;
    DWORD error;
  };
  const std::vector<Case> cases = {
      {"another authority", other.server("IP:127.0.0.1"), ERROR_INTERNET_INVALID_CA},
      {"another name", pki_.server("DNS:elsewhere.invalid"), ERROR_INTERNET_SEC_CERT_CN_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server([](const HttpExchange&) { return HttpReply{}; }, c.pem);
    const Outcome out = Fetch("127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE);
    EXPECT_FALSE(out.sent);
    EXPECT_EQ(out.error, c.error);
    // No exchange is recorded because the refusal comes during the TLS handshake, before any HTTP
    // request reaches the handler.
    EXPECT_TRUE(server.exchanges().empty());
  }
  // Without the setting the test CA is not trusted either.
  ScopedEnv no_ca("TESSAROVAL_CA_FILE", std::nullopt);
  TestHttpServer server([](const HttpExchange&) { return HttpReply{}; }, pem_);
  EXPECT_EQ(Fetch("127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE).error,
            static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
}

TEST_F(HttpFailureTest, ServerThatNeverAnswersTimesOutWhenTheClockSaysSo) {
  TestHttpServer server([](const HttpExchange&) { return Silent(); }, pem_);
  // Installed before the handles are opened and the send starts, so that the 5,000 ms receive wait
  // is measured on this clock.
  kt::clock::FakeClock fake;
  kt::clock::ScopedClock use(fake);
  InetHandle root = OpenRoot();
  SetDword(root.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, 5000);
  InetHandle request(OpenRequest(root.get(), "127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE));
  // The send blocks until it times out, so it runs on its own thread while this one moves the
  // clock.
  auto send = std::async(std::launch::async, [&] {
    const BOOL ok = HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0);
    return ok ? 0 : GetLastError();
  });
  // The request went out, and the wait for the answer ends at 5,000 ms.
  ASSERT_TRUE(fake.WaitForDeadline(5000));
  // A real 50 ms wait only checks that the send has not ended: at 0 and at 4,999 ms the deadline
  // is not reached, and one more millisecond reaches it exactly.
  EXPECT_EQ(send.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  fake.Advance(4999);
  EXPECT_EQ(send.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  fake.Advance(1);
  EXPECT_EQ(send.get(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  // One exchange shows that the request reached the server, so the time-out came while waiting for
  // the answer and not while connecting.
  ASSERT_EQ(server.exchanges().size(), 1u);
}

// A length the transfer layer refuses fails the request with an error code
// alone; why is said on standard error.
TEST_F(HttpFailureTest, ANegativeContentLengthIsRefusedWithItsReason) {
  HttpReply negative;
  negative.headers = {"Content-Length: -5"};
  negative.body = "body";
  TestHttpServer server([&](const HttpExchange&) { return negative; }, pem_);
  ::testing::internal::CaptureStderr();
  const Outcome out = Fetch("127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.error, 0u);
  // None of the four body bytes is handed over once the length is refused.
  EXPECT_EQ(out.body, "");
  EXPECT_NE(std::string::npos, said.find("platform/inet: https://127.0.0.1:" + std::to_string(server.port())))
      << said;
  EXPECT_NE(std::string::npos, said.find("Content-Length")) << said;
}

TEST_F(HttpFailureTest, BodyThatStopsHandsOverWhatCameThenTimesOut) {
  HttpReply stalled;
  stalled.body = std::string(5000, 'b');
  stalled.mode = HttpReply::Mode::kStallBody;
  stalled.stall_after = 1500;
  TestHttpServer server([&](const HttpExchange&) { return stalled; }, pem_);
  InetHandle root = OpenRoot();
  // The process-wide value of 30,000 ms is set first; the 200 ms set on the root must be the one
  // used, or the read would wait 30 s.
  SetDword(nullptr, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, 30000);
  SetDword(root.get(), INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, 200);  // real milliseconds
  InetHandle request(OpenRequest(root.get(), "127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE));
  // SendAndRead reads in pieces of up to 1024 bytes, so the 1,500 bytes take at least two reads,
  // e.g. 1024 and then 476, before the next read fails.
  const Outcome out = SendAndRead(request.get());
  ASSERT_TRUE(out.sent);
  EXPECT_EQ(out.body, std::string(1500, 'b'));  // nothing that arrived is lost
  EXPECT_EQ(out.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
}

TEST_F(HttpFailureTest, ClosingAHandleEndsTheCallWaitingOnIt) {
  HttpReply headers_only;
  headers_only.body = std::string(5000, 'b');
  headers_only.mode = HttpReply::Mode::kStallBody;
  TestHttpServer server(
      [&](const HttpExchange& x) { return x.target == "/silent" ? Silent() : headers_only; }, pem_);
  // The fake clock never moves: only the close can end the waits.
  kt::clock::FakeClock fake;
  kt::clock::ScopedClock use(fake);
  {
    SCOPED_TRACE("a read, closing the request");
    InetHandle root = OpenRoot();
    InetHandle request(OpenRequest(root.get(), "127.0.0.1", server.port(), "/stall", INTERNET_FLAG_SECURE));
    // The send returns once the headers have arrived, so only the read below waits on the stalled
    // body.
    ASSERT_TRUE(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0));
    auto read = std::async(std::launch::async, [&] {
      char buffer[1024];
      DWORD got = 0;
      return InternetReadFile(request.get(), buffer, sizeof(buffer), &got) ? 0 : GetLastError();
    });
    // Waiting until the fake clock has one waiter makes the close come while the read is blocked,
    // not before the read has started.
    ASSERT_TRUE(fake.WaitForWaiters(1));
    EXPECT_TRUE(InternetCloseHandle(request.get()));
    EXPECT_EQ(read.get(), static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
    // The handle is closed already, so forget keeps the destructor from closing it a second time.
    request.forget();
  }
  {
    SCOPED_TRACE("a send, closing the root");
    InetHandle root = OpenRoot();
    // A bare handle, not an InetHandle, because closing the root closes it as well.
    HINTERNET request = OpenRequest(root.get(), "127.0.0.1", server.port(), "/silent", INTERNET_FLAG_SECURE);
    auto send = std::async(std::launch::async, [&] {
      return HttpSendRequestA(request, nullptr, 0, nullptr, 0) ? 0 : GetLastError();
    });
    ASSERT_TRUE(fake.WaitForWaiters(1));
    EXPECT_TRUE(InternetCloseHandle(root.get()));
    EXPECT_EQ(send.get(), static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
    root.forget();
    // The handles under the root went with it.
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

TEST_F(HttpFailureTest, CallsOnTheWrongHandleOrTooEarlyAreRefused) {
  InetHandle root = OpenRoot();
  InetHandle request(OpenRequest(root.get(), "127.0.0.1", 80, "/", 0));
  DWORD value = 0, size = sizeof(value);
  char buffer[16];
  DWORD got = 0;
  struct Case {
    std::string name;
    std::function<BOOL()> call;
    DWORD error;
  };
  // Each call reports failure, the open calls by returning null, and leaves the expected code for
  // GetLastError on this thread.
  const std::vector<Case> cases = {
      {"request on a root",
       [&] { return HttpOpenRequestA(root.get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0) != nullptr; },
       ERROR_INTERNET_INCORRECT_HANDLE_TYPE},
      {"status before send",
       [&] {
         // The request has not been sent, so it has no status to give yet.
         return HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value, &size,
                               nullptr);
       },
       ERROR_INTERNET_INCORRECT_HANDLE_STATE},
      {"read before send", [&] { return InternetReadFile(request.get(), buffer, sizeof(buffer), &got); },
       ERROR_INTERNET_INCORRECT_HANDLE_STATE},
      {"unknown handle", [&] { return InternetCloseHandle(reinterpret_cast<HINTERNET>(0x4)); },
       ERROR_INVALID_HANDLE},
      {"bad host",
       [&] {
         // The host name holds a space.
         return InternetConnectA(root.get(), "a b", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0) !=
                nullptr;
       },
       ERROR_INTERNET_INVALID_URL},
      {"header without a name",
       [&] { return HttpSendRequestA(request.get(), "no colon here\r\n", 0xFFFFFFFFu, nullptr, 0); },
       ERROR_HTTP_INVALID_HEADER},
      {"unknown option", [&] { return InternetSetOptionA(root.get(), 9999, &value, sizeof(value)); },
       ERROR_INTERNET_INVALID_OPTION},
  };
  // GetLastError is read right after each call on the same thread, so the code it returns belongs
  // to that call.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
}  // namespace kt::inet::testing
