// The dispatcher: the log-in sequence against a scripted server, and the
// translation of every event text into a record, leg tables and chained
// requests.
#include "session_fixture.h"

#include <algorithm>

namespace {

using fixture::kResponder;

TEST_F(SessionTest, LogInSequenceChainsEachStepAndReportsIt) {
  log_in();
  EXPECT_EQ(kLogInRecords, session->records());

  const std::vector<std::string> sent = net.sent();
  ASSERT_EQ(6u, sent.size());
  EXPECT_EQ(0u, sent[0].find("<?xml version='1.0'?><stream:stream"));
  EXPECT_NE(std::string::npos, sent[1].find("id='j_auth_1'"));
  // SHA-1 of "s1" followed by "1234".
  EXPECT_NE(std::string::npos, sent[2].find("<digest>"));
  EXPECT_EQ("<presence/>", sent[3]);
  EXPECT_EQ("60,1234,7", fixture::payload(sent[4]));
  EXPECT_EQ("62", fixture::payload(sent[5]));

  const KTMESSAGE_STATUS account = session->record(3);
  EXPECT_EQ(4711, account.UserID);
  EXPECT_EQ("t2", account.PinText2);
  EXPECT_EQ(1, account.PinFlag3);
  EXPECT_EQ("t4", account.PinText4);
  EXPECT_EQ(7, account.ResellerID);
  EXPECT_EQ(6, account.PinValue6);
  EXPECT_EQ("a@b.c", account.Email);
  EXPECT_EQ(1, account.EnableINT);
  EXPECT_EQ("5551234", account.Phone);
  EXPECT_EQ(15, account.max_ports);

  const KTMESSAGE_STATUS versions = session->record(4);
  EXPECT_EQ("a", versions.VersionStrings.text[0]);
  EXPECT_EQ("c", versions.VersionStrings.text[1]);
  EXPECT_EQ("b", versions.VersionStrings.text[2]);
  EXPECT_EQ("d", versions.VersionStrings.text[3]);
  EXPECT_EQ(1, versions.MandatoryUpdate);
}

}  // namespace

namespace {

// One event text, the record it must produce (none for a drop answer) and the
// payload of the request it must chain (empty: none). Log-in steps chain the
// next step's stanzas (the digest log-in chains three).
struct Row {
  std::string text;
  bool reported;
  Record record;
  std::string chained;
  size_t stanzas = 0;  // 0: one when chained is set, else none
};

class TranslationTest : public SessionTest {
 protected:
  // Injects each row in order and checks its record and chained request.
  void run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.text);
      const size_t records = session->count();
      const size_t sent = net.sent().size();
      inject(row.text);
      if (row.reported) {
        ASSERT_TRUE(session->wait_records(records + 1));
        EXPECT_EQ(row.record, session->records().back());
      }
      const size_t stanzas = row.stanzas ? row.stanzas : row.chained.empty() ? 0 : 1;
      if (stanzas > 0) {
        ASSERT_TRUE(net.wait_sent(sent + stanzas));
        EXPECT_EQ(row.chained, last_payload());
      }
      // A marker text proves everything before it was handled, so that an
      // unreported row or a missing chained request shows here.
      const size_t beforeMarker = session->count();
      inject("99");
      ASSERT_TRUE(session->wait_records(beforeMarker + 1));
      EXPECT_EQ((Record{KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1}), session->records().back());
      EXPECT_EQ(records + (row.reported ? 1 : 0) + 1, session->count()) << "a record too many";
      EXPECT_EQ(sent + stanzas, net.sent().size());
      session->clear();
    }
  }
  const std::string S = "," + kResponder;  // the sender the parser appends
};

