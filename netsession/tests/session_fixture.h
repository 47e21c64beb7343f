// A session object on the scripted network, with the installed clock faked:
// the test plays the server (stream header, log-in answers, XML-RPC answers
// from the service's responder) and reads what the library sent.
#pragma once

#include "win32/fake_clock.h"  // before ACE's headers (see PlatformClock.h)

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "scripted_transport.h"
#include "test_session.h"

namespace fixture {

inline const std::string kResponder = "kqvserver@localhost/kqvserver";

inline std::string stream_header(const std::string& id = "s1") {
  return "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
         "xmlns='jabber:client' id='" +
         id + "' from='localhost'>";
}

inline std::string auth_result(bool accepted) {
  return accepted ? "<iq type='result' id='j_auth_2'/>"
                  : "<iq type='error' id='j_auth_2'><error code='401'/></iq>";
}

// An XML-RPC answer whose string is text, from `from`.
inline std::string answer(const std::string& text, const std::string& from = kResponder) {
  return "<iq type='result' from='" + from +
         "' to='4711@localhost/kqv' id='1'>"
         "<query xmlns='jabber:iq:rpc'><methodResponse><params><param><value><string>" +
         text + "</string></value></param></params></methodResponse></query></iq>";
}

// The payload inside a request stanza ("" when it is none).
inline std::string payload(const std::string& stanza) {
  const size_t open = stanza.find("<string>");
  const size_t close = stanza.find("</string>");
  if (open == std::string::npos || close == std::string::npos) return "";
  return stanza.substr(open + 8, close - open - 8);
}

// Waits until a pause of `ms` on the fake clock has begun (the clock
// stands still meanwhile, so it ends exactly `ms` from now), then lets it
// pass.
inline void pass_pause(kt::clock::FakeClock& clock, std::uint64_t ms) {
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + ms));
  clock.Advance(ms);
}

// Logs the session out when the scope ends: declared after a request made
// on another thread, it ends that request's wait should the test fail
// before it returned, before the test waits for the request's end.
class LogOutAtEnd {
 public:
  explicit LogOutAtEnd(KelmoMessage& session) : session_(session) {}
  ~LogOutAtEnd() { session_.Logout(); }
  LogOutAtEnd(const LogOutAtEnd&) = delete;
  LogOutAtEnd& operator=(const LogOutAtEnd&) = delete;

 private:
  KelmoMessage& session_;
};

}  // namespace fixture

using fixture::LogOutAtEnd;
using fixture::pass_pause;

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = std::make_unique<TestSession>(&factory);
    session->SetServerInfo(PROXY_DIRECT, "localhost", 5223, "", 0, 0, 0);
  }
  void TearDown() override { session.reset(); }

  // Logs in and answers the whole log-in sequence; afterwards the session is
  // accepted and 5 records (12, 17, 20, 21, 22) have arrived.
  void log_in() {
    const size_t records = session->count();
    const size_t base = net.sent().size();
    ASSERT_EQ(0, session->Login("4711", "1234", 7));
    ASSERT_TRUE(net.wait_sent(base + 1));  // the stream header
    net.server_send(fixture::stream_header());
    ASSERT_TRUE(net.wait_sent(base + 4));  // log-in query, digest, presence
    net.server_send(fixture::auth_result(true));
    ASSERT_TRUE(net.wait_sent(base + 5));  // the account check
    net.server_send(fixture::answer("60,4711,t2,1,t4,7,6,a@b.c,1,5551234,15"));
    ASSERT_TRUE(net.wait_sent(base + 6));  // the version request
    net.server_send(fixture::answer("62,a,b,c,d,1"));
    ASSERT_TRUE(session->wait_records(records + 5));
  }
  // Answers a reconnection's log-in up to the accepted digest, which lets
  // waiting requests go out.
  void accept_reconnection(size_t sentBefore) {
    ASSERT_TRUE(net.wait_sent(sentBefore + 1));
    net.server_send(fixture::stream_header("s2"));
    ASSERT_TRUE(net.wait_sent(sentBefore + 4));
    net.server_send(fixture::auth_result(true));
  }
  // Waits until every text queued so far was handled (a marker text comes
  // back as a record), then forgets the records.
  void settle() {
    inject("99");
    ASSERT_TRUE(session->wait_for(
        [](const KTMESSAGE_STATUS& r) { return r.CallState == KTSTATUS_NOSTATUS && r.LegID == -1; }));
    session->clear();
  }
  // What the parser would queue for a server text (the sender appended).
  void inject(const std::string& text) { factory.last->queue_data(text.c_str()); }
  std::string last_payload() { return fixture::payload(net.sent().back()); }
  bool sent_payload(const std::string& payload) {
    for (const std::string& s : net.sent()) {
      if (fixture::payload(s) == payload) return true;
    }
    return false;
  }

  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock{clock};
  TransportScript net;
  ScriptedFactory factory{net};
  std::unique_ptr<TestSession> session;
};

// A SessionTest whose session logs to a file: the test runs in a folder of
// its own (the current one for the test), removed afterwards.
class LoggedSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktnetlogged.XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directory("log");
    SessionTest::SetUp();
  }
  void TearDown() override {
    SessionTest::TearDown();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // The text of the session's log files.
  static std::string log_text() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator("log")) {
      std::ifstream in(entry.path());
      text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
};
