// The session handlers' connection policy on the scripted network: the loss
// window, the connect retries and their pauses, the end of send_retry, the
// heartbeat, and shutting down while something waits. Time is the fake
// clock's: the test moves it once it sees the library waiting on it. The
// clock stands still meanwhile, so a pause that begins ends exactly its
// length from now: the test waits for that very deadline (the heartbeat
// thread always waits too, with a deadline of its own).
#include "session_fixture.h"  // first: the platform's headers go before ACE's

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>

#include "ever_new_names.h"
#include "log_capture.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>

namespace {

bool reconnected(const KTMESSAGE_STATUS& r) {
  return r.CallState == KTSTATUS_IGNORE && r.CallStatus == KTSTATUS_OK;
}

// Drops the connection and lets the dispatcher's reconnection pause pass.
void lose_and_reconnect(TransportScript& net, kt::clock::FakeClock& clock) {
  net.server_close();
  pass_pause(clock, JSH_SSL::kReconnectPause);
}

TEST_F(SessionTest, FiveLossesInAWindowReconnectAndTheSixthGivesUp) {
  log_in();
  for (int loss = 1; loss <= 5; ++loss) {
    SCOPED_TRACE(loss);
    session->clear();
    lose_and_reconnect(net, clock);
    ASSERT_TRUE(session->wait_for(reconnected));
    EXPECT_EQ((Record{KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, -1}), session->records()[0]);
  }
  // The sixth loss is a stream that is not well formed on a connection the
  // server keeps open: given up, the client closes it at once.
  session->clear();
  net.server_send("<<not xml");
  ASSERT_TRUE(session->wait_records(1));
  EXPECT_EQ((Record{KTSTATUS_IPCONNECTIONPROBLEM, KTSTATUS_NOSTATUS, -1}), session->records()[0]);
  EXPECT_EQ(5, factory.last->lossCount);
  EXPECT_TRUE(net.wait_client_closed());

  // Given up after the loss limit, a request still reconnects (the last
  // connection had succeeded) and goes out once the session is accepted. A
  // loss more than 300 s after the window began opens a new window.
  clock.Advance(301 * 1000);
  const size_t before = net.sent().size();
  std::thread request([&] { EXPECT_EQ(KTMSGERR_OK, session->StopRecord()); });
  pass_pause(clock, JSH_SSL::kReconnectPause);  // the request's own reconnection
  accept_reconnection(before);
  request.join();
  EXPECT_TRUE(sent_payload("13,0,0,0,0,0"));
  ASSERT_TRUE(net.wait_sent(before + 6));  // the reconnection's account check, too
  settle();
  lose_and_reconnect(net, clock);
  ASSERT_TRUE(session->wait_for(reconnected));
  EXPECT_EQ((Record{KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, -1}), session->records()[0]);
  EXPECT_EQ(0, factory.last->lossCount);
}

// A stream that is not well formed, and one that passes a bound of the
// parser (its memory too), end the connection as a loss; the reconnection
// starts afresh.
TEST_F(SessionTest, MalformedOrUnboundedStreamCountsAsALoss) {
  const std::string header = fixture::stream_header("s2");
  std::string nested;
  for (int i = 0; i < XmlExpat::kMaxDepth; ++i) nested += "<a>";
  size_t name = 0;
  const std::string newNames = new_names::flood(new_names::kKinds[0], name, XmlExpat::kMaxParserMemory / 2);
  const struct {
    const char* name;
    std::string bytes;  // on the connection of the log-in, or a new one after a loss
  } cases[] = {
      {"not well formed", "<iq type='result'><<not xml"},
      {"nested too deep", header + nested},
      {"an attribute that does not end", header + "<iq id='" + std::string(XmlExpat::kMaxToken + 1, 'x')},
      {"ever-new element names", header + newNames},
  };
  log_in();
  int losses = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session->clear();
    net.server_send(c.bytes);
    pass_pause(clock, JSH_SSL::kReconnectPause);
    const Record lost{KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, -1};
    ASSERT_TRUE(session->wait_state(lost.state, lost.status));
    const std::vector<Record> seen = session->records();
    const size_t at = static_cast<size_t>(std::find(seen.begin(), seen.end(), lost) - seen.begin());
    // The new connection comes after the loss (a stream header of the case
    // may have been reported before it).
    ASSERT_TRUE(session->wait_for(reconnected, kTestPatience, at + 1));
    EXPECT_EQ(++losses, factory.last->lossCount);
  }
}

