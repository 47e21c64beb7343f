// The running simulator (the CTest fixture "kqvsim") against the rig's
// ejabberd, with libstrophe as the client: answers arrive from
// kqvserver@<domain>/kqvserver in the XML-RPC form the network library reads,
// statuses follow a dial, and malformed requests get nothing. One test runs a
// private rig and simulator and restarts the Jabber server under them.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <strophe.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PrivateService.h"
#include "rig_env.h"

namespace {

using Texts = std::vector<std::string>;

// Field `i` of a comma-separated text.
std::string field(const std::string& text, size_t i) {
  size_t start = 0;
  for (; i > 0; --i) {
    start = text.find(',', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return text.substr(start, text.find(',', start) - start);
}

// One Jabber client that sends XML-RPC requests to the simulator and collects
// the text of every XML-RPC answer it receives.
class RpcClient {
 public:
  RpcClient(const ktrig::RigEnv& rig, const ktrig::Account& account, const std::string& resource)
      : rig_(rig), responder_("kqvserver@" + rig.domain + "/kqvserver") {
    ctx_ = xmpp_ctx_new(nullptr, xmpp_get_default_logger(XMPP_LEVEL_WARN));
    conn_ = xmpp_conn_new(ctx_);
    const std::string jid = account.user + "@" + rig.domain + "/" + resource;
    xmpp_conn_set_jid(conn_, jid.c_str());
    xmpp_conn_set_pass(conn_, account.password.c_str());
    xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_LEGACY_SSL | XMPP_CONN_FLAG_MANDATORY_TLS);
    xmpp_conn_set_cafile(conn_, rig.ca_file.c_str());
    xmpp_handler_add(conn_, on_iq, nullptr, "iq", nullptr, this);
  }
  ~RpcClient() {
    if (connected_) {
      xmpp_disconnect(conn_);
      run_until([&] { return !connected_; }, 5);
    }
    xmpp_conn_release(conn_);
    xmpp_ctx_free(ctx_);
  }

  bool connect() {
    if (xmpp_connect_client(conn_, rig_.host.c_str(), static_cast<unsigned short>(rig_.tls_port), on_conn,
                            this) != XMPP_EOK) {
      return false;
    }
    return run_until([&] { return connected_ || failed_; }, 120) && connected_;
  }

  // Sends a request stanza as the network library writes it.
  void send_rpc(const std::string& payload) {
    send_raw("<iq type='set' to='" + responder_ +
             "' id='1'><query xmlns='jabber:iq:rpc'><methodCall><methodName>StartSession</methodName>"
             "<params><param><value><string>" +
             payload + "</string></value></param></params></methodCall></query></iq>");
  }
  void send_raw(const std::string& xml) { xmpp_send_raw(conn_, xml.data(), xml.size()); }

  // Runs the event loop until `count` answers have arrived (or 120 s passed:
  // a bound for a broken test, which heavy load alone never reaches).
  Texts wait_answers(size_t count) {
    run_until([&] { return answers_.size() >= count; }, 120);
    return answers_;
  }
  bool wait_disconnected() {
    return run_until([&] { return !connected_; }, 120);
  }
  void clear() { answers_.clear(); }

  bool run_until(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) xmpp_run_once(ctx_, 20);
    return done();
  }

 private:
  static void on_conn(xmpp_conn_t* conn, xmpp_conn_event_t status, int, xmpp_stream_error_t*, void* self) {
    auto* c = static_cast<RpcClient*>(self);
    if (status == XMPP_CONN_CONNECT) {
      c->connected_ = true;
      xmpp_stanza_t* pres = xmpp_presence_new(c->ctx_);
      xmpp_send(conn, pres);
      xmpp_stanza_release(pres);
    } else {
      c->connected_ = false;
      c->failed_ = true;
    }
  }

  // Collects "<text>" of iq results from the responder; anything else from
  // anyone else is recorded as such, so that a test sees it.
  static int on_iq(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* c = static_cast<RpcClient*>(self);
    const char* type = xmpp_stanza_get_type(stanza);
    const char* from = xmpp_stanza_get_from(stanza);
    if (!from) return 1;  // the server's answers to the log-in itself
    if (!type || std::string(type) != "result") {
      c->answers_.push_back(std::string("iq ") + (type ? type : "?") + " from " + from);
      return 1;
    }
    if (c->responder_ != from) {
      c->answers_.push_back(std::string("result from ") + from);
      return 1;
    }
    xmpp_stanza_t* s = xmpp_stanza_get_child_by_name_and_ns(stanza, "query", "jabber:iq:rpc");
    for (const char* name : {"methodResponse", "params", "param", "value", "string"}) {
      s = s ? xmpp_stanza_get_child_by_name(s, name) : nullptr;
    }
    char* text = s ? xmpp_stanza_get_text(s) : nullptr;
    c->answers_.push_back(text ? text : "(no string)");
    if (text) xmpp_free(c->ctx_, text);
    return 1;
  }

  const ktrig::RigEnv& rig_;
  const std::string responder_;
  xmpp_ctx_t* ctx_ = nullptr;
  xmpp_conn_t* conn_ = nullptr;
  bool connected_ = false;
  bool failed_ = false;
  Texts answers_;
};

class KqvsimRig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::signal(SIGPIPE, SIG_IGN);  // a write to a connection the server closed
    xmpp_initialize();
  }
  static void TearDownTestSuite() { xmpp_shutdown(); }
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(ktrig::load(rig_, &err)) << err;
    account_ = rig_.account("simtest");
    ASSERT_FALSE(account_.user.empty()) << "the kqvsim fixture did not write RIG_ACCOUNT_SIMTEST";
  }
  // A client of the simtest account whose account check has passed.
  void check_account(RpcClient& c) {
    ASSERT_TRUE(c.connect());
    c.send_rpc("60," + account_.password + ",0");
    ASSERT_EQ(Texts{"60,7050,T2,1,T4,77,6,simtest@example.com,1,5550100000,10"}, c.wait_answers(1));
    c.clear();
  }

  ktrig::RigEnv rig_;
  ktrig::Account account_;
};