TEST_F(TranslationTest, AnswersAndStatusesBecomeRecords) {
  log_in();
  session->clear();
  run({
      {"1,24,26", true, {KTSTATUS_SERVER_UNAVAILABLE, KTSTATUS_NOSTATUS, -1}, ""},
      // Dial answer for leg 2: call id 9 recorded, state connected.
      {"3,5,2,9,77,16" + S, true, {KTSTATUS_DIALING, KTSTATUS_MSGACK, 2}, ""},
      {"3,5,3,10,77,17" + S, true, {KTSTATUS_BUSY, KTSTATUS_MSGACK, 3}, ""},
      {"3,5,4,11,77,-1" + S, true, {KTSTATUS_CALLBACKREJECTED, KTSTATUS_MSGACK, 4}, ""},
      {"3,5,5,12,77,42" + S, true, {KTSTATUS_NOSTATUS, KTSTATUS_MSGACK, 5}, ""},
      {"17,5,9,3" + S, true, {KTSTATUS_CONNECTED, KTSTATUS_OK, 2}, ""},
      {"17,5,99,3" + S, true, {KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1}, ""},
      {"4,5,2,9,77" + S, true, {KTSTATUS_LISTENONLY, KTSTATUS_OK, 2}, ""},
      {"5,5,2,9,77" + S, true, {KTSTATUS_CONNECTED, KTSTATUS_OK, 2}, ""},
      {"7,5,2,9,77" + S, true, {KTSTATUS_HOLD, KTSTATUS_OK, 2}, ""},
      {"6,5,2,9,77" + S, false, {}, ""},
      {"13,5,1,x,1,16" + S, true, {KTSTATUS_RECORDRESULT, KTSTATUS_OK, -1}, ""},
      {"13,5,1,x,1,17" + S, true, {KTSTATUS_RECORDRESULT, KTSTATUS_FAILED, -1}, ""},
      {"17,5,9,29" + S, true, {KTSTATUS_RINGING, KTSTATUS_OK, 2}, ""},
      {"17,5,9,30" + S, true, {KTSTATUS_CALLERROR, KTSTATUS_OK, 2}, ""},
      {"17,5,9,7" + S, true, {KTSTATUS_BUSY, KTSTATUS_OK, 2}, ""},
      {"17,5,9,8" + S, true, {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 2}, ""},
      {"17,5,9,42" + S, true, {KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, 2}, ""},
      // Leg 2 dropped: it is free again, so its call id resolves no more.
      {"17,5,9,11" + S, true, {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 2}, ""},
      {"17,5,9,3" + S, true, {KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1}, ""},
      {"12,5" + S, true, {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0}, ""},
      {"61,1" + S, true, {KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1}, ""},
      // Repeated log-in steps after the first complete log-in are ignored;
      // each still chains its next step.
      // (The stream header went out on this connection already.)
      {"50,12,25", true, {KTSTATUS_IGNORE, KTSTATUS_OK, -1}, ""},
      {"52,17,25", true, {KTSTATUS_IGNORE, KTSTATUS_OK, -1}, "", 3},
      {"54,20,25", true, {KTSTATUS_IGNORE, KTSTATUS_OK, -1}, "60,1234,7"},
      // The log-in stanzas were answered already: a second answer is none.
      {"54,20,26", false, {}, ""},
      {"60,4711,t2,1,t4,7,6" + S, true, {KTSTATUS_IPRECONNECTED, KTSTATUS_OK, -1}, "62"},
      {"62,a,b,c,d,0" + S, true, {KTSTATUS_IGNORE, KTSTATUS_OK, 0}, ""},
  });
}

// A version answer goes to the callback once for each request; one that no
// request awaits is logged and causes nothing, as any other answer never
// asked for (it reached the callback, with its texts of up to 64 KiB, for
// every copy a server sent).
TEST_F(TranslationTest, AVersionAnswerAskedForIsReportedOnce) {
  log_in();
  session->clear();
  ASSERT_EQ(KTMSGERR_OK, session->GetVersionInfo(0));
  ASSERT_EQ(KTMSGERR_OK, session->GetVersionInfo(1));
  run({
      {"62,e,f,g,h,0" + S, true, {KTSTATUS_VERSIONINFO, KTSTATUS_OK, 0}, ""},
      {"62,e,f,g,h,0" + S, true, {KTSTATUS_IGNORE, KTSTATUS_OK, 0}, ""},
      {"62,e,f,g,h,0" + S, false, {}, ""},
      {"62," + std::string(60000, 'v') + ",f,g,h,1" + S, false, {}, ""},
  });
}

TEST_F(TranslationTest, StartAnswerChainsTheConferenceRecord) {
  log_in();
  session->clear();
  const Row rows[] = {
      {"20,55,4711,88,16" + S, true, {KTSTATUS_DIALING, KTSTATUS_MSGACK, 0}, "61,55,4711,5551000,7,6"},
      // No session id came back: no conference record.
      {"20,0,4711,88,-1" + S, true, {KTSTATUS_CALLBACKREJECTED, KTSTATUS_MSGACK, 0}, ""},
  };
  for (const Row& row : rows) {
    const size_t sent = net.sent().size();
    ASSERT_EQ(KTMSGERR_OK, session->StartSession("5551000", nullptr, "5552000", nullptr, nullptr, ""));
    ASSERT_TRUE(net.wait_sent(sent + 1));
    run({row});
  }
  // A start answer no start asked for: nothing reported, nothing chained.
  run({{"20,56,4711,88,16" + S, false, {}, ""}});
}