TEST_F(SessionTest, ReconnectionRetriesAfter10And20And30SecondsThenGivesUp) {
  log_in();
  session->clear();
  net.script_connects({false, false, false, false});
  lose_and_reconnect(net, clock);
  ASSERT_TRUE(net.wait_attempts(2));  // the log-in's, and the first retry
  for (std::uint64_t pause : JSH_SSL::kRetryPauses) {
    const size_t attempts = net.attempts().size();
    pass_pause(clock, pause);
    ASSERT_TRUE(net.wait_attempts(attempts + 1));
  }
  ASSERT_TRUE(session->wait_state(KTSTATUS_IPCONNECTIONPROBLEM, KTSTATUS_NOSTATUS));
  const std::vector<std::uint64_t> at = net.attempts();
  ASSERT_EQ(5u, at.size());
  EXPECT_EQ(10000u, at[2] - at[1]);
  EXPECT_EQ(20000u, at[3] - at[2]);
  EXPECT_EQ(30000u, at[4] - at[3]);
  const std::vector<Record> failed(4, {KTSTATUS_IGNORE, KTSTATUS_FAILED, -1});
  std::vector<Record> expected = {{KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, -1}};
  expected.insert(expected.end(), failed.begin(), failed.end());
  expected.push_back({KTSTATUS_IPCONNECTIONPROBLEM, KTSTATUS_NOSTATUS, -1});
  EXPECT_EQ(expected, session->records());
  // Given up: no heartbeat any more, and a request is refused at once.
  EXPECT_FALSE(factory.last->heartbeat_pending());
  const size_t sent = net.sent().size();
  EXPECT_EQ(KTMSGERR_CONNECTIONERR, session->StopRecord());
  EXPECT_EQ(sent, net.sent().size());
}

TEST_F(SessionTest, ServerDownAtLogInIsOneFailedAttempt) {
  net.script_connects({false});
  ASSERT_EQ(0, session->Login("4711", "1234", 7));
  ASSERT_TRUE(session->wait_records(1));
  EXPECT_EQ((Record{KTSTATUS_IPCONNECTION, KTSTATUS_FAILED, -1}), session->records()[0]);
  // Nothing but the heartbeat waits (no retry pause); the log-out joins the
  // connect thread, so no attempt can follow.
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_EQ(1u, clock.Waiters());
  session->Logout();
  EXPECT_EQ(1u, net.attempts().size());
  EXPECT_EQ(1u, session->count());
  // The failed handler was destroyed with its heartbeat.
  EXPECT_EQ(0u, clock.Waiters());
}

TEST_F(SessionTest, FailedResolutionDuringRetriesGivesUpAtOnce) {
  log_in();
  session->clear();
  net.script_connects({false});
  net.script_resolves({true, false});  // the reconnection's, then the retry's
  lose_and_reconnect(net, clock);
  ASSERT_TRUE(session->wait_state(KTSTATUS_IPCONNECTIONPROBLEM, KTSTATUS_NOSTATUS));
  EXPECT_EQ((std::vector<Record>{{KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS, -1},
                                 {KTSTATUS_IGNORE, KTSTATUS_FAILED, -1},
                                 {KTSTATUS_IPCONNECTIONPROBLEM, KTSTATUS_NOSTATUS, -1}}),
            session->records());
  // The heartbeat timer is left running in this case.
  EXPECT_TRUE(factory.last->heartbeat_pending());
}

TEST_F(SessionTest, RequestDuringAnOutageWaitsForTheAcceptedSession) {
  log_in();
  net.script_connects({false});
  lose_and_reconnect(net, clock);
  ASSERT_TRUE(net.wait_attempts(2));
  const size_t before = net.sent().size();
  // The retry after 10 s connects; once the digest is accepted the request
  // goes out, after the log-in's own account check.
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kRetryPauses[0]));
  std::thread request([&] { EXPECT_EQ(KTMSGERR_OK, session->StartRecord("board", 1)); });
  clock.Advance(JSH_SSL::kRetryPauses[0]);
  accept_reconnection(before);
  request.join();
  EXPECT_TRUE(sent_payload("13,0,1,board,1,0"));
}

