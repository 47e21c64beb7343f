// The session's lock is held only while the session record is read or
// changed: a request made on another thread while the dispatcher waits
// outside it (in a callback that waits for that thread, or in a
// reconnection's pause) is answered at once with its usual result. Logout
// waits at the callback gate while a callback runs, and no callback of the
// ended log-in comes after it.
#include <atomic>
#include <future>

#include "session_fixture.h"  // first: the platform's headers go before ACE's

namespace {

// A bound in real time for "at once": with the clock faked, a request that
// waits for the dispatcher would wait for good.
constexpr auto kAtOnce = std::chrono::seconds(10);

bool is_marker(const KTMESSAGE_STATUS& r) { return r.CallState == KTSTATUS_NOSTATUS && r.LegID == -1; }

// A callback that stops inside itself at the marker record ("99") until the
// test lets it go.
class WaitingCallback {
 public:
  explicit WaitingCallback(TestSession& session) {
    session.onRecord = [this](const KTMESSAGE_STATUS& r) {
      if (!is_marker(r)) return;
      entered_.set_value();
      go_.get_future().wait();
      done_ = true;
    };
  }
  bool wait_entered() { return entered_.get_future().wait_for(kAtOnce) == std::future_status::ready; }
  void let_go() { go_.set_value(); }
  bool done() const { return done_.load(); }

 private:
  std::promise<void> entered_;
  std::promise<void> go_;
  std::atomic<bool> done_{false};
};

TEST_F(SessionTest, RequestsAreAnsweredWhileACallbackWaits) {
  log_in();
  WaitingCallback callback(*session);
  inject("99");
  ASSERT_TRUE(callback.wait_entered());
  const size_t before = net.sent().size();
  auto request = std::async(std::launch::async, [&] { return session->StopRecord(); });
  const bool answered = request.wait_for(kAtOnce) == std::future_status::ready;
  callback.let_go();
  ASSERT_TRUE(answered);
  EXPECT_EQ(KTMSGERR_OK, request.get());
  ASSERT_TRUE(net.wait_sent(before + 1));
  EXPECT_EQ("13,0,0,0,0,0", fixture::payload(net.sent()[before]));
  session.reset();  // before the callback's state goes
}

TEST_F(SessionTest, RequestsAreAnsweredWhileAReconnectionPauses) {
  log_in();
  net.server_close();
  // The dispatcher is in the reconnection's pause, which the clock ends.
  ASSERT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kReconnectPause));
  auto mute = std::async(std::launch::async, [&] { return session->MuteParticipant(3); });
  const bool answered = mute.wait_for(kAtOnce) == std::future_status::ready;
  clock.Advance(JSH_SSL::kReconnectPause);
  ASSERT_TRUE(answered);
  // Leg 3 has no connected call: refused, as always.
  EXPECT_EQ(KTMSGERR_CONNECTIONERR, mute.get());
  EXPECT_EQ(KTMSGERR_OK, session->GetStatus(nullptr, 0));
}

TEST_F(SessionTest, LogoutWaitsForARunningCallbackAndNoneComesAfter) {
  log_in();
  WaitingCallback callback(*session);
  for (int i = 0; i < 3; ++i) inject("99");  // the callback stops at the first
  ASSERT_TRUE(callback.wait_entered());
  auto logout = std::async(std::launch::async, [&] {
    session->Logout();
    return callback.done();
  });
  // The log-in ends at once: requests are refused while the callback runs.
  const auto limit = std::chrono::steady_clock::now() + kAtOnce;
  while (session->StopRecord() != KTMSGERR_NOSESSION && std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  EXPECT_EQ(KTMSGERR_NOSESSION, session->StopRecord());
  EXPECT_NE(std::future_status::ready, logout.wait_for(std::chrono::seconds(0)));
  const size_t records = session->count();
  callback.let_go();
  EXPECT_TRUE(logout.get());  // the callback had returned when Logout did
  // The two texts still queued belonged to the ended log-in: the next
  // log-in's records come alone.
  session->onRecord = nullptr;
  EXPECT_EQ(records + 1, session->count());
  session->clear();
  log_in();
  EXPECT_EQ(kLogInRecords, session->records());
}

}  // namespace
