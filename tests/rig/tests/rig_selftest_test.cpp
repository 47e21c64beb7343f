// Proves the rig without the project's own network code: two accounts log in
// to ejabberd over direct TLS (checked against the rig's CA) and exchange an
// iq, and each proxy carries a connection to the Jabber listeners.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <strophe.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "rig_env.h"

namespace {

// Every wait below ends on the event it waits for. The rig's servers answer
// within a second on an idle machine, but a log-in has taken over 20 s while
// the whole suite loads the machine; this bound only ends a wait on a server
// that hangs, and stays well inside CTest's time-out.
constexpr std::chrono::seconds kHangGuard{240};

// Checks the shared running rig with libstrophe, raw sockets and OpenSSL instead of the project's
// own network code. Each test loads the rig description in SetUp. The client test drives two
// libstrophe connections in one context and pumps its event loop through run_until until flags set
// by the connection and stanza handlers end the wait. The proxy and server tests speak SOCKS5,
// HTTP CONNECT and XMPP byte by byte over Socket, a blocking loopback TCP connection whose reads
// give up after kHangGuard.
class RigSelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    // An assertion that fails in SetUp skips the test body and reports load's error.
    ASSERT_TRUE(ktrig::load(rig_, &err)) << err;
  }
  ktrig::RigEnv rig_;
};

// --- two Jabber clients -------------------------------------------------

struct Client {
  // connected is set on XMPP_CONN_CONNECT. failed is set on any other connection event, including
  // the disconnect the test makes at its end.
  xmpp_conn_t* conn = nullptr;
  bool connected = false;
  bool failed = false;
};

struct Exchange {
  xmpp_ctx_t* ctx = nullptr;
  // A single Exchange is the userdata of both stanza handlers; only on_alice_answer writes
  // answered and answer_type.
  Client alice, bob;
  bool answered = false;
  std::string answer_type;
};

// Answers each iq of type get that reaches it with an empty result. It returns 1 so that
// libstrophe keeps the handler for later stanzas.
int on_bob_iq(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* userdata) {
  auto* ex = static_cast<Exchange*>(userdata);
  const char* type = xmpp_stanza_get_type(stanza);
  // Other iq types, such as a result or an error, get no reply.
  if (!type || std::strcmp(type, "get") != 0) return 1;
  xmpp_stanza_t* reply = xmpp_stanza_reply(stanza);
  xmpp_stanza_set_type(reply, "result");
  xmpp_send(conn, reply);
  xmpp_stanza_release(reply);
  (void)ex;
  return 1;
}

// Returns 0, so libstrophe drops this id handler after the first answer.
int on_alice_answer(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
  auto* ex = static_cast<Exchange*>(userdata);
  ex->answered = true;
  const char* type = xmpp_stanza_get_type(stanza);
  // A missing type becomes "", which fails the later comparison with "result".
  ex->answer_type = type ? type : "";
  return 0;
}

void on_conn(xmpp_conn_t* conn, xmpp_conn_event_t status, int, xmpp_stream_error_t*, void* userdata) {
  auto* c = static_cast<Client*>(userdata);
  // On connect the client sends its initial presence at once.
  if (status == XMPP_CONN_CONNECT) {
    c->connected = true;
    xmpp_stanza_t* pres = xmpp_presence_new(xmpp_conn_get_context(conn));
    xmpp_send(conn, pres);
    xmpp_stanza_release(pres);
  } else {
    c->failed = true;
  }
}

// xmpp_run_once waits at most 50 ms, so done() is checked at least that often. The caller's
// assertions tell a finished wait from one that ran out.
void run_until(xmpp_ctx_t* ctx, const std::function<bool()>& done, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) xmpp_run_once(ctx, 50);
}

xmpp_conn_t* make_conn(xmpp_ctx_t* ctx, const ktrig::RigEnv& rig, const ktrig::Account& acc) {
  xmpp_conn_t* conn = xmpp_conn_new(ctx);
  std::string jid = acc.user + "@" + rig.domain + "/rig";
  xmpp_conn_set_jid(conn, jid.c_str());
  xmpp_conn_set_pass(conn, acc.password.c_str());
  // LEGACY_SSL starts TLS as soon as the socket connects, as tls_port expects. MANDATORY_TLS
  // refuses a session without encryption.
  xmpp_conn_set_flags(conn, XMPP_CONN_FLAG_LEGACY_SSL | XMPP_CONN_FLAG_MANDATORY_TLS);
  xmpp_conn_set_cafile(conn, rig.ca_file.c_str());
  return conn;
}