TEST_F(SessionTest, LogOutEndsARequestWaitingForTheSession) {
  log_in();
  net.script_connects({false});
  lose_and_reconnect(net, clock);
  ASSERT_TRUE(net.wait_attempts(2));
  const size_t before = net.sent().size();
  int result = KTMSGERR_OK;
  std::thread request([&] { result = session->StopRecord(); });
  ASSERT_TRUE(clock.WaitForWaiters(3));  // heartbeat, retry pause, request
  session->Logout();                     // wakes both without moving the clock
  request.join();
  EXPECT_EQ(KTMSGERR_NOSESSION, result);
  EXPECT_EQ(before, net.sent().size());
  EXPECT_EQ(0u, clock.Waiters());
}

// A request made while the reconnected server withholds its stream header
// waits for the session at most 20 s on the caller's thread (in the client,
// the window's), then returns KTMSGERR_TIMEOUT without sending. Before, it
// waited until the session was accepted: here, for ever.
TEST_F(SessionTest, ARequestWaitsForTheSessionAtMostItsBound) {
  log_in();
  const size_t before = net.sent().size();
  lose_and_reconnect(net, clock);
  ASSERT_TRUE(net.wait_sent(before + 1));  // the stream header, never answered
  const std::uint64_t start = clock.Ticks();
  auto request = std::async(std::launch::async, [&] { return session->StopRecord(); });
  const LogOutAtEnd end(*session);
  for (std::uint64_t waited = 0; waited < JSH_SSL::kRequestWaitMs; waited += JSH_SSL::kSendRetryPause) {
    pass_pause(clock, JSH_SSL::kSendRetryPause);
  }
  ASSERT_EQ(std::future_status::ready, request.wait_for(kTestPatience));
  EXPECT_EQ(KTMSGERR_TIMEOUT, request.get());
  EXPECT_EQ(start + JSH_SSL::kRequestWaitMs, clock.Ticks());
  EXPECT_EQ(before + 1, net.sent().size());
}

// A request waiting while the reconnection gives up returns
// KTMSGERR_CONNECTIONERR at once, without waiting out its time.
TEST_F(SessionTest, ARequestWaitingWhenTheReconnectionGivesUpReturnsAtOnce) {
  log_in();
  net.script_connects({false, false});
  net.script_resolves({true, true, false});  // the reconnection's, the pause's, the retry's
  lose_and_reconnect(net, clock);
  ASSERT_TRUE(net.wait_attempts(2));  // the log-in's, and the reconnection's first
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kRetryPauses[0]));
  const std::uint64_t start = clock.Ticks();
  auto request = std::async(std::launch::async, [&] { return session->StopRecord(); });
  const LogOutAtEnd end(*session);
  ASSERT_TRUE(clock.WaitForWaiters(3));     // heartbeat, retry pause, request
  clock.Advance(JSH_SSL::kRetryPauses[0]);  // the retry fails, and so does the resolution after it
  ASSERT_EQ(std::future_status::ready, request.wait_for(kTestPatience));
  EXPECT_EQ(KTMSGERR_CONNECTIONERR, request.get());
  EXPECT_EQ(start + JSH_SSL::kRetryPauses[0], clock.Ticks());
}

