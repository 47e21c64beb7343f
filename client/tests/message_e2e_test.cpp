// The session client with the real network library, against the rig's
// Jabber server and the service simulator: a log-in, a short conference and
// a log-out, with the records reaching the sink and the log lines written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/SessionClient.h"
#include "kt_test_root.h"
#include "rig_env.h"

namespace {

using kt::client::Message;

struct Seen {
  int state;
  int status;
  int leg;
};

class CollectingSink : public kt::client::SessionRecordSink {
 public:
  void OnSessionRecord(KTMESSAGE_STATUS* record) override {
    std::unique_ptr<KTMESSAGE_STATUS> owned(record);
    std::lock_guard<std::mutex> g(lock_);
    seen_.push_back({owned->CallState, owned->CallStatus, owned->LegID});
    changed_.notify_all();
  }
  // Waits (a real-time limit: a broken test, not a timing) for a record.
  bool WaitFor(int state, int status, int leg) {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::seconds(20), [&] {
      for (const Seen& s : seen_) {
        if (s.state == state && s.status == status && s.leg == leg) return true;
      }
      return false;
    });
  }
  std::string Describe() {
    std::lock_guard<std::mutex> g(lock_);
    std::string out;
    for (const Seen& s : seen_) {
      out +=
          " {" + std::to_string(s.state) + "," + std::to_string(s.status) + "," + std::to_string(s.leg) + "}";
    }
    return out;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

class MessageE2e : public KtTestRoot {};

TEST_F(MessageE2e, LogInConferenceAndLogOut) {
  ktrig::RigEnv rig;
  std::string error;
  ASSERT_TRUE(ktrig::load(rig, &error)) << error;
  setenv(KELMO_CA_FILE_VARIABLE, rig.ca_file.c_str(), 1);
  const ktrig::Account account = rig.account("client1");
  ASSERT_FALSE(account.user.empty()) << "the simulator's account client1 is missing";

  CollectingSink sink;
  {
    Message message;
    ASSERT_NE(nullptr, message.GetSessionClient());
    message.SetRecordSink(&sink);
    ASSERT_EQ(0, message.SetServerInfo(PROXY_DIRECT, rig.domain.c_str(), rig.tls_port, "", 0, 0, 0));
    std::string user = account.user;
    ASSERT_EQ(0, message.Login(user, account.password.c_str(), 77));
    EXPECT_EQ(kt::client::kStateLoginRequested, message.GetConnectionState());
    ASSERT_TRUE(sink.WaitFor(KTSTATUS_VERSIONINFO, KTSTATUS_OK, 0)) << sink.Describe();

    std::string note = "board, <weekly>";
    ASSERT_EQ(0, message.StartConference("5550100000", "", "5550100001", "", "", note));
    EXPECT_EQ("board%2C %3Cweekly%3E", note);
    ASSERT_TRUE(sink.WaitFor(KTSTATUS_CONNECTED, KTSTATUS_OK, 1)) << sink.Describe();
    ASSERT_EQ(0, message.MuteParty(1, true));
    ASSERT_TRUE(sink.WaitFor(KTSTATUS_LISTENONLY, KTSTATUS_OK, 1)) << sink.Describe();
    ASSERT_EQ(0, message.EndConference());
    ASSERT_TRUE(sink.WaitFor(KTSTATUS_LEGDROPPED, KTSTATUS_CALLENDED, 0)) << sink.Describe();

    EXPECT_EQ(0, message.Logout());
    EXPECT_EQ(kt::client::kStateLoggedOut, message.GetConnectionState());
    EXPECT_EQ(KTMSGERR_NOSESSION, message.StopRecord());
  }

  std::ifstream log(kt::client::DataFolder() / "KQV.LOG");
  std::vector<std::string> wanted = {"Calling Login()...",           "Login() = KTMSGERR_OK",
                                     "StartSession() = KTMSGERR_OK", "MuteParticipant() = KTMSGERR_OK",
                                     "EndSession() = KTMSGERR_OK",   "Logout() = KTMSGERR_OK"};
  size_t next = 0;
  for (std::string line; std::getline(log, line) && next < wanted.size();) {
    if (line.ends_with(wanted[next])) ++next;
  }
  EXPECT_EQ(wanted.size(), next) << "missing or out of order: " << wanted[std::min(next, wanted.size() - 1)];
}

}  // namespace