TEST_F(RigSelfTest, TwoAccountsLogInOverTlsAndExchangeAnIq) {
  // Library setup and teardown happen inside this test, which is the only one using libstrophe.
  xmpp_initialize();
  Exchange ex;
  ex.ctx = xmpp_ctx_new(nullptr, nullptr);
  ex.alice.conn = make_conn(ex.ctx, rig_, rig_.account("alice"));
  ex.bob.conn = make_conn(ex.ctx, rig_, rig_.account("bob"));
  // Bob's handler is in place before he connects, so a ping cannot arrive without one.
  xmpp_handler_add(ex.bob.conn, on_bob_iq, "urn:xmpp:ping", "iq", nullptr, &ex);

  // Connect by address; the certificate is checked against the domain name.
  for (Client* c : {&ex.alice, &ex.bob}) {
    ASSERT_EQ(XMPP_EOK, xmpp_connect_client(c->conn, rig_.host.c_str(),
                                            static_cast<unsigned short>(rig_.tls_port), on_conn, c));
  }
  // The wait also ends when either client fails, so a refused log-in does not hold the test for
  // kHangGuard.
  run_until(
      ex.ctx, [&] { return (ex.alice.connected && ex.bob.connected) || ex.alice.failed || ex.bob.failed; },
      kHangGuard);
  ASSERT_TRUE(ex.alice.connected);
  ASSERT_TRUE(ex.bob.connected);
  EXPECT_TRUE(xmpp_conn_is_secured(ex.alice.conn));

  // The id "rig1" is what ties Bob's reply to the id handler added for Alice below.
  xmpp_stanza_t* iq = xmpp_iq_new(ex.ctx, "get", "rig1");
  std::string bob_jid = "bob@" + rig_.domain + "/rig";
  xmpp_stanza_set_to(iq, bob_jid.c_str());
  xmpp_stanza_t* ping = xmpp_stanza_new(ex.ctx);
  xmpp_stanza_set_name(ping, "ping");
  xmpp_stanza_set_ns(ping, "urn:xmpp:ping");
  xmpp_stanza_add_child(iq, ping);
  // The iq keeps its own reference to the child, so this one can be released.
  xmpp_stanza_release(ping);
  xmpp_id_handler_add(ex.alice.conn, on_alice_answer, "rig1", &ex);
  xmpp_send(ex.alice.conn, iq);
  xmpp_stanza_release(iq);

  run_until(
      ex.ctx, [&] { return ex.answered || ex.alice.failed || ex.bob.failed; }, kHangGuard);
  EXPECT_TRUE(ex.answered);
  EXPECT_EQ("result", ex.answer_type);

  // Each disconnect raises a non-connect event, which sets failed. The wait lets both connections
  // close before they are released.
  for (Client* c : {&ex.alice, &ex.bob}) xmpp_disconnect(c->conn);
  run_until(
      ex.ctx, [&] { return ex.alice.failed && ex.bob.failed; }, kHangGuard);
  xmpp_conn_release(ex.alice.conn);
  xmpp_conn_release(ex.bob.conn);
  xmpp_ctx_free(ex.ctx);
  xmpp_shutdown();
}

// --- proxies -------------------------------------------------------------

