// End-to-end scenarios on the run's shared rig and simulator: log-in over
// direct TLS, refusals, a whole conference, calls that ring out by the
// hundred, certificates that must be refused, and answers forged by another
// account. Each scenario uses its own simulator account (e2e.conf), so they
// may run in parallel.
#include <algorithm>

#include "JabberDigest.h"
#include "e2e_support.h"
#include "jabber_peer.h"
#include "log_capture.h"
#include "test_certs.h"
#include "tls_acceptor.h"

namespace {

using e2e::find;
using e2e::wait_record;

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e2e::load_rig(rig));
    session = e2e::make_session(rig);
  }
  void TearDown() override { session.reset(); }

  ktrig::RigEnv rig;
  std::unique_ptr<TestSession> session;
};

// 1. Log-in over direct TLS: connection, stream, digest, the account record
// with its fields, the versions.
TEST_F(Scenario, LogInOverDirectTls) {
  ASSERT_TRUE(e2e::log_in(*session, rig.account("e2e1")));
  EXPECT_EQ(kLogInRecords, session->records());
  const KTMESSAGE_STATUS account = session->record(3);
  EXPECT_EQ(7001, account.UserID);
  EXPECT_EQ(77, account.ResellerID);
  EXPECT_EQ(6, account.PinValue6);
  EXPECT_EQ("T2", account.PinText2);
  EXPECT_EQ(1, account.PinFlag3);
  EXPECT_EQ("T4", account.PinText4);
  EXPECT_EQ("e2e1@example.com", account.Email);
  EXPECT_EQ(1, account.EnableINT);
  EXPECT_EQ("5550100000", account.Phone);
  EXPECT_EQ(10, account.max_ports);
  const KTMESSAGE_STATUS versions = session->record(4);
  EXPECT_EQ("2.5.0.1", versions.VersionStrings.text[0]);
  EXPECT_EQ("1.1.0.2", versions.VersionStrings.text[1]);
  EXPECT_EQ("1.3.0.0", versions.VersionStrings.text[2]);
  EXPECT_EQ("3.0.0.0", versions.VersionStrings.text[3]);
  EXPECT_EQ(0, versions.MandatoryUpdate);
  // Asked for again, the versions are reported again.
  const size_t mark = session->count();
  ASSERT_EQ(KTMSGERR_OK, session->GetVersionInfo(1));
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_VERSIONINFO, KTSTATUS_OK, 0}, mark));
}

// 2. A wrong passcode (the digest is refused) and a refused account.
TEST_F(Scenario, WrongPasscodeAndRefusedAccount) {
  const ktrig::Account good = rig.account("e2e2");
  ASSERT_FALSE(good.user.empty());
  ASSERT_EQ(0, session->Login(good.user.c_str(), "999999", e2e::kReseller));
  // The refusal's error element is reported as well (the server may also
  // end the stream after it).
  ASSERT_TRUE(wait_record(*session, {KTSTATUS_SERVER_UNAVAILABLE, KTSTATUS_NOSTATUS, -1}));
  const std::vector<Record> refusal = session->records();
  ASSERT_GE(refusal.size(), 4u);
  EXPECT_EQ((std::vector<Record>{{KTSTATUS_IPCONNECTION, KTSTATUS_OK, -1},
                                 {KTSTATUS_JCONNECTION, KTSTATUS_OK, -1},
                                 {KTSTATUS_JAUTH, KTSTATUS_FAILED, -1},
                                 {KTSTATUS_SERVER_UNAVAILABLE, KTSTATUS_NOSTATUS, -1}}),
            std::vector<Record>(refusal.begin(), refusal.begin() + 4));
  // No account check follows a refused digest.
  EXPECT_EQ(-1, find(*session, {KTSTATUS_BAUTH, KTSTATUS_OK, -1}));
  EXPECT_EQ(0, session->Logout());
  EXPECT_EQ(nullptr, session->pRpcMsg);

  session->clear();
  const ktrig::Account refused = rig.account("refused");
  ASSERT_FALSE(refused.user.empty());
  ASSERT_EQ(0, session->Login(refused.user.c_str(), refused.password.c_str(), e2e::kReseller));
  ASSERT_TRUE(wait_record(*session, {KTSTATUS_BAUTH, KTSTATUS_FAILED, -1}));
  EXPECT_EQ((std::vector<Record>{{KTSTATUS_IPCONNECTION, KTSTATUS_OK, -1},
                                 {KTSTATUS_JCONNECTION, KTSTATUS_OK, -1},
                                 {KTSTATUS_JAUTH, KTSTATUS_OK, -1},
                                 {KTSTATUS_BAUTH, KTSTATUS_FAILED, -1}}),
            session->records());
  // The library logged out by itself.
  EXPECT_EQ(nullptr, session->pRpcMsg);
  EXPECT_EQ(KTMSGERR_NOSESSION, session->GetVersionInfo(1));
}

