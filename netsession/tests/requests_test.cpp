// The request operations: what each sends, the leg rules, refusals, and
// where a request made on a client thread logs.
#include "session_fixture.h"  // first: the platform's headers go before ACE's

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using fixture::kResponder;
const std::string S = "," + kResponder;

TEST(RequestsWithoutSession, EveryRequestAnswersNoSession) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock use(clock);
  TestSession session;
  int leg = 0;
  EXPECT_EQ(KTMSGERR_NOSESSION, session.StartSession("1", nullptr, "2", nullptr, nullptr, nullptr));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.EndSession());
  EXPECT_EQ(KTMSGERR_NOSESSION, session.AddParticipant("1", nullptr, &leg, nullptr));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.RemoveParticipant(2));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.MuteParticipant(2));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.HoldParticipant(2));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.ReconnectParticipant(2));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.StartRecord("x", 0));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.StopRecord());
  EXPECT_EQ(KTMSGERR_NOSESSION, session.SetUserVersionInfo(1, "a", "b", "c", "d", "e"));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.GetVersionInfo(1));
  EXPECT_EQ(KTMSGERR_NOSESSION, session.ValidatePin());
  EXPECT_EQ(KTMSGERR_NOSESSION, session.ConfInsert());
  EXPECT_EQ(KTMSGERR_OK, session.GetStatus(nullptr, 0));
  // Log-in with a proxy type the library cannot carry creates nothing: one
  // outside 0-3, and (without the local relay) the relayed ones.
  for (int type : {4, -1, 1, 2, 3}) {  // 1-3: PROXY_SOCKS, PROXY_HTTP, PROXY_HTTP_ALT
    session.SetServerInfo(static_cast<PROXY_TYPE>(type), "localhost", 1, "", 0, 0, 0);
    EXPECT_EQ(-1, session.Login("4711", "1234", 7));
    EXPECT_EQ(nullptr, session.pRpcMsg);
    EXPECT_EQ(0, session.Logout());
  }
}

class RequestTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    log_in();
    session->clear();
  }
  // Sends a request and returns the payload it put on the wire ("" when
  // nothing went out).
  template <class F>
  std::string sent_by(F request, int expectedResult = KTMSGERR_OK) {
    const size_t before = net.sent().size();
    EXPECT_EQ(expectedResult, request());
    if (net.sent().size() == before) return "";
    return last_payload();
  }
  // The server's dial answer for a leg.
  void dial_answer(int leg, int callId) {
    const size_t n = session->count();
    inject("3,5," + std::to_string(leg) + "," + std::to_string(callId) + ",77,16" + S);
    ASSERT_TRUE(session->wait_records(n + 1));
  }
  void status(int callId, int state) {
    const size_t n = session->count();
    inject("17,5," + std::to_string(callId) + "," + std::to_string(state) + S);
    ASSERT_TRUE(session->wait_records(n + 1));
  }
};

TEST_F(RequestTest, PayloadsOfTheConferenceRequests) {
  int leg = 0;
  EXPECT_EQ("20,5551000,z,4711,r,z", sent_by([&] {
              return session->StartSession("5551000", nullptr, "5552000", nullptr, nullptr, "");
            }));
  EXPECT_EQ("20,5551000,12,4711,S1,hi",
            sent_by([&] { return session->StartSession("5551000", "12", "5552000", "34", "S1", "hi"); }));
  EXPECT_EQ("3,0,5553000,z,2,0,z",
            sent_by([&] { return session->AddParticipant("5553000", nullptr, &leg, nullptr); }));
  EXPECT_EQ(2, leg);
  EXPECT_EQ("13,0,1,a &amp; b,1,0", sent_by([&] { return session->StartRecord("a & b", 1); }));
  EXPECT_EQ("13,0,0,0,0,0", sent_by([&] { return session->StopRecord(); }));
  EXPECT_EQ("65,4711,1.0,2.0,3.0,4.0,5.0",
            sent_by([&] { return session->SetUserVersionInfo(4711, "1.0", "2.0", "3.0", "4.0", "5.0"); }));
  EXPECT_EQ("62", sent_by([&] { return session->GetVersionInfo(1); }));
  EXPECT_EQ("6,0,0,2,0", sent_by([&] { return session->RemoveParticipant(2); }));
  EXPECT_EQ("12,0,0", sent_by([&] { return session->EndSession(); }));
}