class Socket {
 public:
  // SO_RCVTIMEO makes each recv give up after kHangGuard, so recv_exact and recv_until return
  // short on a hung peer. If connect fails, ok_ stays false and the destructor still closes the
  // descriptor.
  explicit Socket(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{kHangGuard.count(), 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Socket() { ::close(fd_); }
  bool ok() const { return ok_; }
  int fd() const { return fd_; }
  bool send(const std::string& s) {
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE. A partial send also
    // counts as failure.
    return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
  }
  std::string recv_exact(size_t n) {
    std::string out;
    char buf[256];
    while (out.size() < n) {
      // Each read asks for no more than is still missing, so bytes meant for the next exchange
      // stay in the socket.
      ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (r <= 0) break;
      out.append(buf, size_t(r));
    }
    return out;
  }
  // Reads until `marker` has been seen or the peer stops; each read is
  // searched once, so that a long answer costs no more than its length.
  std::string recv_until(const std::string& marker) {
    std::string out;
    // 64 KiB reads take the nested stanza of about 1 MiB in a few rounds.
    std::vector<char> buf(64 * 1024);
    size_t from = 0;
    while (out.find(marker, from) == std::string::npos) {
      // For a 5-byte marker and 100 bytes read so far, the next search starts at 96. A marker that
      // spans the old and new bytes is still found, and one lying wholly in the old bytes was
      // already ruled out.
      from = out.size() < marker.size() ? 0 : out.size() - marker.size() + 1;
      ssize_t r = ::recv(fd_, buf.data(), buf.size(), 0);
      if (r <= 0) break;
      out.append(buf.data(), size_t(r));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// The stream stays open, so no closing tag follows.
std::string stream_header(const std::string& domain) {
  return "<?xml version='1.0'?><stream:stream to='" + domain +
         "' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";
}

std::string base64(const std::string& s) {
  // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes, plus a NUL. For
  // example, "a:b" gets 5 bytes and returns 4, and the resize drops the NUL.
  std::string out(4 * ((s.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(s.data()), int(s.size()));
  out.resize(size_t(n));
  return out;
}

TEST_F(RigSelfTest, Socks5WithPasswordReachesThePlainListener) {
  Socket s(rig_.socks_port);
  ASSERT_TRUE(s.ok());
  // SOCKS5 greeting: version 5, one method, method 2 (user name and password). The proxy must
  // choose method 2.
  ASSERT_TRUE(s.send(std::string("\x05\x01\x02", 3)));
  ASSERT_EQ(std::string("\x05\x02", 2), s.recv_exact(2));
  // Password sub-negotiation version 1, with user and password each preceded by a one-byte length,
  // so neither can exceed 255 bytes.
  std::string auth = "\x01" + std::string(1, char(rig_.socks_user.size())) + rig_.socks_user +
                     std::string(1, char(rig_.socks_pass.size())) + rig_.socks_pass;
  ASSERT_TRUE(s.send(auth));
  ASSERT_EQ(std::string("\x01\x00", 2), s.recv_exact(2));
  std::string req("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
  req += char((rig_.plain_port >> 8) & 0xff);
  req += char(rig_.plain_port & 0xff);
  ASSERT_TRUE(s.send(req));
  // A reply with an IPv4 bound address is exactly 10 bytes.
  std::string reply = s.recv_exact(10);
  ASSERT_EQ(10u, reply.size());
  EXPECT_EQ('\x05', reply[0]);
  EXPECT_EQ('\x00', reply[1]) << "SOCKS5 CONNECT refused";
  ASSERT_TRUE(s.send(stream_header(rig_.domain)));
  // The server's own stream header comes before its features, and the read stops at the features.
  EXPECT_NE(std::string::npos, s.recv_until("<stream:features").find("<stream:stream"));
}

TEST_F(RigSelfTest, Socks5RefusesAWrongPassword) {
  Socket s(rig_.socks_port);
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.send(std::string("\x05\x01\x02", 3)));
  ASSERT_EQ(std::string("\x05\x02", 2), s.recv_exact(2));
  // "\x05" is the length of the five-letter wrong password that follows.
  std::string auth = "\x01" + std::string(1, char(rig_.socks_user.size())) + rig_.socks_user + "\x05wrong";
  ASSERT_TRUE(s.send(auth));
  std::string r = s.recv_exact(2);
  // The proxy may either close the connection, leaving fewer than 2 bytes, or send a nonzero
  // status.
  EXPECT_TRUE(r.size() < 2 || r[1] != '\0');
}

std::string http_connect(Socket& s, int port, const std::string& credentials) {
  std::string req = "CONNECT 127.0.0.1:" + std::to_string(port) +
                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // Basic credentials are the base64 of "user:password".
  if (!credentials.empty()) req += "Proxy-Authorization: Basic " + base64(credentials) + "\r\n";
  req += "\r\n";
  if (!s.send(req)) return {};
  // Returns the response head up to the blank line, or "" when the request could not be sent.
  return s.recv_until("\r\n\r\n");
}

TEST_F(RigSelfTest, HttpConnectWithBasicAuthCarriesTlsToTheServerName) {
  Socket s(rig_.http_proxy_port);
  ASSERT_TRUE(s.ok());
  std::string head = http_connect(s, rig_.tls_port, rig_.http_proxy_user + ":" + rig_.http_proxy_pass);
  // The status line must open the reply.
  ASSERT_EQ(0u, head.find("HTTP/1.0 200")) << head;

  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  ASSERT_EQ(1, SSL_CTX_load_verify_locations(ctx, rig_.ca_file.c_str(), nullptr));
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, s.fd());
  // SNI and host-name checking both use the Jabber domain, not the address dialled, and
  // verification runs against the rig's CA only.
  SSL_set_tlsext_host_name(ssl, rig_.domain.c_str());
  SSL_set1_host(ssl, rig_.domain.c_str());
  EXPECT_EQ(1, SSL_connect(ssl));
  EXPECT_EQ(X509_V_OK, SSL_get_verify_result(ssl));
  std::string hdr = stream_header(rig_.domain);
  EXPECT_GT(SSL_write(ssl, hdr.data(), int(hdr.size())), 0);
  char buf[512];
  // A single read is enough as long as the server's first record holds its stream header.
  int n = SSL_read(ssl, buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string::npos, std::string(buf, size_t(n)).find("stream"));
  // SSL_free leaves the socket open; Socket closes it.
  SSL_free(ssl);
  SSL_CTX_free(ctx);
}

TEST_F(RigSelfTest, HttpConnectWithoutCredentialsGets407) {
  Socket s(rig_.http_proxy_port);
  ASSERT_TRUE(s.ok());
  std::string head = http_connect(s, rig_.plain_port, "");
  // 407 is the proxy's demand for credentials.
  EXPECT_NE(std::string::npos, head.find(" 407 ")) << head;
}

// --- the server itself --------------------------------------------------

// An account logged in over the plain listener with a socket of its own,
// which reads answers as bytes (a client library would parse them).
struct PlainLogin {
  Socket s;
  bool ok = false;
  PlainLogin(const ktrig::RigEnv& rig, const ktrig::Account& acc, const std::string& resource)
      : s(rig.plain_port) {
    // The sequence is: stream header, features offering PLAIN, SASL PLAIN, success, a restarted
    // stream, resource binding, then presence. Any step that fails returns early and leaves ok
    // false.
    if (!s.ok() || !s.send(stream_header(rig.domain))) return;
    if (s.recv_until("</stream:features>").find("PLAIN") == std::string::npos) return;
    if (!s.send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" +
                base64(std::string(1, '\0') + acc.user + std::string(1, '\0') + acc.password) + "</auth>")) {
      return;
    }
    // Reads only up to the first '>', enough to see whether the answer is a success element.
    if (s.recv_until(">").find("<success") == std::string::npos) return;
    if (!s.send(stream_header(rig.domain))) return;
    if (s.recv_until("</stream:features>").find("bind") == std::string::npos) return;
    s.send("<iq type='set' id='bind1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>" + resource +
           "</resource></bind></iq>");
    // && skips the presence when binding did not return a result.
    ok = s.recv_until("</iq>").find("type='result'") != std::string::npos && s.send("<presence/>");
  }
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Counts matches that do not overlap, resuming after each one. For example, "</a></a>" holds
  // "</a>" twice.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A stanza nested as deeply as the listener's size limit lets one be: the
// server delivers it, and bounces it from an unknown account, and runs on.
// (With the Erlang schedulers' default stack, about 4,000 levels ended the
// whole server at either step: any account could stop the rig.)
TEST_F(RigSelfTest, AStanzaNestedToTheSizeLimitLeavesTheServerRunning) {
  PlainLogin alice(rig_, rig_.account("alice"), "deep");
  PlainLogin bob(rig_, rig_.account("bob"), "deep");
  ASSERT_TRUE(alice.ok);
  ASSERT_TRUE(bob.ok);
  // Each level takes 7 bytes. (1048576 - 1024) / 7 gives 149650 levels, or 1047550 bytes, which
  // leaves 1026 bytes for the message element.
  const size_t depth = (1024 * 1024 - 1024) / 7;  // "<a>" and "</a>" a level, under the 1 MiB limit
  std::string nested;
  nested.reserve(depth * 7);
  for (size_t i = 0; i < depth; ++i) nested += "<a>";
  for (size_t i = 0; i < depth; ++i) nested += "</a>";

  ASSERT_TRUE(
      alice.s.send("<message type='chat' to='bob@" + rig_.domain + "/deep'>" + nested + "</message>"));
  // Bob's read ends at the outer closing tag.
  std::string got = bob.s.recv_until("</message>");
  EXPECT_LE(depth - 1, count_of(got, "</a>")) << got.size() << " bytes";  // the innermost may come as <a/>

  // The unknown recipient makes the server bounce the message back to Alice as an error.
  ASSERT_TRUE(alice.s.send("<message type='chat' to='nobody@" + rig_.domain + "'>" + nested + "</message>"));
  got = alice.s.recv_until("</message>");
  EXPECT_NE(std::string::npos, got.find("type='error'")) << got.size() << " bytes";

  // A disco#info answer from the server after both deep stanzas shows that it still runs.
  ASSERT_TRUE(bob.s.send("<iq type='get' id='info1' to='" + rig_.domain +
                         "'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>"));
  EXPECT_NE(std::string::npos, bob.s.recv_until("</iq>").find("type='result'"));
}

}  // namespace