// A connection whose log-in the server leaves unanswered at one step (the
// stream header, the digest log-in, the account check) ends after 30 s as a
// loss, with a line naming the step, and is reconnected; an answer just in
// time ends a step's wait. Before, nothing ended such a connection, and a
// request waiting for the session waited with it.
TEST_F(LoggedSessionTest, ALogInStepLeftUnansweredEndsTheConnectionAsALoss) {
  const struct {
    const char* step;
    size_t answered;  // steps answered before it
  } cases[] = {{"stream header", 0}, {"log-in", 1}, {"account check", 2}};
  // No heartbeat comes meanwhile.
  session->SetServerInfo(PROXY_DIRECT, "localhost", 5223, "", 0, 3600, 0);
  log_in();
  // The server drops the connection; each case's reconnection follows a loss.
  size_t before = net.sent().size();
  lose_and_reconnect(net, clock);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    ASSERT_TRUE(net.wait_sent(before + 1));  // the reconnection's stream header
    const std::string answers[] = {fixture::stream_header("s2"), fixture::auth_result(true)};
    const size_t sentAfter[] = {4, 5};  // the log-in stanzas, the account check
    for (size_t i = 0; i < c.answered; ++i) {
      ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JabCon::kAnswerWaitMs));
      clock.Advance(JabCon::kAnswerWaitMs - 1);
      net.server_send(answers[i]);
      ASSERT_TRUE(net.wait_sent(before + sentAfter[i]));
    }
    session->clear();
    pass_pause(clock, JabCon::kAnswerWaitMs);
    // The loss is reported once the reconnection's pause has passed.
    before = net.sent().size();
    pass_pause(clock, JSH_SSL::kReconnectPause);
    ASSERT_TRUE(session->wait_state(KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS));
    EXPECT_NE(std::string::npos, log_text().find(std::string("No answer to the ") + c.step +
                                                 " within 30 s: Connection timed out"));
  }
}

TEST_F(SessionTest, DestroyingTheSessionEndsEveryThreadAtOnce) {
  log_in();
  net.script_connects({false});
  lose_and_reconnect(net, clock);
  ASSERT_TRUE(net.wait_attempts(2));
  // The connect thread pauses.
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kRetryPauses[0]));
  session.reset();
  EXPECT_EQ(0u, clock.Waiters());
}

// Session objects with log files come and go on different threads; a
// thread's logger never writes to the file stream of a session that is gone
// (which ASan would catch as a use after free).
TEST(SessionLifetime, LogFilesOfEndedSessionsAreNeverWrittenAgain) {
  namespace fs = std::filesystem;
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock use(clock);
  char tmpl[] = "/tmp/ktnetlife.XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  fs::create_directory("log");
  // Made and ended on this thread; the next one has no log folder.
  { TestSession first; }
  fs::remove_all("log");
  { TestSession second; }
  // Made here, ended on another thread, while a third session with a file,
  // made on yet another thread, has the logger write to files again.
  fs::create_directory("log");
  auto made = std::make_unique<TestSession>();
  std::thread([&] { made.reset(); }).join();
  fs::remove_all("log");
  std::unique_ptr<TestSession> withFile;
  fs::create_directory("log");
  std::thread([&] { withFile = std::make_unique<TestSession>(); }).join();
  {
    TestSession here;
    here.SetServerInfo(PROXY_SOCKS, "", 0, "", 0, 0, 0);
    EXPECT_EQ(-1, here.Login("4711", "1234", 7));  // logs why, on this thread
  }
  withFile.reset();
  fs::current_path(old);
  fs::remove_all(dir);
}

TEST(SessionLifetime, DestroyingRightAfterConstructionReturns) {
  kt::clock::FakeClock clock;
  kt::clock::ScopedClock use(clock);
  { TestSession session; }
  { TestSession session; }
  SUCCEED();
}

TEST_F(SessionTest, OneWayHeartbeatIsFiveBytesEveryInterval) {
  log_in();
  for (int beat = 0; beat < 2; ++beat) {
    const size_t before = net.sent().size();
    clock.Advance(90 * 1000);
    ASSERT_TRUE(net.wait_sent(before + 1));
    EXPECT_EQ("[NEL]", net.sent().back());
    ASSERT_TRUE(clock.WaitForWaiters(1));  // the timer waits for the next one
  }
}

TEST_F(SessionTest, RequestsWithinTheIntervalPostponeTheHeartbeat) {
  log_in();
  const size_t before = net.sent().size();
  for (int i = 0; i < 3; ++i) {
    clock.Advance(60 * 1000);
    ASSERT_EQ(KTMSGERR_OK, session->StopRecord());
  }
  // Only the three requests went out.
  EXPECT_EQ(before + 3, net.sent().size());
  for (size_t i = before; i < net.sent().size(); ++i) EXPECT_NE("[NEL]", net.sent()[i]);
}