TEST_F(RequestTest, TextsHoldingACommaAreRefusedAndNothingIsSent) {
  int leg = 0;
  struct Case {
    const char* name;
    std::function<int()> request;
    int result;
  };
  const Case cases[] = {
      {"mod phone", [&] { return session->StartSession("555,1", nullptr, "2", nullptr, nullptr, nullptr); },
       KTMSGERR_INVALIDPHONENUM},
      {"party ext", [&] { return session->StartSession("5", nullptr, "2", "1,2", nullptr, nullptr); },
       KTMSGERR_INVALIDPHONENUM},
      {"note", [&] { return session->StartSession("5", nullptr, "2", nullptr, nullptr, "a,b"); },
       KTMSGERR_INVALIDID},
      {"party phone", [&] { return session->AddParticipant("1,2", nullptr, &leg, nullptr); },
       KTMSGERR_INVALIDPHONENUM},
      {"party note", [&] { return session->AddParticipant("12", nullptr, &leg, "x,y"); }, KTMSGERR_INVALIDID},
      {"recording", [&] { return session->StartRecord("rec,1", 0); }, KTMSGERR_INVALIDID},
      {"version", [&] { return session->SetUserVersionInfo(1, "1", "2", "3,4", "5", "6"); },
       KTMSGERR_INVALIDID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ("", sent_by(c.request, c.result));
  }
  // A refused AddParticipant reserved no leg.
  EXPECT_EQ(KTMSGERR_OK, session->AddParticipant("12", nullptr, &leg, nullptr));
  EXPECT_EQ(2, leg);
}

TEST_F(RequestTest, LegsAreReservedWhenHandedOutAndFreedWhenDropped) {
  int first = 0, second = 0, third = 0;
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("1", nullptr, "2", nullptr, nullptr, nullptr));
  // Two requests before any answer get different legs.
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("3", nullptr, &first, nullptr));
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("4", nullptr, &second, nullptr));
  EXPECT_EQ(2, first);
  EXPECT_EQ(3, second);
  dial_answer(2, 41);
  dial_answer(3, 42);
  status(41, KTSTATUS_LEGDROPPED);  // leg 2 is free again, leg 3 still busy
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("5", nullptr, &third, nullptr));
  EXPECT_EQ(2, third);
  // A new conference starts with every leg free.
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("1", nullptr, "2", nullptr, nullptr, nullptr));
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("6", nullptr, &first, nullptr));
  EXPECT_EQ(2, first);
}

TEST_F(RequestTest, NoLegBeyond255) {
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("1", nullptr, "2", nullptr, nullptr, nullptr));
  int leg = 0;
  for (int expected = 2; expected < KelmoMessage::kLegs; ++expected) {
    ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("3", nullptr, &leg, nullptr));
    ASSERT_EQ(expected, leg);
  }
  EXPECT_EQ(
      "", sent_by([&] { return session->AddParticipant("3", nullptr, &leg, nullptr); }, KTMSGERR_INVALIDID));
  EXPECT_EQ(-1, leg);
  for (int bad : {-1, 256, 100000}) {
    EXPECT_EQ(KTMSGERR_INVALIDID, session->RemoveParticipant(bad));
    EXPECT_EQ(KTMSGERR_INVALIDID, session->MuteParticipant(bad));
    EXPECT_EQ(KTMSGERR_INVALIDID, session->HoldParticipant(bad));
    EXPECT_EQ(KTMSGERR_INVALIDID, session->ReconnectParticipant(bad));
  }
  // A server answer naming a leg out of range touches no table.
  inject("3,5,300,9,77,16" + S);
  inject("17,5,9,11" + S);
  ASSERT_TRUE(session->wait_records(2));
  EXPECT_EQ((Record{KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1}), session->records()[1]);
}

TEST_F(RequestTest, MuteAndHoldNeedATwoWayLeg) {
  int leg = 0;
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("1", nullptr, "2", nullptr, nullptr, nullptr));
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("3", nullptr, &leg, nullptr));
  EXPECT_EQ("", sent_by([&] { return session->MuteParticipant(leg); }, KTMSGERR_CONNECTIONERR));
  dial_answer(leg, 41);
  EXPECT_EQ("", sent_by([&] { return session->ReconnectParticipant(leg); }));
  EXPECT_EQ("4,5,41,2,77", sent_by([&] { return session->MuteParticipant(leg); }));
  inject("4,5,2,41,77" + S);  // muted
  ASSERT_TRUE(session->wait_records(2));
  EXPECT_EQ("", sent_by([&] { return session->HoldParticipant(leg); }, KTMSGERR_CONNECTIONERR));
  EXPECT_EQ("5,5,41,2,77", sent_by([&] { return session->ReconnectParticipant(leg); }));
  inject("5,5,2,41,77" + S);  // two-way again
  ASSERT_TRUE(session->wait_records(3));
  EXPECT_EQ("7,5,41,2,77", sent_by([&] { return session->HoldParticipant(leg); }));
}