// A server that repeats each answer gets one follow-up request for the
// request it answers: one account check a log-in, one version request for
// it, one conference record a start, the first party dialled once a start,
// on the moderator's first connect, and the parties dropped once when the
// moderator's leg drops. Before, each repeat chained its follow-up again
// (the first party was dialled for every "connected" of the moderator's
// leg). A second start is followed up as the first.
TEST_F(SessionTest, RepeatedAnswersAreFollowedUpOnce) {
  constexpr int kRepeats = 200;
  const auto repeated = [](const std::string& stanza) {
    std::string out;
    for (int i = 0; i < kRepeats; ++i) out += stanza;
    return out;
  };
  // Every answer sent so far has been handled once this one is reported.
  const auto handled = [&] {
    size_t seen = session->count();
    net.server_send(fixture::answer("99"));
    for (;;) {
      ASSERT_TRUE(session->wait_records(seen + 1));
      if (session->records()[seen] == Record{KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1}) return;
      ++seen;
    }
  };
  const auto count = [&](const std::string& prefix) {
    size_t n = 0;
    for (const std::string& s : net.sent()) n += fixture::payload(s).starts_with(prefix) ? 1 : 0;
    return n;
  };
  ASSERT_EQ(0, session->Login("4711", "1234", 7));
  ASSERT_TRUE(net.wait_sent(1));
  net.server_send(fixture::stream_header());
  ASSERT_TRUE(net.wait_sent(4));
  net.server_send(repeated(fixture::auth_result(true)));
  ASSERT_TRUE(net.wait_sent(5));
  net.server_send(repeated(fixture::answer("60,4711,t2,1,t4,7,6,a@b.c,1,5551234,15")));
  ASSERT_TRUE(net.wait_sent(6));
  net.server_send(repeated(fixture::answer("62,a,b,c,d,0")));
  handled();
  EXPECT_EQ(1u, count("60,"));
  EXPECT_EQ(1u, count("62"));
  EXPECT_EQ(6u, net.sent().size());

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const size_t sent = net.sent().size();
    ASSERT_EQ(KTMSGERR_OK, session->StartSession("5551000", nullptr, "5552000", nullptr, nullptr, ""));
    ASSERT_TRUE(net.wait_sent(sent + 1));
    net.server_send(repeated(fixture::answer("20,5,4711,77,16")));
    ASSERT_TRUE(net.wait_sent(sent + 2));
    session->clear();
    // The moderator's leg connects and rings again, over and over.
    net.server_send(repeated(fixture::answer("17,5,0,3") + fixture::answer("17,5,0,29")));
    ASSERT_TRUE(net.wait_sent(sent + 3));
    handled();
    EXPECT_EQ(static_cast<size_t>(start), count("61,"));
    EXPECT_EQ(static_cast<size_t>(2 * start - 1), count("3,"));
    EXPECT_EQ(sent + 3, net.sent().size());
    // Every "connected" is still reported.
    const std::vector<Record> records = session->records();
    EXPECT_EQ(kRepeats,
              std::count(records.begin(), records.end(), Record{KTSTATUS_CONNECTED, KTSTATUS_OK, 0}));

    int leg = 0;
    ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("5553000", nullptr, &leg, nullptr));
    ASSERT_EQ(2, leg);
    ASSERT_TRUE(net.wait_sent(sent + 4));
    net.server_send(fixture::answer("3,5,2,42,77,16"));
    net.server_send(repeated(fixture::answer("17,5,0,11")));
    ASSERT_TRUE(net.wait_sent(sent + 5));
    handled();
    EXPECT_EQ(static_cast<size_t>(start), count("6,"));
    EXPECT_EQ(sent + 5, net.sent().size());
  }
}

// The account record's optional fields by the answer's field count, the
// sender the parser appends included.
TEST_F(SessionTest, AccountRecordFieldsFollowTheFieldCount) {
  struct Case {
    std::string fields;  // without the sender
    std::string email;
    int enableInt;
    std::string phone;
    int maxPorts;
  };
  const Case cases[] = {
      {"60,4711,t2,1,t4,7,6,a@b.c", "a@b.c", 0, "", 0},                       // 9 fields
      {"60,4711,t2,1,t4,7,6,a@b.c,1", "a@b.c", 1, kResponder, 0},             // 10 fields
      {"60,4711,t2,1,t4,7,6,a@b.c,1,5551234", "a@b.c", 1, "5551234", 0},      // 11 fields
      {"60,4711,t2,1,t4,7,6,a@b.c,1,5551234,15", "a@b.c", 1, "5551234", 15},  // 12 fields
      {"60,4711,t2,1,t4,7,6", "", 0, "", 0},                                  // 8 fields
  };
  log_in();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    session->clear();
    // Each answers an account check of its own.
    const size_t sent = net.sent().size();
    ASSERT_EQ(KTMSGERR_OK, session->ValidatePin());
    ASSERT_TRUE(net.wait_sent(sent + 1));
    inject(c.fields + "," + kResponder);
    ASSERT_TRUE(session->wait_records(1));
    const KTMESSAGE_STATUS r = session->record(0);
    EXPECT_EQ(KTSTATUS_IPRECONNECTED, r.CallState);
    EXPECT_EQ(KTSTATUS_OK, r.CallStatus);
    EXPECT_EQ(c.email, r.Email);
    EXPECT_EQ(c.enableInt, r.EnableINT);
    EXPECT_EQ(c.phone, r.Phone);
    EXPECT_EQ(c.maxPorts, r.max_ports);
  }
}