TEST_F(KqvsimRig, AccountCheckAnswersTheConfiguredFields) {
  RpcClient c(rig_, account_, "fields");
  check_account(c);
  c.send_rpc("62");
  EXPECT_EQ(Texts{"62,2.5.0.1,1.3.0.0,1.1.0.2,3.0.0.0,0"}, c.wait_answers(1));
}

TEST_F(KqvsimRig, AnAccountsOwnVersionsAreAnswered) {
  const ktrig::Account own = rig_.account("simupdate");
  RpcClient c(rig_, own, "versions");
  ASSERT_TRUE(c.connect());
  c.send_rpc("60," + own.password + ",0");
  ASSERT_EQ(1u, c.wait_answers(1).size());
  c.clear();
  c.send_rpc("62");
  EXPECT_EQ(Texts{"62,3.10.0.0,1.3.0.0,1.1.0.2,3.0.0.0,1"}, c.wait_answers(1));
}

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A GET over HTTPS, or a POST of `form` when there is one (as the band's
// direct call request sends it), trusting only the rig's CA; the status, or
// 0 on a failure.
long https_request(const std::string& url, const std::string& ca_file, const std::string* form,
                   std::string& body) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  if (form) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status;
}

long https_get(const std::string& url, const std::string& ca_file, std::string& body) {
  return https_request(url, ca_file, nullptr, body);
}

long https_post(const std::string& url, const std::string& ca_file, const std::string& form,
                std::string& body) {
  return https_request(url, ca_file, &form, body);
}

TEST_F(KqvsimRig, TheSiteTakesCallRequestsWithTheModeratorsPin) {
  const std::string site = rig_.raw("RIG_KQVSIM_SITE");
  ASSERT_EQ(0u, site.rfind("https://localhost:", 0)) << "the fixture did not publish the site: " << site;
  std::string placed, refused;
  // e2e1's PIN, its own number (an answering line) and a party that answers.
  ASSERT_EQ(200, https_post(site + "/kelmodial", rig_.ca_file,
                            "number=5550100000&dialnumber=5550100001&pin=4321&resellid=77", placed));
  EXPECT_EQ("Call Initiated Successfully", placed);
  ASSERT_EQ(200, https_post(site + "/kelmodial", rig_.ca_file,
                            "number=5550100000&dialnumber=5550100001&pin=1111&resellid=77", refused));
  EXPECT_EQ("Illegal Call Parameters", refused);
}

TEST_F(KqvsimRig, TheUpdateSiteServesTheSignedUpdater) {
  const std::string site = rig_.raw("RIG_KQVSIM_SITE");
  const std::string key_file = rig_.raw("RIG_KQVSIM_SITE_KEY");
  ASSERT_EQ(0u, site.rfind("https://localhost:", 0)) << "the fixture did not publish the site: " << site;
  std::string updater, signature, other;
  ASSERT_EQ(200, https_get(site + "/qvupdate.exe", rig_.ca_file, updater));
  ASSERT_EQ(200, https_get(site + "/qvupdate.exe.sig", rig_.ca_file, signature));
  std::ostringstream shipped;
  shipped << std::ifstream(KQVSIM_SITE_DIR "/qvupdate", std::ios::binary).rdbuf();
  EXPECT_EQ(shipped.str(), updater);

  std::FILE* f = std::fopen(key_file.c_str(), "r");
  ASSERT_NE(nullptr, f) << key_file;
  EVP_PKEY* key = PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  ASSERT_NE(nullptr, key);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EXPECT_EQ(1, EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key));
  EXPECT_EQ(1,
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(updater.data()), updater.size()));
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  EXPECT_EQ(404, https_get(site + "/missing/qvupdate.exe", rig_.ca_file, other));
}

TEST_F(KqvsimRig, RefusedAccountGetsUserIdZero) {
  RpcClient c(rig_, rig_.account("refused"), "refused");
  ASSERT_TRUE(c.connect());
  c.send_rpc("60," + rig_.account("refused").password + ",0");
  EXPECT_EQ(Texts{"60,0,,0,,0,0,,0,,0"}, c.wait_answers(1));
}