TEST_F(RequestTest, EndSessionDropsBusyLegsFromTheHighestDown) {
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("1", nullptr, "2", nullptr, nullptr, nullptr));
  int leg = 0;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("3", nullptr, &leg, nullptr));
  dial_answer(2, 41);
  dial_answer(3, 42);
  dial_answer(5, 43);  // leg 4 never answered
  const size_t before = net.sent().size();
  ASSERT_EQ(KTMSGERR_OK, session->EndSession());
  std::vector<std::string> payloads;
  for (size_t i = before; i < net.sent().size(); ++i) payloads.push_back(fixture::payload(net.sent()[i]));
  EXPECT_EQ((std::vector<std::string>{"6,5,43,5,77", "6,5,42,3,77", "6,5,41,2,77", "12,5,77"}), payloads);
}

TEST_F(RequestTest, ModeratorConnectedDialsTheFirstPartyAndDroppedEndsTheRest) {
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("5551000", nullptr, "5552000", "34", nullptr, "note1"));
  inject("20,5,4711,77,16" + S);  // started: session 5, conference record chained
  ASSERT_TRUE(session->wait_records(1));
  int leg = 0;
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("3", nullptr, &leg, nullptr));
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("3", nullptr, &leg, nullptr));
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("3", nullptr, &leg, nullptr));
  dial_answer(2, 41);
  dial_answer(4, 43);
  // Leg 0 holds call id 0 until the server names it: the moderator's status
  // arrives with call id 0. Connected: leg 1 is dialled with StartSession's
  // party, before the record is reported.
  const size_t before = net.sent().size();
  status(0, KTSTATUS_CONNECTED);
  EXPECT_EQ((Record{KTSTATUS_CONNECTED, KTSTATUS_OK, 0}), session->records().back());
  EXPECT_EQ("3,5,5552000,34,1,77,z", fixture::payload(net.sent().at(before)));
  // Dropped: every busy party leg from legCount (4) down to 2 is removed.
  const size_t dropped = net.sent().size();
  status(0, KTSTATUS_LEGDROPPED);
  EXPECT_EQ((Record{KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0}), session->records().back());
  std::vector<std::string> payloads;
  for (size_t i = dropped; i < net.sent().size(); ++i) payloads.push_back(fixture::payload(net.sent()[i]));
  EXPECT_EQ((std::vector<std::string>{"6,5,43,4,77", "6,5,41,2,77"}), payloads);
}

// A conference ended before its moderator answered (a start the person
// cancelled, ended once its answer came): the moderator's late connect dials
// no first party.
TEST_F(RequestTest, AConferenceEndedBeforeTheModeratorAnswersDialsNoFirstParty) {
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("5551000", nullptr, "5552000", nullptr, nullptr, nullptr));
  inject("20,5,4711,77,16" + S);
  ASSERT_TRUE(session->wait_records(1));
  EXPECT_EQ("12,5,77", sent_by([&] { return session->EndSession(); }));
  const size_t before = net.sent().size();
  status(0, KTSTATUS_CONNECTED);
  EXPECT_EQ((Record{KTSTATUS_CONNECTED, KTSTATUS_OK, 0}), session->records().back());
  EXPECT_EQ(before, net.sent().size());
}

// A request made on a thread the library did not start (the client's) logs to
// the session's file like the library's own threads.
TEST(RequestLogging, AClientThreadsRequestReachesTheLogFile) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/ktnetreq.XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  fs::create_directory("log");
  std::string fileName;
  {
    kt::clock::FakeClock clock;
    kt::clock::ScopedClock use(clock);
    TransportScript net;
    ScriptedFactory factory(net);
    TestSession session(&factory);
    session.SetServerInfo(PROXY_DIRECT, "localhost", 5223, "", 0, 0, 0);
    std::thread client([&] { session.Login("4711", "pass9z7q", 7); });
    client.join();
    ASSERT_TRUE(net.wait_sent(1));
    net.server_send(fixture::stream_header());
    net.server_send(fixture::auth_result(true));
    ASSERT_TRUE(session.wait_records(3));
    std::thread request([&] { session.StartRecord("from-a-client-thread", 0); });
    request.join();
    for (const auto& entry : fs::directory_iterator("log")) fileName = entry.path();
  }
  std::ifstream in(fileName);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fs::current_path(old);
  fs::remove_all(dir);
  EXPECT_NE(std::string::npos, text.find("from-a-client-thread"));
  // The passcode never reaches the log.
  EXPECT_EQ(std::string::npos, text.find("pass9z7q"));
}

}  // namespace
