// The session client against a scripted session: what reaches the library,
// each result-code branch and fallback, the connection state, the activity
// time and the log lines.
#include "client/Message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/LogMessage.h"
#include "client/ServerDefaults.h"
#include "kt_test_root.h"
#include "scripted_session.h"
#include "win32/fake_clock.h"

namespace {

using kt::client::Message;

using kt::client::testing::ScriptedSession;
using Call = kt::client::testing::SessionCall;

// Implements both interfaces the Message is given. Both status setters write one list with "call:"
// or "misc:" prefixes, which keeps their order together, and showZL decides what ShowZL() reports.
class Panel : public kt::client::ConferenceActivity, public kt::client::MainWindowStatus {
 public:
  std::time_t lastActivity = 0;
  int activityCount = 0;
  std::vector<std::string> statusTexts;
  bool showZL = false;

  // Counting every call lets tests tell which requests recorded the activity time, not just its
  // last value.
  void SetLastActivity(std::time_t when) override {
    lastActivity = when;
    ++activityCount;
  }
  void SetCallStatus(const char* text) override { statusTexts.push_back(std::string("call:") + text); }
  void SetMiscInfo(const char* text) override { statusTexts.push_back(std::string("misc:") + text); }
  bool ShowZL() const override { return showZL; }
};

class MessageTest : public KtTestRoot {
 protected:
  // The raw session pointer is kept before ownership moves into the Message, and it is valid while
  // message_ lives. Both roles of the Message are pointed at panel_.
  void SetUp() override {
    KtTestRoot::SetUp();
    auto session = std::make_unique<ScriptedSession>();
    session_ = session.get();
    message_ = std::make_unique<Message>(std::move(session));
    message_->SetActivity(&panel_);
    message_->SetMainWindow(&panel_);
  }
  void TearDown() override {
    // The Message, and with it the session it owns, is destroyed before the base fixture tears
    // down.
    message_.reset();
    KtTestRoot::TearDown();
  }

  // Whether a line of the log ends with this text.
  bool Logged(const std::string& text) const {
    // Reads the whole log on every call and matches line endings, so whatever precedes the text on
    // a line is ignored. A missing log gives false.
    std::ifstream in(kt::client::DataFolder() / "KQV.LOG");
    for (std::string line; std::getline(in, line);) {
      if (line.ends_with(text)) return true;
    }
    return false;
  }