TEST_F(SessionTest, TwoWayHeartbeatCountsItsPings) {
  session->SetServerInfo(PROXY_DIRECT, "localhost", 5223, "", 0, 0, 1);
  log_in();
  for (int ping = 1; ping <= 3; ++ping) {
    const size_t before = net.sent().size();
    clock.Advance(90 * 1000);
    ASSERT_TRUE(net.wait_sent(before + 1));
    EXPECT_EQ("63," + std::to_string(ping), last_payload());
    // A ping is a request: it restarts the interval once it went out.
    ASSERT_TRUE(clock.WaitForWaiters(1));
  }
}

TEST_F(SessionTest, HeartbeatSettingReplacesTheDefault) {
  session->SetServerInfo(PROXY_DIRECT, "localhost", 5223, "", 0, 30, 0);
  log_in();
  const size_t before = net.sent().size();
  clock.Advance(30 * 1000);
  ASSERT_TRUE(net.wait_sent(before + 1));
  EXPECT_EQ("[NEL]", net.sent().back());
}

// The handler alone, driven from the test's thread on a reactor that is not
// run: the heartbeat never reaches a connection before its stream header.
class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler = new ScriptedSSL(net);
    handler->reactor(&reactor);
    handler->configure(PROXY_DIRECT, "localhost", 5223, "", 0);
  }
  void TearDown() override { handler->close_session(0); }

  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock{clock};
  TransportScript net;
  ACE_Reactor reactor{new ACE_Select_Reactor, true};
  ScriptedSSL* handler = nullptr;
};

TEST_F(HandlerTest, HeartbeatWaitsForTheStreamHeaderAndIsOneWrite) {
  ASSERT_EQ(0, handler->ip_connect());
  handler->heartbeat();
  EXPECT_TRUE(net.sent().empty());
  handler->open_stream(nullptr);
  handler->heartbeat();
  ASSERT_EQ(2u, net.sent().size());
  EXPECT_EQ("[NEL]", net.sent()[1]);
  handler->twoWayPing = 1;
  handler->heartbeat();
  handler->heartbeat();
  EXPECT_EQ("63,1", fixture::payload(net.sent()[2]));
  EXPECT_EQ("63,2", fixture::payload(net.sent()[3]));
}

// A session's side that notes how many log writes had been made when each
// wake-up came.
class NotingPort : public SessionPort {
 public:
  NotingPort(ACE_Reactor& reactor, const CountingBuffer& log) : reactor_(reactor), log_(log) {}
  int post_wakeup(unsigned long, std::size_t, const std::atomic<bool>&) override {
    writesAtWakeup.push_back(log_.writes);
    return 0;
  }
  void wake_producers() override {}
  ACE_Reactor* reactor() const override { return &reactor_; }
  std::vector<int> writesAtWakeup;

 private:
  ACE_Reactor& reactor_;
  const CountingBuffer& log_;
};

// The lines of one read go out in one write (per output), and only then is
// the dispatcher woken for the texts the read gave, so that its lines follow
// them.
TEST_F(HandlerTest, AReadsLinesAreOneWriteBeforeItsTextsWakeTheDispatcher) {
  LogCapture log(LM_TRACE | LM_DEBUG | LM_ERROR);
  CountingBuffer buffer;
  std::ostream counted(&buffer);
  ACE_LOG_MSG->msg_ostream(&counted, false);
  NotingPort port(reactor, buffer);
  handler->set_owner(&port);
  ASSERT_EQ(0, handler->ip_connect());
  ASSERT_EQ(1u, port.writesAtWakeup.size());  // "50,12,25", queued outside a read
  const int before = buffer.writes;
  const std::string read =
      fixture::stream_header() + fixture::answer("17,5,9,3") + fixture::answer("62,1.2.3,2.0,3.0,4.0,0");
  net.server_send(read);
  ASSERT_EQ(0, handler->JabCon::handle_input());
  EXPECT_EQ(before + 1, buffer.writes);
  EXPECT_EQ((std::vector<int>{port.writesAtWakeup[0], before + 1, before + 1, before + 1}),
            port.writesAtWakeup);
  std::string text;
  std::vector<std::string> texts;
  while (handler->take_text(text)) texts.push_back(text);
  EXPECT_EQ((std::vector<std::string>{"50,12,25", "52,17,25", "17,5,9,3," + fixture::kResponder,
                                      "62,1.2.3,2.0,3.0,4.0,0," + fixture::kResponder}),
            texts);
  const std::string lines = buffer.str();
  EXPECT_LT(lines.find("queue_data call from jabcon[17,5,9,3"), lines.find("RECV RAW"));
  // Texts queued outside a read wake the dispatcher at once, as before.
  handler->queue_data("51,13,27");
  EXPECT_EQ(5u, port.writesAtWakeup.size());
  handler->set_owner(nullptr);
}

