// The session client with the real network library, against the rig's
// Jabber server and the service simulator: a log-in, a short conference and
// a log-out, with the records reaching the window's queue and the log lines
// written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/SessionClient.h"
#include "client/SessionEvent.h"
#include "kt_test_root.h"
#include "rig_env.h"

namespace {

using kt::client::Message;

struct Seen {
  int state;
  int status;
  int leg;
  int session_id;
  unsigned generation;
};

// A window of the test's thread standing in for the main window: the session
// posts its records to it, and the test takes them from its queue.
class EventWindow {
 public:
  EventWindow()
      : window_(CreateWindowExA(0, "Static", "Events", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr)) {}
  ~EventWindow() {
    Take();
    DestroyWindow(window_);
  }
  HWND handle() const { return window_; }
  // The session whose records come (they are taken from it); null: none.
  void From(Message* message) { message_ = message; }

  // Takes the queued records (and frees them) until one matches; the limit
  // is real time (a broken test, not a timing).
  bool WaitFor(int state, int status, int leg) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      Take();
      for (const Seen& s : seen_) {
        if (s.state == state && s.status == status && s.leg == leg) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < limit);
    return false;
  }
  void Take() {
    MSG msg;
    while (PeekMessage(&msg, window_, WM_SESSION_EVENT, WM_SESSION_EVENT, PM_REMOVE)) {
      std::unique_ptr<kt::client::SessionEvent> event = message_ ? message_->TakeEvent(msg.lParam) : nullptr;
      if (!event) continue;
      const KTMESSAGE_STATUS& r = *event->record;
      seen_.push_back({r.CallState, r.CallStatus, r.LegID, event->session_id, event->generation});
    }
  }
  const std::vector<Seen>& seen() const { return seen_; }
  std::string Describe() const {
    std::string out;
    for (const Seen& s : seen_) {
      out +=
          " {" + std::to_string(s.state) + "," + std::to_string(s.status) + "," + std::to_string(s.leg) + "}";
    }
    return out;
  }

 private:
  HWND window_;
  Message* message_ = nullptr;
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

  EventWindow sink;
  ASSERT_NE(nullptr, sink.handle());
  {
    Message message;
    ASSERT_NE(nullptr, message.GetSessionClient());
    message.SetEventWindow(sink.handle());
    sink.From(&message);
    const unsigned generation = message.SessionGeneration();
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

    // Every record reached the window's queue with the session it belongs
    // to, which the log-out ended; none the client ignores was posted.
    sink.Take();
    EXPECT_NE(generation, message.SessionGeneration());
    bool dialing_has_session = false;
    for (const Seen& s : sink.seen()) {
      EXPECT_EQ(generation, s.generation);
      EXPECT_NE(KTSTATUS_NOSTATUS, s.state);
      EXPECT_NE(KTSTATUS_IGNORE, s.state);
      if (s.state == KTSTATUS_DIALING && s.leg == 0) dialing_has_session = s.session_id != 0;
    }
    EXPECT_TRUE(dialing_has_session) << sink.Describe();
    message.SetEventWindow(nullptr);
    sink.From(nullptr);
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
