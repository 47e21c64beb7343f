// The call-request endpoint: the form checked strictly, the PIN of the
// account with that phone, the call-back through the line kinds, the answers
// [callrequest] forces, and a request that is never answered over HTTPS.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "CallRequest.h"
#include "Config.h"
#include "HttpsServer.h"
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
    const HttpReply r = answer_call_request(config, c.body);
    EXPECT_EQ(200, r.status) << c.body;
    EXPECT_EQ(c.phrase, Body(r)) << c.body;
  }
  EXPECT_EQ("Illegal Call Parameters", Body(answer_call_request(config, std::string(2000, 'a'))));
}

TEST(CallRequestTest, TheSectionForcesItsAnswer) {
  const std::string good = "number=8185550001&dialnumber=5551234567&pin=1234&resellid=0";
  const HttpReply status = answer_call_request(Load("[callrequest]\nmode = status 403\n"), good);
  EXPECT_EQ(403, status.status);
  const HttpReply nophrase = answer_call_request(Load("[callrequest]\nmode = nophrase\n"), good);
  EXPECT_EQ(200, nophrase.status);
  EXPECT_EQ(std::string::npos, Body(nophrase).find("Call"));
  EXPECT_EQ(HttpReply::Delivery::Silent,
            answer_call_request(Load("[callrequest]\nmode = stall\n"), good).delivery);
  EXPECT_EQ("Call Initiated Successfully", Body(answer_call_request(Load("[callrequest]\n"), good)));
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

TEST(CallRequestTest, OverHttpsAnAnswerAndAStall) {
  TestPki pki;
  const std::string pem = pki.server("IP:127.0.0.1,DNS:localhost");
  for (const bool stall : {false, true}) {
    const Config config = Load(stall ? "[callrequest]\nmode = stall\n" : "");
    HttpsServer server;
    add_call_request_route(config, server);
    std::string error;
    ASSERT_TRUE(server.start(pem, 0, error)) << error;
    CURL* curl = curl_easy_init();
    const std::string url = "https://localhost:" + std::to_string(server.port()) + kCallRequestPath;
    const std::string form = "number=8185550001&dialnumber=5551234567&pin=1234&resellid=0";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, pki.ca_file().c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // Real time: a stalled answer ends the wait, an answer comes long before.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, stall ? 500L : 20000L);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (stall) {
      EXPECT_EQ(CURLE_OPERATION_TIMEDOUT, code);
      EXPECT_TRUE(body.empty());
    } else {
      EXPECT_EQ(CURLE_OK, code);
      EXPECT_EQ("Call Initiated Successfully", body);
    }
    server.stop();
  }
}

}  // namespace
}  // namespace kqvsim