TEST_F(HandlerTest, NothingToReadYetIsNoLoss) {
  ASSERT_EQ(0, handler->ip_connect());
  std::string text;
  ASSERT_TRUE(handler->take_text(text));          // "50,12,25"
  EXPECT_EQ(0, handler->JabCon::handle_input());  // it would block: wait, do not count
  EXPECT_FALSE(handler->take_text(text));
  EXPECT_EQ(JabCon::Link::Connected, handler->link());
  EXPECT_EQ(0, handler->lossCount);
}

TEST_F(HandlerTest, SendRetryEndsWhenTheReconnectionIsRefused) {
  net.script_connects({false});
  EXPECT_EQ(-1, handler->ip_connect());
  EXPECT_EQ(JabCon::Link::Failed, handler->link());
  EXPECT_EQ(-1, handler->send_retry("x", 1, 0));
  EXPECT_EQ(1, handler->reconnect());
}

TEST_F(HandlerTest, AuthenticateNeedsUserAndPasscode) {
  ASSERT_EQ(0, handler->ip_connect());
  EXPECT_EQ(-1, handler->authenticate());
  handler->username = "4711";
  EXPECT_EQ(-1, handler->authenticate());
  EXPECT_TRUE(net.sent().empty());
  handler->password = "1234";
  EXPECT_EQ(0, handler->authenticate());
  EXPECT_EQ(3u, net.sent().size());
}

// The plain handler (behind the SOCKS relay) connects once to the relay's
// port, never retries, and keeps its heartbeat's rhythm whatever is sent.
class PlainHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler = new ScriptedPlain(net);
    handler->reactor(&reactor);
    handler->configure(PROXY_SOCKS, "conf.example.com", 5222, "proxy.example.com", 1080);
  }
  void TearDown() override { handler->close_session(0); }

  kt::clock::FakeClock clock;
  kt::clock::ScopedClock useClock{clock};
  TransportScript net;
  ACE_Reactor reactor{new ACE_Select_Reactor, true};
  ScriptedPlain* handler = nullptr;
};

TEST_F(PlainHandlerTest, ConnectsOnceToTheRelayAndNeverRetries) {
  EXPECT_EQ("127.0.0.1", handler->connectHost);
  EXPECT_EQ(15222, handler->connectPort);
  net.script_connects({false});
  EXPECT_EQ(-1, handler->ip_connect());
  EXPECT_EQ(1u, net.attempts().size());
  std::string text;
  ASSERT_TRUE(handler->take_text(text));
  EXPECT_EQ("50,12,26", text);
  EXPECT_FALSE(handler->take_text(text));
  EXPECT_EQ(-1, handler->send_retry("x", 1, 0));
}

TEST_F(PlainHandlerTest, RequestsDoNotMoveTheHeartbeat) {
  ASSERT_EQ(0, handler->ip_connect());
  handler->open_stream(nullptr);
  handler->start_heartbeat();
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(60 * 1000);
  RpcMsg request;
  request.command = CMD_GET_VERSION_INFO;
  request.toUser = request.toResource = "kqvserver";
  ASSERT_EQ(0, handler->jabber_rpc(&request));
  ASSERT_EQ(2u, net.sent().size());
  clock.Advance(30 * 1000);  // 90 s after the start, as if nothing had been sent
  ASSERT_TRUE(net.wait_sent(3));
  EXPECT_EQ("[NEL]", net.sent()[2]);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  // Cancelled: the pending heartbeat still comes, and none after it.
  handler->cancel_timer();
  clock.Advance(90 * 1000);
  ASSERT_TRUE(net.wait_sent(4));
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_FALSE(handler->heartbeat_pending());
}

}  // namespace
