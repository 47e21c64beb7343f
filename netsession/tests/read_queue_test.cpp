// The queue between the reader and the dispatcher, on the scripted network:
// a dispatcher held up by a slow callback stops the reader once its queue is
// full, and the server then waits on its full connection. Nothing read is
// dropped, and the heartbeat and the log-out still work meanwhile.
#include "session_fixture.h"  // first: the platform's headers go before ACE's

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The dispatcher's queue holds 16 KiB of event texts (about 350 of the
// answers below); a read of the connection adds the few it completes.
constexpr size_t kPendingMax = 1000;
// Answers of the flood: far more than the queue and the connection hold.
constexpr int kAnswers = 10000;

class SlowDispatcher : public SessionTest {
 protected:
  void TearDown() override {
    release();
    if (server_.joinable()) server_.join();
    SessionTest::TearDown();
  }

  // From now on the callback holds the dispatcher at its first record until
  // release(); the server floods the client with call answers naming legs
  // 0, 1, 2, ... in order. Returns once the reader has filled the
  // dispatcher's queue (it then waits for room), or, were the queue without
  // a bound, once it has read the whole flood.
  void flood_held_dispatcher() {
    session->onRecord = [this](const KTMESSAGE_STATUS&) {
      std::unique_lock<std::mutex> lock(m_);
      released_.wait(lock, [this] { return go_; });
    };
    std::string bytes;
    for (int leg = 0; leg < kAnswers; ++leg) {
      bytes += fixture::answer("3,5," + std::to_string(leg) + ",41,77,16");
    }
    server_ = std::thread([this, bytes] { flooded_ = net.server_send_all(bytes); });
    const auto deadline = std::chrono::steady_clock::now() + kTestPatience;
    while (!session->msg_queue()->is_full() && !flooded_.load() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(m_);
      go_ = true;
    }
    released_.notify_all();
  }

  std::thread server_;
  std::atomic<bool> flooded_{false};

 private:
  std::mutex m_;
  std::condition_variable released_;
  bool go_ = false;
};

TEST_F(SlowDispatcher, TheReaderWaitsAndEveryRecordComesInOrder) {
  log_in();
  const size_t base = session->count();
  flood_held_dispatcher();
  // The heartbeat goes out while the reader waits.
  const size_t sent = net.sent().size();
  clock.Advance(90 * 1000);
  ASSERT_TRUE(net.wait_sent(sent + 1));
  EXPECT_EQ("[NEL]", net.sent().back());
  // The client has not read the flood: the server still waits to write it.
  EXPECT_FALSE(flooded_.load());
  release();
  server_.join();
  EXPECT_TRUE(flooded_.load());
  ASSERT_TRUE(session->wait_records(base + kAnswers));
  const std::vector<Record> records = session->records();
  ASSERT_EQ(base + kAnswers, records.size());
  for (int leg = 0; leg < kAnswers; ++leg) {
    ASSERT_EQ((Record{KTSTATUS_DIALING, KTSTATUS_MSGACK, leg}), records[base + static_cast<size_t>(leg)]);
  }
  EXPECT_LE(factory.last->most_pending(), kPendingMax);
  EXPECT_EQ(JabCon::Link::Connected, factory.last->link());
}

// A log-out while the reader waits on the full queue closes the connection
// at once, and returns once the callback that held the dispatcher has.
TEST_F(SlowDispatcher, ALogOutWhileTheReaderWaitsEndsIt) {
  log_in();
  flood_held_dispatcher();
  std::atomic<bool> loggedOut{false};
  std::thread logout([&] {
    session->Logout();
    loggedOut = true;
  });
  EXPECT_TRUE(net.wait_client_closed());
  EXPECT_FALSE(loggedOut.load());
  release();
  logout.join();
  server_.join();
  EXPECT_FALSE(flooded_.load());
}

}  // namespace
