// Requests that get an answer, against a local HTTPS (and HTTP) server with
// the test CA: status codes, content length, bodies read in the download's
// 1,024-byte pieces, redirects kept within their scheme, the download's
// second request (credentials, Range), and proxies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inet_fixture.h"

namespace kt::inet::testing {
namespace {

// Fills size bytes from a linear congruential generator seeded with 12345, keeping the top byte of
// each 32-bit state. The body is the same on each call, so a dropped, doubled or reordered
// 1,024-byte piece changes the bytes compared.
std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Builds a reply from a status, reason, body and extra header lines, each header given whole as
// "Name: value".
HttpReply Answer(int status, const std::string& reason, const std::string& body,
                 std::vector<std::string> headers = {}) {
  HttpReply r;
  r.status = status;
  r.reason = reason;
  r.body = body;
  r.headers = std::move(headers);
  return r;
}

class HttpExchangeTest : public InetTest {};

TEST_F(HttpExchangeTest, StatusContentLengthAndBodyComeAsTheServerSentThem) {
  TestHttpServer server(
      [](const HttpExchange& x) {
        if (x.target == "/ok") return Answer(200, "OK", "hello");
        if (x.target == "/busy") return Answer(503, "Service Unavailable", "later");
        if (x.target == "/moved") return Answer(302, "Found", "", {"Location: /ok"});
        return Answer(404, "Not Found", "no such file");
      },
      pem_);
  struct Case {
    std::string object;
    DWORD flags;
    DWORD status;
    std::string body;
  };
  const DWORD secure = INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  const std::vector<Case> cases = {
      {"/ok", secure, 200, "hello"},
      {"/missing", secure, 404, "no such file"},
      {"/busy", secure, 503, "later"},
      {"/moved", secure | INTERNET_FLAG_NO_AUTO_REDIRECT, 302, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    // A fresh root and request for each case, so no case reads state that another left on a
    // handle.
    InetHandle root = OpenRoot();
    InetHandle request(OpenRequest(root.get(), "127.0.0.1", server.port(), c.object, c.flags));
    ASSERT_NE(request.get(), nullptr);
    const Outcome out = SendAndRead(request.get());
    ASSERT_TRUE(out.sent) << out.error;
    EXPECT_EQ(out.error, 0u);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.body, c.body);
    DWORD length = 0, size = sizeof(length);
    ASSERT_TRUE(HttpQueryInfoA(request.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length,
                               &size, nullptr));
    EXPECT_EQ(length, c.body.size());
    char text[8];
    DWORD text_size = sizeof(text);
    ASSERT_TRUE(HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE, text, &text_size, nullptr));
    EXPECT_EQ(std::string(text), std::to_string(c.status));
    // The size written back counts the three digits, not the NUL.
    EXPECT_EQ(text_size, 3u);
  }
}

TEST_F(HttpExchangeTest, LargeBodyArrivesByteExactInPiecesOf1024Bytes) {
  // 3 MiB plus 300 bytes gives 3,072 full pieces, one of 300, then a read of 0 that marks the end,
  // so 3,074 reads.
  const std::string body = Pattern(3 * 1024 * 1024 + 300);
  TestHttpServer server([&](const HttpExchange&) { return Answer(200, "OK", body); }, pem_);
  const Outcome out = Fetch("127.0.0.1", server.port(), "/update.bin", INTERNET_FLAG_SECURE);
  ASSERT_TRUE(out.sent) << out.error;
  EXPECT_EQ(out.error, 0u);
  ASSERT_EQ(out.body.size(), body.size());
  EXPECT_TRUE(out.body == body);
  // Every read is full but the last piece of the body, then the end.
  ASSERT_EQ(out.reads.size(), body.size() / 1024 + 2);
  for (std::size_t i = 0; i + 2 < out.reads.size(); ++i) ASSERT_EQ(out.reads[i], 1024u) << i;
  EXPECT_EQ(out.reads[out.reads.size() - 2], 300u);
  EXPECT_EQ(out.reads.back(), 0u);
}

TEST_F(HttpExchangeTest, RedirectsAreFollowedWithinTheirSchemeOnly) {
  TestHttpServer plain([](const HttpExchange& x) {
    if (x.target == "/start") return Answer(302, "Found", "", {"Location: /end"});
    // Redirects to itself: the endless case expects the send to give up with
    // ERROR_HTTP_REDIRECT_FAILED.
    if (x.target == "/loop") return Answer(302, "Found", "", {"Location: /loop"});
    // Points at https on port 1; the case expects the send to fail with the scheme-change error
    // rather than any connection error.
    if (x.target == "/up") return Answer(301, "Moved", "", {"Location: https://127.0.0.1:1/"});
    return Answer(200, "OK", "plain end");
  });
  // The absolute address of the plain server's /end, for the https server to redirect down to.
  const std::string plain_end = plain.base() + "/end";
  TestHttpServer secure(
      [&](const HttpExchange& x) {
        if (x.target == "/start") return Answer(307, "Temporary Redirect", "", {"Location: /end"});
        // The case expects an empty body although this reply carries "bye", since the send fails
        // on the redirect.
        if (x.target == "/down") return Answer(302, "Found", "bye", {"Location: " + plain_end});
        return Answer(200, "OK", "secure end");
      },
      pem_);
  struct Case {
    std::string name;
    int port;
    std::string object;
    DWORD flags;
    DWORD error;  // of the send
    std::string body;
  };
  const std::vector<Case> cases = {
      {"https to https", secure.port(), "/start", INTERNET_FLAG_SECURE, 0, "secure end"},
      {"http to http", plain.port(), "/start", 0, 0, "plain end"},
      {"https to http", secure.port(), "/down", INTERNET_FLAG_SECURE, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR,
       ""},
      {"http to https", plain.port(), "/up", 0, ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR, ""},
      {"endless", plain.port(), "/loop", 0, ERROR_HTTP_REDIRECT_FAILED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Fetch("127.0.0.1", c.port, c.object, c.flags);
    // A send counts as sent exactly when the case expects no error.
    EXPECT_EQ(out.sent, c.error == 0);
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.body, c.body);
  }
  // The plain server saw "/end" from the http-to-http case only, never from
  // the redirect that https pointed at it.
  std::size_t plain_ends = 0;
  for (const HttpExchange& x : plain.exchanges()) plain_ends += x.target == "/end" ? 1 : 0;
  EXPECT_EQ(plain_ends, 1u);
}

TEST_F(HttpExchangeTest, SecondSendOnTheHandleCarriesCredentialsAndRange) {
  const std::string body = Pattern(5000);
  TestHttpServer server(
      [&](const HttpExchange& x) {
        // "user:secret" in Basic.
        if (x.header("Authorization") != "Basic dXNlcjpzZWNyZXQ=") {
          return Answer(401, "Unauthorized", "who are you", {"WWW-Authenticate: Basic realm=\"updates\""});
        }
        if (x.header("Range") == "bytes=1000-") {
          return Answer(206, "Partial Content", body.substr(1000), {"Content-Range: bytes 1000-4999/5000"});
        }
        return Answer(200, "OK", body);
      },
      pem_);
  InetHandle root = OpenRoot();
  InetHandle request(OpenRequest(root.get(), "127.0.0.1", server.port(), "/update.exe",
                                 INTERNET_FLAG_SECURE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_RELOAD));
  const std::string range = "Range: bytes=1000-\r\n";
  // The first send carries the Range header but no credentials, so the server answers 401 before
  // looking at the range.
  Outcome first = SendAndRead(request.get(), range, 50);
  ASSERT_TRUE(first.sent);
  EXPECT_EQ(first.status, 401u);
  EXPECT_EQ(first.body, "who are you");

  const char user[] = "user";
  const char password[] = "secret";
  // Lengths 4 and 6 are the character counts of "user" and "secret", without their NULs.
  ASSERT_TRUE(InternetSetOptionA(request.get(), INTERNET_OPTION_USERNAME, const_cast<char*>(user), 4));
  ASSERT_TRUE(InternetSetOptionA(request.get(), INTERNET_OPTION_PASSWORD, const_cast<char*>(password), 6));
  // The headers as a NUL-terminated text (length 0).
  ASSERT_TRUE(HttpSendRequestA(request.get(), range.c_str(), 0, nullptr, 0));
  // A third send on the same handle, after the one above; it too must carry the credentials and
  // Range to get the 206.
  const Outcome second = SendAndRead(request.get(), range);
  ASSERT_TRUE(second.sent) << second.error;
  EXPECT_EQ(second.status, 206u);
  EXPECT_TRUE(second.body == body.substr(1000));

  const std::vector<HttpExchange> seen = server.exchanges();
  // One 401 and two 206s; seen[1] is the send whose headers were given as NUL-terminated text.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].header("Range"), "bytes=1000-");
  for (const HttpExchange& x : seen) {
    EXPECT_EQ(x.method, "GET");
    EXPECT_EQ(x.target, "/update.exe");
    EXPECT_EQ(x.header("Pragma"), "no-cache");
    EXPECT_EQ(x.header("Accept"), "*/*");
    EXPECT_EQ(x.header("User-Agent"), "inet-test");
  }
}

TEST_F(HttpExchangeTest, ProxyComesFromTheEnvironmentOrTheNamedSetting) {
  // A plain HTTP proxy sees the whole address on the request line.
  TestHttpServer proxy([](const HttpExchange& x) {
    // A plain proxy gets the absolute address. Anything else, such as a request sent straight to
    // the proxy as if it were the server, gets 400.
    if (x.target.rfind("http://updates.invalid/", 0) != 0) return Answer(400, "Bad Request", "");
    // The proxy checks only that the header is present; the exact value is checked at the end.
    if (x.header("Proxy-Authorization").empty()) {
      return Answer(407, "Proxy Authentication Required", "", {"Proxy-Authenticate: Basic realm=\"p\""});
    }
    return Answer(200, "OK", "via proxy");
  });
  const std::string address = "127.0.0.1:" + std::to_string(proxy.port());
  const char proxy_user[] = "puser";
  const char proxy_password[] = "ppass";
  auto fetch = [&](HINTERNET root, bool credentials) {
    // updates.invalid cannot resolve, so a request not routed through the proxy fails with a name
    // error.
    InetHandle request(OpenRequest(root, "updates.invalid", 80, "/file", 0));
    if (credentials) {
      // 5 is the length of both "puser" and "ppass".
      InternetSetOptionA(request.get(), INTERNET_OPTION_PROXY_USERNAME, const_cast<char*>(proxy_user), 5);
      InternetSetOptionA(request.get(), INTERNET_OPTION_PROXY_PASSWORD, const_cast<char*>(proxy_password), 5);
    }
    return SendAndRead(request.get());
  };
  {
    SCOPED_TRACE("the system's settings: http_proxy");
    ScopedEnv env("http_proxy", "http://" + address);
    // PRECONFIG takes the proxy from http_proxy in the environment. The first fetch, with no proxy
    // credentials, gets the 407.
    InetHandle root = OpenRoot(INTERNET_OPEN_TYPE_PRECONFIG);
    EXPECT_EQ(fetch(root.get(), false).status, 407u);
    const Outcome out = fetch(root.get(), true);
    EXPECT_EQ(out.status, 200u);
    EXPECT_EQ(out.body, "via proxy");
  }
  {
    SCOPED_TRACE("a named proxy");
    const std::string setting = "http=" + address;
    // The setting names a proxy for the http scheme only, as "http=host:port".
    InetHandle root = OpenRoot(INTERNET_OPEN_TYPE_PROXY, setting.c_str());
    EXPECT_EQ(fetch(root.get(), true).body, "via proxy");
  }
  {
    SCOPED_TRACE("direct, whatever the environment says");
    ScopedEnv env("http_proxy", "http://" + address);
    // DIRECT ignores http_proxy, so the name is looked up directly and the lookup fails.
    InetHandle root = OpenRoot(INTERNET_OPEN_TYPE_DIRECT);
    const Outcome out = fetch(root.get(), false);
    EXPECT_FALSE(out.sent);
    EXPECT_EQ(out.error, static_cast<DWORD>(ERROR_INTERNET_NAME_NOT_RESOLVED));
  }
  const auto seen = proxy.exchanges();
  // Three exchanges reached the proxy: the 407 and the 200 of the environment case, then the named
  // case. The direct case reaches it never.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].header("Proxy-Authorization"), "Basic cHVzZXI6cHBhc3M=");  // puser:ppass
}

}  // namespace
}  // namespace kt::inet::testing