TEST_F(KqvsimRig, ModeratorAndPartyRingThenConnect) {
  RpcClient c(rig_, account_, "dial");
  check_account(c);
  c.send_rpc("20,5550100000,z,7050,r,z");
  Texts got = c.wait_answers(3);
  ASSERT_EQ(3u, got.size());
  const std::string session = field(got[0], 1), ref = field(got[0], 3);
  EXPECT_EQ("20," + session + ",7050," + ref + ",16", got[0]);
  // The moderator's leg reports under call id 0, the only one a client knows for it.
  EXPECT_EQ((Texts{"17," + session + ",0,29", "17," + session + ",0,3"}), Texts(got.begin() + 1, got.end()));

  c.clear();
  c.send_rpc("3," + session + ",5550100001,z,1," + ref + ",note");
  got = c.wait_answers(3);
  ASSERT_EQ(3u, got.size());
  const std::string call = field(got[0], 3);
  EXPECT_NE("0", call);
  EXPECT_EQ("3," + session + ",1," + call + "," + ref + ",16", got[0]);
  EXPECT_EQ((Texts{"17," + session + "," + call + ",29", "17," + session + "," + call + ",3"}),
            Texts(got.begin() + 1, got.end()));
}

TEST_F(KqvsimRig, BusyNumberReportsBusy) {
  RpcClient c(rig_, account_, "busy");
  check_account(c);
  c.send_rpc("20,5550100000,z,7050,r,z");
  const Texts started = c.wait_answers(3);
  ASSERT_EQ(3u, started.size());
  const std::string session = field(started[0], 1), ref = field(started[0], 3);
  c.clear();
  c.send_rpc("3," + session + ",5550300001,z,2," + ref + ",z");
  const Texts got = c.wait_answers(2);
  ASSERT_EQ(2u, got.size());
  const std::string call = field(got[0], 3);
  EXPECT_EQ("3," + session + ",2," + call + "," + ref + ",16", got[0]);
  EXPECT_EQ("17," + session + "," + call + ",7", got[1]);
}

TEST_F(KqvsimRig, MalformedRequestsAreDropped) {
  RpcClient c(rig_, account_, "malformed");
  check_account(c);
  const std::string to = "kqvserver@" + rig_.domain + "/kqvserver";
  c.send_rpc("3,abc");
  c.send_rpc("99");
  c.send_rpc(std::string(3000, '6'));
  c.send_raw("<iq type='set' to='" + to +
             "' id='2'><query xmlns='jabber:iq:rpc'><methodCall><methodName>Other</methodName>"
             "<params><param><value><string>62</string></value></param></params></methodCall></query></iq>");
  c.send_raw("<iq type='set' to='" + to + "' id='3'><query xmlns='jabber:iq:rpc'/></iq>");
  c.send_raw("<message to='" + to + "'><body>62</body></message>");
  // Requests are handled in order: when the answer to the last one is there,
  // anything the others caused would have come before it.
  c.send_rpc("62");
  EXPECT_EQ(Texts{"62,2.5.0.1,1.3.0.0,1.1.0.2,3.0.0.0,0"}, c.wait_answers(1));
}

// A private rig and simulator: the Jabber server stops and starts again on
// the same ports with the same accounts, and the simulator logs in again.
TEST(KqvsimPrivate, SimulatorComesBackAfterTheServerRestarts) {
  const std::string dir = ::testing::TempDir() + "kqvsim-private-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::signal(SIGPIPE, SIG_IGN);
  kqvsim::PrivateService svc;
  std::string error;
  ASSERT_TRUE(svc.start(dir, KQVSIM_E2E_CONF, &error)) << error;
  ASSERT_EQ(0, setenv("KT_RIG_ENV", svc.env_file().c_str(), 1));
  ktrig::RigEnv rig;
  ASSERT_TRUE(ktrig::load(rig, &error)) << error;
  xmpp_initialize();
  {
    RpcClient before(rig, rig.account("e2e1"), "restart");
    ASSERT_TRUE(before.connect());
    ASSERT_TRUE(svc.stop_server());
    EXPECT_TRUE(before.wait_disconnected());
  }
  ASSERT_TRUE(svc.start_server());
  {
    RpcClient after(rig, rig.account("e2e1"), "restart");
    ASSERT_TRUE(after.connect()) << "the account survived the restart";
    // The simulator logs in again by itself (its back-off is at most 2 s);
    // until then the server answers the request with an error.
    auto answered = [&] {
      const Texts got = after.wait_answers(1);
      return !got.empty() && got.back().rfind("60,", 0) == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool ok = false;
    while (!ok && std::chrono::steady_clock::now() < deadline) {
      after.clear();
      after.send_rpc("60," + rig.account("e2e1").password + ",0");
      ok = answered();
      if (!ok) after.run_until([] { return false; }, 1);  // give the simulator a moment
    }
    EXPECT_TRUE(ok) << "see " << svc.log_file();
  }
  xmpp_shutdown();
  svc.stop();
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
