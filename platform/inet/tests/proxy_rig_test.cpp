// Requests through the rig's real proxies: tinyproxy forwarding plain HTTP
// with Basic authentication, and microsocks (SOCKS5 with user and password)
// carrying HTTPS whose certificate is still checked end to end.
#include <gtest/gtest.h>

#include <string>

#include "inet_fixture.h"
#include "rig_env.h"

namespace kt::inet::testing {
namespace {

class ProxyRigTest : public InetTest {
 protected:
  // A rig that cannot be loaded fails the test in SetUp, so the test body never runs.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ktrig::load(rig_, &error)) << "no test rig: " << error;
  }

  // Sends a GET through the root's proxy, with the proxy's credentials when
  // `user` is not empty.
  Outcome Through(HINTERNET root, int port, DWORD flags, const std::string& user, const std::string& pass) {
    // The request handle lives only for this call; its Outcome is returned by value.
    InetHandle request(OpenRequest(root, "127.0.0.1", port, "/file", flags));
    if (!user.empty()) {
      // The lengths passed exclude the terminating NUL; const_cast is there because the option's
      // buffer parameter is not const.
      InternetSetOptionA(request.get(), INTERNET_OPTION_PROXY_USERNAME, const_cast<char*>(user.c_str()),
                         static_cast<DWORD>(user.size()));
      InternetSetOptionA(request.get(), INTERNET_OPTION_PROXY_PASSWORD, const_cast<char*>(pass.c_str()),
                         static_cast<DWORD>(pass.size()));
    }
    return SendAndRead(request.get());
  }

  ktrig::RigEnv rig_;
};

// Every other field keeps HttpReply's defaults, 200 "OK".
HttpReply Hello() {
  HttpReply r;
  r.body = "through the proxy";
  return r;
}

TEST_F(ProxyRigTest, HttpProxyForwardsWithItsCredentialsOnly) {
  TestHttpServer server([](const HttpExchange&) { return Hello(); });
  // The "http=" prefix applies this proxy to plain HTTP requests.
  const std::string proxy = "http=127.0.0.1:" + std::to_string(rig_.http_proxy_port);
  InetHandle root = OpenRoot(INTERNET_OPEN_TYPE_PROXY, proxy.c_str());
  const Outcome refused = Through(root.get(), server.port(), 0, "", "");
  ASSERT_TRUE(refused.sent) << refused.error;
  // Without credentials the proxy itself answers 407; the request still counts as sent.
  EXPECT_EQ(refused.status, static_cast<DWORD>(HTTP_STATUS_PROXY_AUTH_REQ));
  const Outcome out = Through(root.get(), server.port(), 0, rig_.http_proxy_user, rig_.http_proxy_pass);
  ASSERT_TRUE(out.sent) << out.error;
  EXPECT_EQ(out.status, 200u);
  EXPECT_EQ(out.body, "through the proxy");
  // There is just one exchange: the refused request never reached the server, and the forwarded
  // one arrives without Proxy-Authorization.
  ASSERT_EQ(server.exchanges().size(), 1u);
  EXPECT_EQ(server.exchanges()[0].header("Proxy-Authorization"), "");  // the proxy keeps it
}

TEST_F(ProxyRigTest, SocksProxyCarriesHttpsWithTheCertificateChecked) {
  TestHttpServer server([](const HttpExchange&) { return Hello(); }, pem_);
  const std::string proxy = "socks=127.0.0.1:" + std::to_string(rig_.socks_port);
  InetHandle root = OpenRoot(INTERNET_OPEN_TYPE_PROXY, proxy.c_str());
  const Outcome out =
      Through(root.get(), server.port(), INTERNET_FLAG_SECURE, rig_.socks_user, rig_.socks_pass);
  ASSERT_TRUE(out.sent) << out.error;
  EXPECT_EQ(out.body, "through the proxy");
  const Outcome refused = Through(root.get(), server.port(), INTERNET_FLAG_SECURE, rig_.socks_user, "wrong");
  // A wrong SOCKS password means the tunnel is never made, so the request is not sent at all.
  EXPECT_FALSE(refused.sent);
  EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  // The trusted CA file now names the rig's CA instead; the expected ERROR_INTERNET_INVALID_CA
  // shows that the server's certificate is checked against it even through SOCKS.
  ScopedEnv other_ca("TESSAROVAL_CA_FILE", rig_.ca_file);
  const Outcome untrusted =
      Through(root.get(), server.port(), INTERNET_FLAG_SECURE, rig_.socks_user, rig_.socks_pass);
  EXPECT_EQ(untrusted.error, static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
}

}  // namespace
}  // namespace kt::inet::testing