// A refused log-in: ejabberd's error reply echoes the digest, which with the
// stream id in the same log would let a near-miss passcode be found offline.
// The echo is logged with the digest masked.
TEST_F(Scenario, RefusedDigestEchoedByTheServerIsMaskedInTheLog) {
  const ktrig::Account good = rig.account("e2e2");
  ASSERT_FALSE(good.user.empty());
  LogCapture log;  // before the session, whose threads take its outputs
  auto refused = e2e::make_session(rig);
  ASSERT_EQ(0, refused->Login(good.user.c_str(), "999998", e2e::kReseller));
  ASSERT_TRUE(wait_record(*refused, {KTSTATUS_JAUTH, KTSTATUS_FAILED, -1}));
  ASSERT_TRUE(wait_record(*refused, {KTSTATUS_SERVER_UNAVAILABLE, KTSTATUS_NOSTATUS, -1}));
  refused.reset();
  const std::string text = log.text();
  const size_t id = text.find("stream:stream id='");
  ASSERT_NE(std::string::npos, id) << text;
  const size_t start = id + 18;
  const std::string streamId = text.substr(start, text.find('\'', start) - start);
  const SecretText digest = jabber_digest(streamId, "999998");
  EXPECT_EQ(std::string::npos, text.find(digest.view())) << text;
  EXPECT_NE(std::string::npos, text.find("<digest>****************************************</digest>"))
      << text;
}

