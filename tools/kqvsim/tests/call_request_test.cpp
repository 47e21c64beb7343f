// The call-request endpoint: the form checked strictly, the PIN of the
// account with that phone, the call-back through the line kinds, the limit on
// wrong PINs per account and per peer, the answers [callrequest] forces, and
// over HTTPS the peer's address and a request that is never answered.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

#include "CallRequest.h"
#include "Config.h"
#include "HttpsServer.h"
#include "PinAttempts.h"
#include "test_pki.h"

namespace kqvsim {
namespace {

constexpr char kConfig[] =
    "[numbers]\n"
    "8185550001 = answer\n"
    "8185550002 = ringout\n"
    "5550000009 = refuse\n"
    "default = answer\n"
    "[account one]\nuser = one\npasscode = p1\nuserid = 1\nphone = 8185550001\npin = 1234\n"
    "[account two]\nuser = two\npasscode = p2\nuserid = 2\nphone = 8185550002\npin = 56789\n"
    "[account nopin]\nuser = three\npasscode = p3\nuserid = 3\nphone = 8185550003\n";

Config Load(const std::string& extra = "") {
  Config c;
  std::string error;
  EXPECT_TRUE(parse_config(std::string(kConfig) + extra, "t.conf", c, error)) << error;
  return c;
}

std::string Body(const HttpReply& r) { return r.body ? *r.body : std::string(); }

const SimTime kStart = SimTime{} + std::chrono::hours(1);

// One request from `peer` at `now` to a fresh endpoint, or to `endpoint`.
HttpReply Ask(CallRequestEndpoint& endpoint, const std::string& body, const std::string& peer = "127.0.0.1",
              SimTime now = kStart) {
  HttpRequest request;
  request.method = "POST";
  request.path = kCallRequestPath;
  request.body = body;
  request.peer = peer;
  return endpoint.answer(request, now);
}
HttpReply Ask(const Config& config, const std::string& body) {
  CallRequestEndpoint endpoint(config);
  return Ask(endpoint, body);
}

std::string Form(const std::string& number, const std::string& pin) {
  return "number=" + number + "&dialnumber=5551234567&pin=" + pin + "&resellid=0";
}

TEST(CallRequestTest, FormPinAndLinesDecideThePhrase) {
  const Config config = Load();
  const struct {
    const char* body;
    const char* phrase;
  } cases[] = {
      {"number=8185550001&dialnumber=5551234567&pin=1234&resellid=0", "Call Initiated Successfully"},
      {"resellid=-7&pin=1234&dialnumber=5551234567&number=8185550001", "Call Initiated Successfully"},
      {"number=%38185550001&dialnumber=5551234567&pin=1234&resellid=0", "Call Initiated Successfully"},
      // the moderator does not answer the call-back
      {"number=8185550002&dialnumber=5551234567&pin=56789&resellid=0", "No Answer from Moderator"},
      // the service will not dial that number
      {"number=8185550001&dialnumber=5550000009&pin=1234&resellid=0", "Illegal Call Parameters"},
      // wrong PIN, another account's PIN, an account without one
      {"number=8185550001&dialnumber=5551234567&pin=9999&resellid=0", "Illegal Call Parameters"},
      {"number=8185550001&dialnumber=5551234567&pin=56789&resellid=0", "Illegal Call Parameters"},
      {"number=8185550003&dialnumber=5551234567&pin=1234&resellid=0", "Illegal Call Parameters"},
      // malformed forms
      {"number=8185550001&dialnumber=5551234567&pin=1234", "Illegal Call Parameters"},
      {"number=8185550001&dialnumber=5551234567&pin=1234&resellid=0&pin=1234", "Illegal Call Parameters"},
      {"number=8185550001&dialnumber=5551234567&pin=1234&resellid=0&x=1", "Illegal Call Parameters"},
      {"number=8185550001&dialnumber=5551234567&pin=12%26pin%3D1234&resellid=0", "Illegal Call Parameters"},
      {"number=8185550001&dialnumber=555-123&pin=1234&resellid=0", "Illegal Call Parameters"},
      {"number=818555000&dialnumber=5551234567&pin=1234&resellid=0", "Illegal Call Parameters"},
      {"number=8185550001&dialnumber=5551234567&pin=1234&resellid=x", "Illegal Call Parameters"},
      {"number=8185550001&dialnumber=5551234567&pin=12%3&resellid=0", "Illegal Call Parameters"},
      {"number=8185550001&dialnumber=5551234567&pin=1234&resellid=0&", "Illegal Call Parameters"},
      {"", "Illegal Call Parameters"},
  };
  for (const auto& c : cases) {
    const HttpReply r = Ask(config, c.body);
    EXPECT_EQ(200, r.status) << c.body;
    EXPECT_EQ(c.phrase, Body(r)) << c.body;
  }
  EXPECT_EQ("Illegal Call Parameters", Body(Ask(config, std::string(2000, 'a'))));
}

TEST(CallRequestTest, WrongPinsLockTheAccountThenThePeerForAWhile) {
  const Config config = Load();
  CallRequestEndpoint endpoint(config);
  constexpr char kPlaced[] = "Call Initiated Successfully";
  constexpr char kRefused[] = "Illegal Call Parameters";
  const std::string right = Form("8185550001", "1234"), wrong = Form("8185550001", "1235");
  SimTime t = kStart;
  auto wrong_pins = [&](int n, const std::string& form, const std::string& peer) {
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(kRefused, Body(Ask(endpoint, form, peer, t += std::chrono::seconds(1))));
  };

  // One short of the limit, then the right PIN: the count starts again.
  wrong_pins(PinAttempts::kAccountLimit - 1, wrong, "10.0.0.1");
  EXPECT_EQ(kPlaced, Body(Ask(endpoint, right, "10.0.0.1", t)));
  // Wrong PINs spread wider than the window do not add up.
  wrong_pins(PinAttempts::kAccountLimit - 1, wrong, "10.0.0.1");
  t += PinAttempts::kWindow;
  wrong_pins(PinAttempts::kAccountLimit - 1, wrong, "10.0.0.1");
  EXPECT_EQ(kPlaced, Body(Ask(endpoint, right, "10.0.0.1", t)));

  // At the limit the account is locked, from every peer and even for the
  // right PIN; another account is not, and the lock ends after its time.
  wrong_pins(PinAttempts::kAccountLimit, wrong, "10.0.0.2");
  EXPECT_EQ(kRefused, Body(Ask(endpoint, right, "10.0.0.3", t)));
  EXPECT_EQ("No Answer from Moderator", Body(Ask(endpoint, Form("8185550002", "56789"), "10.0.0.3", t)));
  EXPECT_EQ(kRefused,
            Body(Ask(endpoint, right, "10.0.0.3", t + PinAttempts::kLockTime - std::chrono::seconds(1))));
  t += PinAttempts::kLockTime;
  EXPECT_EQ(kPlaced, Body(Ask(endpoint, right, "10.0.0.3", t)));

  // A peer guessing numbers that name no account (or PINs of several
  // accounts, which its own right PIN does not excuse) is locked itself.
  wrong_pins(PinAttempts::kPeerLimit - 1, Form("8185550009", "1111"), "10.0.0.4");
  EXPECT_EQ(kPlaced, Body(Ask(endpoint, right, "10.0.0.4", t)));
  wrong_pins(1, Form("8185550002", "1111"), "10.0.0.4");
  EXPECT_EQ(kRefused, Body(Ask(endpoint, right, "10.0.0.4", t)));
  EXPECT_EQ(kPlaced, Body(Ask(endpoint, right, "10.0.0.5", t)));
  t += PinAttempts::kLockTime;
  EXPECT_EQ(kPlaced, Body(Ask(endpoint, right, "10.0.0.4", t)));
}

TEST(CallRequestTest, ManyPeerAddressesShareOneCountOnceTheTableIsFull) {
  PinAttempts attempts;
  std::string why;
  const SimTime t0 = kStart;
  for (int i = 0; i < PinAttempts::kPeerLimit; ++i) attempts.failed("", "locked", t0);
  // Thousands of addresses, one wrong PIN each: those beyond the table's room
  // are counted together, so they are locked as one peer would be.
  const SimTime t1 = t0 + std::chrono::minutes(10);
  for (int i = 0; i < 5000; ++i)
    attempts.failed("", "p" + std::to_string(i), t1 + std::chrono::milliseconds(i));
  const SimTime t2 = t1 + std::chrono::seconds(5);
  EXPECT_FALSE(attempts.allowed("", "fresh", t2, why)) << "many addresses escape the limit";
  EXPECT_TRUE(attempts.allowed("", "p0", t2, why));
  EXPECT_FALSE(attempts.allowed("", "locked", t2, why));
  EXPECT_EQ("too many wrong PINs from locked", why);
  // Once their window and lock are over, the table has room again.
  const SimTime t3 = t1 + PinAttempts::kLockTime + std::chrono::seconds(10);
  EXPECT_TRUE(attempts.allowed("", "fresh", t3, why));
  attempts.failed("", "fresh", t3);
  EXPECT_TRUE(attempts.allowed("", "another", t3, why));
}

TEST(CallRequestTest, TheSectionForcesItsAnswer) {
  const std::string good = "number=8185550001&dialnumber=5551234567&pin=1234&resellid=0";
  const HttpReply status = Ask(Load("[callrequest]\nmode = status 403\n"), good);
  EXPECT_EQ(403, status.status);
  const HttpReply nophrase = Ask(Load("[callrequest]\nmode = nophrase\n"), good);
  EXPECT_EQ(200, nophrase.status);
  EXPECT_EQ(std::string::npos, Body(nophrase).find("Call"));
  EXPECT_EQ(HttpReply::Delivery::Silent, Ask(Load("[callrequest]\nmode = stall\n"), good).delivery);
  EXPECT_EQ("Call Initiated Successfully", Body(Ask(Load("[callrequest]\n"), good)));
  for (const char* bad :
       {"[callrequest]\nmode = status 99\n", "[callrequest]\nmode = loud\n", "[callrequest]\n[callrequest]\n",
        "[account x]\nuser = x\npasscode = x\nuserid = 1\npin = 12\n"}) {
    Config c;
    std::string error;
    EXPECT_FALSE(parse_config(std::string(kConfig) + bad, "bad.conf", c, error)) << bad;
  }
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A POST of `form` to `url`; the reply's body in `body`.
CURLcode Post(const std::string& url, const std::string& ca_file, const std::string& form, long timeout_ms,
              std::string& body) {
  body.clear();
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return code;
}

TEST(CallRequestTest, OverHttpsAnAnswerTheLimitAndAStall) {
  TestPki pki;
  const std::string pem = pki.server("IP:127.0.0.1,DNS:localhost");
  for (const bool stall : {false, true}) {
    const Config config = Load(stall ? "[callrequest]\nmode = stall\n" : "");
    CallRequestEndpoint endpoint(config);
    HttpsServer server;
    add_call_request_route(endpoint, server);
    std::mutex peer_lock;
    std::string peer;  // under peer_lock
    server.route("POST", "/peer", [&](const HttpRequest& request) {
      std::lock_guard<std::mutex> g(peer_lock);
      peer = request.peer;
      return HttpReply{};
    });
    std::string error;
    ASSERT_TRUE(server.start(pem, 0, error)) << error;
    const std::string site = "https://localhost:" + std::to_string(server.port());
    const std::string url = site + kCallRequestPath;
    std::string body;
    // Real time: a stalled answer ends the wait, an answer comes long before.
    const CURLcode code = Post(url, pki.ca_file(), Form("8185550001", "1234"), stall ? 500L : 20000L, body);
    if (stall) {
      EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, code);
      EXPECT_TRUE(body.empty());
    } else {
      EXPECT_EQ(CURLE_OK, code);
      EXPECT_EQ("Call Initiated Successfully", body);
      // The endpoint counts wrong PINs across connections.
      for (int i = 0; i < PinAttempts::kAccountLimit; ++i) {
        ASSERT_EQ(CURLE_OK, Post(url, pki.ca_file(), Form("8185550001", "1111"), 20000L, body));
      }
      ASSERT_EQ(CURLE_OK, Post(url, pki.ca_file(), Form("8185550001", "1234"), 20000L, body));
      EXPECT_EQ("Illegal Call Parameters", body);
      ASSERT_EQ(CURLE_OK, Post(site + "/peer", pki.ca_file(), "", 20000L, body));
      std::lock_guard<std::mutex> g(peer_lock);
      EXPECT_EQ("127.0.0.1", peer);
    }
    server.stop();
  }
}

}  // namespace
}  // namespace kqvsim