// A record answer carries its conference and whether it answers a start or a
// stop, so that the client can tell it from an answer it no longer waits for.
TEST_F(SessionTest, RecordAnswersNameTheirConferenceAndDirection) {
  const struct {
    const char* fields;  // without the sender
    int session, on, status;
  } cases[] = {
      {"13,5,1,0,77,16", 5, 1, KTSTATUS_OK},
      {"13,812,0,0,77,16", 812, 0, KTSTATUS_OK},
      {"13,5,1,0,77,17", 5, 1, KTSTATUS_FAILED},
  };
  log_in();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    session->clear();
    inject(std::string(c.fields) + "," + kResponder);
    ASSERT_TRUE(session->wait_records(1));
    const KTMESSAGE_STATUS r = session->record(0);
    EXPECT_EQ(KTSTATUS_RECORDRESULT, r.CallState);
    EXPECT_EQ(c.status, r.CallStatus);
    EXPECT_EQ(c.session, r.RecordSession);
    EXPECT_EQ(c.on, r.RecordOn);
  }
}

TEST_F(SessionTest, RefusedAccountIsReportedAfterTheLogOut) {
  for (const char* refusal : {"60,0,x,0,x,7,0", "60,-1,x,0,x,7,0"}) {
    SCOPED_TRACE(refusal);
    session->clear();
    const size_t before = net.sent().size();
    ASSERT_EQ(0, session->Login("4711", "1234", 7));
    ASSERT_TRUE(net.wait_sent(before + 1));
    net.server_send(fixture::stream_header());
    net.server_send(fixture::auth_result(true));
    ASSERT_TRUE(session->wait_records(3));
    // The refusal arrives: the record comes after the session has logged out.
    bool loggedOut = false;
    session->onRecord = [&](const KTMESSAGE_STATUS& r) {
      if (r.CallState == KTSTATUS_BAUTH) loggedOut = session->pRpcMsg == nullptr;
    };
    net.server_send(fixture::answer(refusal));
    ASSERT_TRUE(session->wait_state(KTSTATUS_BAUTH, KTSTATUS_FAILED));
    session->onRecord = nullptr;
    EXPECT_TRUE(loggedOut);
    EXPECT_EQ(KTMSGERR_NOSESSION, session->StopRecord());
  }
}

TEST_F(SessionTest, RefusedDigestReportsTheFailureAndChainsNothing) {
  ASSERT_EQ(0, session->Login("4711", "1234", 7));
  ASSERT_TRUE(net.wait_sent(1));
  net.server_send(fixture::stream_header());
  ASSERT_TRUE(net.wait_sent(4));
  net.server_send(fixture::auth_result(false));
  ASSERT_TRUE(session->wait_state(KTSTATUS_JAUTH, KTSTATUS_FAILED));
  EXPECT_EQ(4u, net.sent().size());
}

TEST_F(SessionTest, ForgedAnswersAreIgnored) {
  log_in();
  session->clear();
  // Another account, and the responder's name under another domain.
  net.server_send(fixture::answer("17,5,0,3", "mallory@localhost/kqvserver"));
  net.server_send(fixture::answer("60,0,x,0,x,7,0", "kqvserver@evil.example/kqvserver"));
  net.server_send(fixture::answer("99"));
  ASSERT_TRUE(session->wait_records(1));
  EXPECT_EQ((std::vector<Record>{{KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1}}), session->records());
  EXPECT_NE(nullptr, session->pRpcMsg);
}

TEST_F(SessionTest, StreamCloseIsReportedAndEndsTheDispatcher) {
  log_in();
  session->clear();
  net.server_send("</stream:stream>");
  ASSERT_TRUE(session->wait_records(1));
  EXPECT_EQ((Record{KTSTATUS_STREAMCLOSED, KTSTATUS_STREAMCLOSED, -1}), session->records()[0]);
  // The dispatcher has ended. A text queued now belongs to this log-in; once
  // it is over, its wake-up is stale and must not take the next log-in's
  // texts.
  inject("99");
  session->Logout();
  EXPECT_EQ(0, session->Logout());  // a second one is harmless
  session->clear();
  log_in();
  EXPECT_EQ(kLogInRecords, session->records());
}

}  // namespace