// 3. A whole conference: start, the moderator's leg and the automatic dial
// of the first party, an added party, a busy party, mute, unmute, hold,
// unhold, drop, recording on and off, the end.
TEST_F(Scenario, WholeConference) {
  ASSERT_TRUE(e2e::log_in(*session, rig.account("e2e3")));
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("5550100000", nullptr, "5550100001", nullptr, nullptr, "e2e"));
  ASSERT_TRUE(wait_record(*session, {KTSTATUS_DIALING, KTSTATUS_MSGACK, 0}));

  int party = 0, busy = 0;
  size_t mark = session->count();
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("5550100002", nullptr, &party, "second"));
  EXPECT_EQ(2, party);
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_DIALING, KTSTATUS_MSGACK, party}, mark));
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_RINGING, KTSTATUS_OK, party}, mark));
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_CONNECTED, KTSTATUS_OK, party}, mark));

  mark = session->count();
  ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("5550300001", nullptr, &busy, nullptr));
  EXPECT_EQ(3, busy);
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_DIALING, KTSTATUS_MSGACK, busy}, mark));
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_BUSY, KTSTATUS_OK, busy}, mark));
  // The party named at the start answers too (before the conference ends).
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_CONNECTED, KTSTATUS_OK, 1}));

  struct Step {
    const char* name;
    std::function<int()> request;
    Record expected;
  };
  const Step steps[] = {
      {"mute", [&] { return session->MuteParticipant(party); }, {KTSTATUS_LISTENONLY, KTSTATUS_OK, party}},
      {"unmute",
       [&] { return session->ReconnectParticipant(party); },
       {KTSTATUS_CONNECTED, KTSTATUS_OK, party}},
      {"hold", [&] { return session->HoldParticipant(party); }, {KTSTATUS_HOLD, KTSTATUS_OK, party}},
      {"unhold",
       [&] { return session->ReconnectParticipant(party); },
       {KTSTATUS_CONNECTED, KTSTATUS_OK, party}},
      {"drop",
       [&] { return session->RemoveParticipant(party); },
       {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, party}},
      {"record",
       [&] { return session->StartRecord("e2e-board", 1); },
       {KTSTATUS_RECORDRESULT, KTSTATUS_OK, -1}},
      {"stop recording", [&] { return session->StopRecord(); }, {KTSTATUS_RECORDRESULT, KTSTATUS_OK, -1}},
      {"end", [&] { return session->EndSession(); }, {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    mark = session->count();
    ASSERT_EQ(KTMSGERR_OK, step.request());
    ASSERT_TRUE(wait_record(*session, step.expected, mark));
  }
  // The ended conference dropped the busy party on the way.
  EXPECT_GE(find(*session, {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, busy}), 0);

  // The moderator's leg: dialled and connected, and then the party named at
  // the start dialled as leg 1. The service reports leg 0 under the call id
  // the library knows for it (0: no answer names another).
  const int leg0Connected = find(*session, {KTSTATUS_CONNECTED, KTSTATUS_OK, 0});
  ASSERT_GE(leg0Connected, 0);
  EXPECT_EQ(-1, find(*session, {KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1})) << "every status found its leg";
  EXPECT_GE(find(*session, {KTSTATUS_RINGING, KTSTATUS_OK, 0}), 0);
  EXPECT_GT(find(*session, {KTSTATUS_DIALING, KTSTATUS_MSGACK, 1}), leg0Connected);
}

// 8. Calls that end by themselves free their legs: 300 dials of a number
// that rings out, in one conference, never run out of the 254 party legs.
// The library frees a leg only when the service drops it (status 11); the
// call's end (status 8) comes first, and both are reported as the leg's end.
TEST_F(Scenario, CallsThatRingOutNeverExhaustTheLegsOfAConference) {
  ASSERT_TRUE(e2e::log_in(*session, rig.account("e2e9")));
  ASSERT_EQ(KTMSGERR_OK, session->StartSession("5550100000", nullptr, "5550100001", nullptr, nullptr, "e2e"));
  ASSERT_TRUE(wait_record(*session, {KTSTATUS_CONNECTED, KTSTATUS_OK, 0}));
  constexpr int kDials = 300;
  constexpr int kAtOnce = 50;
  for (int dialled = 0; dialled < kDials;) {
    SCOPED_TRACE(dialled);
    const size_t mark = session->count();
    std::vector<int> legs;
    for (int i = 0; i < kAtOnce && dialled < kDials; ++i, ++dialled) {
      int leg = 0;
      ASSERT_EQ(KTMSGERR_OK, session->AddParticipant("5550200001", nullptr, &leg, nullptr)) << dialled;
      legs.push_back(leg);
    }
    // Each leg's call ends, then the leg is dropped. A leg freed early in a
    // batch may be given again to a later dial of the same batch: each of its
    // dials ends twice.
    ASSERT_TRUE(session->wait_until(
        [&](const std::vector<Record>& seen) {
          return std::all_of(legs.begin(), legs.end(), [&](int leg) {
            return std::count(seen.begin(), seen.end(),
                              Record{KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, leg}) ==
                   2 * std::count(legs.begin(), legs.end(), leg);
          });
        },
        kTestPatience, mark));
  }
  const size_t mark = session->count();
  ASSERT_EQ(KTMSGERR_OK, session->EndSession());
  EXPECT_TRUE(wait_record(*session, {KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0}, mark));
}

// 7. An answer forged by another account and sent to the client's address
// is ignored: it neither refuses the account nor reports anything.
TEST_F(Scenario, AnswerForgedByAnotherAccountIsIgnored) {
  const ktrig::Account account = rig.account("e2e7");
  ASSERT_TRUE(e2e::log_in(*session, account));
  const size_t mark = session->count();
  JabberPeer mallory(rig, rig.account("alice"), "forger");
  ASSERT_TRUE(mallory.connect());
  const std::string to = account.user + "@" + rig.domain + "/kqv";
  for (const char* forged : {"60,0,,0,,0,0,,0,,0", "17,5001,0,11", "62,6.6.6.6,6,6,6,1"}) {
    mallory.send_raw("<iq type='result' to='" + to +
                     "' id='1'><query xmlns='jabber:iq:rpc'><methodResponse><params><param><value>"
                     "<string>" +
                     std::string(forged) +
                     "</string></value></param></params></methodResponse></query></iq>");
  }
  // A round trip of the forger's own: the server has routed its stanzas.
  mallory.send_raw("<iq type='get' id='ping1'><ping xmlns='urn:xmpp:ping'/></iq>");
  ASSERT_TRUE(mallory.wait_replies(1));
  // Two real answers later, the forged ones would have arrived long since.
  for (int i = 0; i < 2; ++i) {
    const size_t before = session->count();
    ASSERT_EQ(KTMSGERR_OK, session->GetVersionInfo(1));
    ASSERT_TRUE(wait_record(*session, {KTSTATUS_VERSIONINFO, KTSTATUS_OK, 0}, before));
  }
  const std::vector<Record> all = session->records();
  EXPECT_EQ((std::vector<Record>(2, {KTSTATUS_VERSIONINFO, KTSTATUS_OK, 0})),
            std::vector<Record>(all.begin() + static_cast<long>(mark), all.end()));
  EXPECT_EQ("2.5.0.1", session->record(session->count() - 1).VersionStrings.text[0]);
  EXPECT_NE(nullptr, session->pRpcMsg);
}

// 6. A certificate from another CA, one for another host name, one that
// names the host only in its subject's common name, and the server's own
// without the test CA as a trusted root are refused: nothing is written to
// such a peer. The server's own with the test CA is accepted, and so is one
// that names the host in its subjectAltName whatever its common name.
TEST_F(Scenario, CertificatesThatDoNotProveTheServerAreRefused) {
  TestCerts certs;
  struct Case {
    const char* name;
    std::string pem;
    std::string caFile;  // the extra trusted roots; none when empty
    bool accepted;
  };
  const Case cases[] = {
      {"another CA", rig.raw("RIG_WRONG_CA_PEM"), rig.ca_file, false},
      {"another host name", rig.raw("RIG_WRONG_HOST_PEM"), rig.ca_file, false},
      {"test CA not trusted", rig.dir + "/server.pem", "", false},
      {"host only in the common name", certs.server("localhost", ""), certs.ca_file(), false},
      {"the server's own", rig.dir + "/server.pem", rig.ca_file, true},
      {"host in subjectAltName only", certs.server("other.invalid", "DNS:localhost"), certs.ca_file(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.caFile.empty()) {
      setenv(KELMO_CA_FILE_VARIABLE, c.caFile.c_str(), 1);
    } else {
      unsetenv(KELMO_CA_FILE_VARIABLE);
    }
    TlsAcceptor server(c.pem);
    ASSERT_TRUE(server.ok()) << c.pem;
    TestSession tls;
    tls.SetServerInfo(PROXY_DIRECT, "localhost", server.port(), "", 0, 0, 0);
    ASSERT_EQ(0, tls.Login("7006", "310006", e2e::kReseller));
    ASSERT_TRUE(tls.wait_records(1));
    const Record connection = tls.records()[0];
    tls.Logout();
    if (c.accepted) {
      EXPECT_EQ((Record{KTSTATUS_IPCONNECTION, KTSTATUS_OK, -1}), connection);
      EXPECT_EQ(0u, server.received().find("<?xml version='1.0'?><stream:stream"));
      EXPECT_EQ("localhost", server.server_name());  // sent as SNI
    } else {
      EXPECT_EQ((Record{KTSTATUS_IPCONNECTION, KTSTATUS_FAILED, -1}), connection);
      EXPECT_EQ("", server.received());
    }
  }
  setenv(KELMO_CA_FILE_VARIABLE, rig.ca_file.c_str(), 1);
}

}  // namespace