  // The fake clock starts at 1'100'000'000 seconds, and ScopedClock makes it current for the
  // fixture's lifetime; that is the activity time the log-in test expects.
  kt::clock::FakeClock clock_{std::chrono::system_clock::from_time_t(1'100'000'000), 0};
  kt::clock::ScopedClock use_clock_{clock_};
  // Declared before message_, so it outlives the Message that holds pointers to it.
  Panel panel_;
  ScriptedSession* session_ = nullptr;
  std::unique_ptr<Message> message_;
};

// Log-in lower-cases the user id and turns '@' into '?', writing the sent form back into the
// caller's string. It passes the number through and sets the log-in-requested state.
TEST_F(MessageTest, LoginEscapesUserIdAndMovesThroughTheStates) {
  EXPECT_EQ(kt::client::kStateLoggedOut, message_->GetConnectionState());
  std::string user = "Jane.Doe@Example.COM";
  ASSERT_EQ(0, message_->Login(user, "1234", 3040));
  EXPECT_EQ("jane.doe?example.com", user);  // the caller keeps the sent form
  ASSERT_EQ(1u, session_->calls.size());
  EXPECT_EQ("jane.doe?example.com", *session_->calls[0].texts[0]);
  EXPECT_EQ(3040, session_->calls[0].numbers[0]);
  EXPECT_EQ(kt::client::kStateLoginRequested, message_->GetConnectionState());
  EXPECT_EQ((std::vector<std::string>{"call:Logging on...", "misc:Initializing network connection..."}),
            panel_.statusTexts);
  EXPECT_EQ(1'100'000'000, panel_.lastActivity);
  EXPECT_TRUE(Logged("Calling Login()..."));
  EXPECT_TRUE(Logged("Login() = KTMSGERR_OK"));

  // The library refusing is 1, with no success line.
  session_->results = {-1};
  std::string again = "x";
  EXPECT_EQ(1, message_->Login(again, "1234", 3040));
}

TEST_F(MessageTest, LogoutStateFollowsTheLibrary) {
  // Whatever the state before, an accepted log-out leaves the state at 0.
  for (int before : {-4, -5, -2, -1, 1}) {
    message_->SetConnectionState(before);
    EXPECT_EQ(0, message_->Logout());
    EXPECT_EQ(0, message_->GetConnectionState()) << before;
  }
  session_->results = {KTMSGERR_NOSESSION};
  EXPECT_EQ(1, message_->Logout());
  EXPECT_EQ(1, message_->GetConnectionState());  // refused: still logged in
}

// Each request runs once with a connection error and once with success. The library takes its
// results in order, one per call.
TEST_F(MessageTest, ResultsAreFoldedOrPassedOnAsSpecifiedPerRequest) {
  std::string note;
  int leg = -1;
  struct Case {
    const char* name;
    std::function<int()> call;
    bool folded;  // non-zero library codes become 1
  } cases[] = {
      {"SetServerInfo", [&] { return message_->SetServerInfo(0, "h", 443, "", 0, 0, 0); }, true},
      {"EndConference", [&] { return message_->EndConference(); }, true},
      {"RemoveParty", [&] { return message_->RemoveParty(3); }, false},
      {"MuteParty", [&] { return message_->MuteParty(3, true); }, false},
      {"HoldParty", [&] { return message_->HoldParty(3, false); }, false},
      {"StartRecord", [&] { return message_->StartRecord("rec", 1); }, false},
      {"StopRecord", [&] { return message_->StopRecord(); }, false},
      {"SetVersionInfo", [&] { return message_->SetVersionInfo(1, "3.0", "", "", "", ""); }, false},
      {"GetVersionInfo", [&] { return message_->GetVersionInfo(); }, false},
      {"StartConference", [&] { return message_->StartConference("m", "", "p", "", "s", note); }, false},
      {"AddParty", [&] { return message_->AddParty("p", "", &leg, "m", "", "s", note); }, false},
  };
  for (const Case& c : cases) {
    session_->results = {KTMSGERR_CONNECTIONERR};
    EXPECT_EQ(c.folded ? 1 : KTMSGERR_CONNECTIONERR, c.call()) << c.name;
    session_->results = {KTMSGERR_OK};
    EXPECT_EQ(0, c.call()) << c.name;
  }
  // Every request but SetServerInfo recorded the activity time.
  EXPECT_EQ(2 * 10, panel_.activityCount);
}

// Empty extensions reach the library as absent values, while given ones are sent as text. The
// empty note is still sent as an empty string.
TEST_F(MessageTest, StartConferencePassesEmptyExtensionsAsNull) {
  std::string note;
  ASSERT_EQ(0, message_->StartConference("3125550100", "", "3125550101", "", "99", note));
  ASSERT_EQ(0, message_->StartConference("3125550100", "12", "3125550101", "34", "99", note));
  const Call& nulls = session_->calls[0];
  EXPECT_EQ("3125550100", *nulls.texts[0]);
  EXPECT_FALSE(nulls.texts[1].has_value());
  EXPECT_FALSE(nulls.texts[3].has_value());
  EXPECT_EQ("99", *nulls.texts[4]);
  EXPECT_EQ("", *nulls.texts[5]);
  const Call& given = session_->calls[1];
  EXPECT_EQ("12", *given.texts[1]);
  EXPECT_EQ("34", *given.texts[3]);
  EXPECT_TRUE(Logged("StartSession() = KTMSGERR_OK"));
}

// The characters < > & ' " and , are sent as %XX, but % itself is left alone. An escaped note over
// 512 characters is cut to its first 508 plus "...", giving 511. For example, 200 commas escape to
// 600 characters and are cut; 170 commas plus "xx" escape to exactly 512 and are sent whole.
TEST_F(MessageTest, NotesAreEscapedAndCut) {
  struct Case {
    std::string note;
    std::string sent;
  } cases[] = {
      {"a<b>&'c\",%", "a%3Cb%3E%26%27c%22%2C%"},
      {std::string(200, ','),
       [] {
         std::string s;
         for (int i = 0; i < 170; ++i) s += "%2C";
         return s.substr(0, 508) + "...";
       }()},
      {std::string(170, ',') + "xx",
       [] {  // escapes to exactly 512: sent whole
         std::string s;
         for (int i = 0; i < 170; ++i) s += "%2C";
         return s + "xx";
       }()},
  };
  for (const Case& c : cases) {
    std::string note = c.note;
    ASSERT_EQ(0, message_->StartConference("m", "", "p", "", "s", note));
    EXPECT_EQ(c.sent, *session_->calls.back().texts[5]);
    // The caller's note is replaced by the form that was sent.
    EXPECT_EQ(c.sent, note);
    note = c.note;
    int leg = 0;
    ASSERT_EQ(0, message_->AddParty("p", "", &leg, "m", "", "s", note));
    EXPECT_EQ(c.sent, *session_->calls.back().texts[2]);
  }
  // calls[2] is the StartConference of the 200-comma case: 508 + 3 = 511 characters.
  EXPECT_EQ(511u, session_->calls[2].texts[5]->size());
}

// An in-progress answer to StartSession retries with AddParticipant, using the party's number and
// extension. The leg the library assigns is written through the optional leg pointer.
TEST_F(MessageTest, StartConferenceFallsBackToAddingTheParty) {
  std::string note = "n";
  int leg = -1;
  session_->results = {KTMSGERR_INPROGRESS, KTMSGERR_OK};
  session_->assignedLeg = 5;
  EXPECT_EQ(0, message_->StartConference("m", "", "3125550101", "9", "s", note, &leg));
  EXPECT_EQ(5, leg);
  ASSERT_EQ(2u, session_->calls.size());
  EXPECT_EQ("AddParticipant", session_->calls[1].op);
  EXPECT_EQ("3125550101", *session_->calls[1].texts[0]);
  EXPECT_EQ("9", *session_->calls[1].texts[1]);
  EXPECT_TRUE(Logged("StartSession() failed: INPROGRESS / Calling AddParticipant() instead"));
  EXPECT_TRUE(Logged("AddParticipant(3125550101,9,&callId) called... (Message::StartConference())"));

  // The fallback's own failure is final.
  session_->calls.clear();
  session_->results = {KTMSGERR_INPROGRESS, KTMSGERR_INVALIDID};
  EXPECT_EQ(KTMSGERR_INVALIDID, message_->StartConference("m", "", "p", "", "s", note));
  EXPECT_EQ(2u, session_->calls.size());
}

// An invalid-number answer to AddParticipant retries with StartSession, using the moderator's
// number, the party's number and the third text. The new leg is 1.
TEST_F(MessageTest, AddPartyFallsBackToStartingAConference) {
  std::string note;
  int leg = -1;
  session_->results = {KTMSGERR_INVALIDPHONENUM, KTMSGERR_OK};
  EXPECT_EQ(0, message_->AddParty("3125550101", "", &leg, "3125550100", "", "77", note));
  EXPECT_EQ(1, leg);
  ASSERT_EQ(2u, session_->calls.size());
  EXPECT_EQ("StartSession", session_->calls[1].op);
  EXPECT_EQ("3125550100", *session_->calls[1].texts[0]);
  EXPECT_EQ("3125550101", *session_->calls[1].texts[2]);
  EXPECT_EQ("77", *session_->calls[1].texts[4]);
  EXPECT_TRUE(Logged("AddParticipant() failed: INVALIDPHONENUM / Calling StartConference() instead"));
  EXPECT_TRUE(Logged("StartSession(3125550100,,3125550101,,77) called... (Message::AddParty())"));

  session_->calls.clear();
  session_->results = {KTMSGERR_INVALIDPHONENUM, KTMSGERR_NOSESSION};
  EXPECT_EQ(KTMSGERR_NOSESSION, message_->AddParty("p", "", &leg, "m", "", "s", note));
  EXPECT_EQ(2u, session_->calls.size());
  // Other codes are not retried.
  session_->calls.clear();
  session_->results = {KTMSGERR_INVALIDID};
  EXPECT_EQ(KTMSGERR_INVALIDID, message_->AddParty("p", "", &leg, "m", "", "s", note));
  EXPECT_EQ(1u, session_->calls.size());
}

// Mute or hold set to false is sent as ReconnectParticipant on the same leg, and the log names
// which call made it.
TEST_F(MessageTest, MuteAndHoldOffReconnectTheLeg) {
  ASSERT_EQ(0, message_->MuteParty(4, true));
  ASSERT_EQ(0, message_->MuteParty(4, false));
  ASSERT_EQ(0, message_->HoldParty(6, true));
  ASSERT_EQ(0, message_->HoldParty(6, false));
  std::vector<std::string> ops;
  for (const Call& c : session_->calls) ops.push_back(c.op + " " + std::to_string(c.numbers[0]));
  EXPECT_EQ((std::vector<std::string>{"MuteParticipant 4", "ReconnectParticipant 4", "HoldParticipant 6",
                                      "ReconnectParticipant 6"}),
            ops);
  for (const char* line :
       {"MuteParticipant() = KTMSGERR_OK", "ReconnectParticipant(4) called... (MuteParty())",
        "ReconnectParticipant() = KTMSGERR_OK (MuteParty())", "HoldParticipant() = KTMSGERR_OK",
        "ReconnectParticipant(6) called... (HoldParty())",
        "ReconnectParticipant() = KTMSGERR_OK (HoldParty())"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
}

// With ShowZL on, "-ZL" is appended to the version. A 100-character version is sent as its first
// 63 characters, and GetVersionInfo sends 1.
TEST_F(MessageTest, VersionReportMarksThePlugIn) {
  ASSERT_EQ(0, message_->SetVersionInfo(42, "3.0", "b", "c", "d", "e"));
  panel_.showZL = true;
  ASSERT_EQ(0, message_->SetVersionInfo(42, "3.0", "b", "c", "d", "e"));
  // A version that fills the buffer is cut, never overrun.
  ASSERT_EQ(0, message_->SetVersionInfo(42, std::string(100, '9').c_str(), "b", "c", "d", "e"));
  EXPECT_EQ("3.0", *session_->calls[0].texts[0]);
  EXPECT_EQ("3.0-ZL", *session_->calls[1].texts[0]);
  EXPECT_EQ("e", *session_->calls[1].texts[4]);
  EXPECT_EQ(42, session_->calls[1].numbers[0]);
  EXPECT_EQ(std::string(63, '9'), *session_->calls[2].texts[0]);
  ASSERT_EQ(0, message_->GetVersionInfo());
  EXPECT_EQ(1, session_->calls.back().numbers[0]);
}

// The default-server check is an exact, case-sensitive match against the built-in host, so the
// upper-cased name does not count. Server settings never record activity.
TEST_F(MessageTest, DefaultServerIsAnExactMatch) {
  const std::string builtIn = kt::client::BuiltInServerHost();
  ASSERT_EQ(0, message_->SetServerInfo(2, builtIn.c_str(), 443, "proxy", 8080, 90, 1));
  EXPECT_EQ(1, message_->IsDefaultServer());
  EXPECT_TRUE(Logged("SetServerInfo(2, " + builtIn + ", 443, proxy, 8080, 90, 1) = KTMSGERR_OK"));
  std::string upper = builtIn;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  ASSERT_EQ(0, message_->SetServerInfo(0, upper.c_str(), 443, "", 0, 0, 0));
  EXPECT_EQ(0, message_->IsDefaultServer());
  EXPECT_EQ(0, panel_.activityCount);
}

// With the IP problem set, StartConference, AddParty and StopRecord return the connection error,
// and EndConference returns 1. Nothing reaches the library.
TEST_F(MessageTest, ConnectionProblemRefusesRequestsUntilTheNextLogin) {
  message_->SetIpProblem(true);
  std::string note;
  int leg = 0;
  EXPECT_EQ(KTMSGERR_CONNECTIONERR, message_->StartConference("m", "", "p", "", "s", note));
  EXPECT_EQ(KTMSGERR_CONNECTIONERR, message_->AddParty("p", "", &leg, "m", "", "s", note));
  EXPECT_EQ(KTMSGERR_CONNECTIONERR, message_->StopRecord());
  EXPECT_EQ(1, message_->EndConference());
  EXPECT_TRUE(session_->calls.empty());
  EXPECT_TRUE(Logged("StartSession() denied: IP Connection problem detected (StartConference())"));
  EXPECT_TRUE(Logged("StopRecord() denied: IP Connection problem detected (StopRecord())"));
  // Server settings and log-out still go through; a log-in clears the flags.
  EXPECT_EQ(0, message_->SetServerInfo(0, "h", 443, "", 0, 0, 0));
  EXPECT_EQ(0, message_->Logout());
  message_->SetReconnectProblem(true);
  std::string user = "u";
  EXPECT_EQ(0, message_->Login(user, "p", 1));
  EXPECT_EQ(0, message_->StopRecord());
}

}  // namespace
