// The service's answers and the statuses of a conference over time. Time is
// a value handed to the service, so the tests move it instead of waiting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Config.h"
#include "Service.h"

namespace kqvsim {
namespace {

using Texts = std::vector<std::string>;
using std::chrono::milliseconds;

// Both senders sit on localhost, the domain handed to the Service, and their users are those of
// the 'mod' and 'other' accounts.
constexpr char kMod[] = "7001@localhost/kqv";
constexpr char kOther[] = "7002@localhost/kqv";

// Delays are in milliseconds. 5550100001, which the dial tests use, is not listed and there is no
// default line, so it answers.
const char kConfig[] =
    "[delays]\nring = 10\nanswer = 20\nringout = 30\nbusy = 5\nfail = 7\ndrop = 3\n"
    "[versions]\nv1 = a\nv2 = b\nv3 = c\nv4 = d\nmandatory = 1\n"
    "[numbers]\n5550100000 = answer\n5550200001 = ringout\n5550300001 = busy\n5550400001 = fail\n"
    "5550500001 = refuse\n5550600001 = linebusy\n"
    "[account mod]\nuser = 7001\npasscode = 1234\nuserid = 7001\nreseller = 77\nmaxports = 10\n"
    "email = a@b.c\nintl = 1\nphone = 5550001111\npin_text2 = T2\npin_flag3 = 1\npin_text4 = T4\npin_value6 "
    "= 6\n"
    "[account other]\nuser = 7002\npasscode = 4321\nuserid = 7002\nv1 = 9.10\nv4 = e\nmandatory = 0\n"
    "[account refused]\nuser = 7099\npasscode = 9999\nuserid = 0\n";

// The answer to a failed account check: user id 0, with every other field empty or 0.
const char kRefusal[] = "60,0,,0,,0,0,,0,,0";

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() {
    std::string error;
    // service_ already exists when this body fills config_, so the tests need Service to read the
    // configuration as requests arrive, not copy it when constructed.
    EXPECT_TRUE(parse_config(kConfig, "test", config_, error)) << error;
  }

  // Sends one request; returns the texts sent back, all of which must go to `from`.
  Texts req(const std::string& payload, const std::string& from = kMod) {
    Texts texts;
    // The EXPECT inside the loop fails on any answer addressed to someone other than the sender.
    for (const Outgoing& o : service_.handle(from, payload, now_)) {
      EXPECT_EQ(from, o.to) << o.text;
      texts.push_back(o.text);
    }
    return texts;
  }

  // Moves time on; returns the statuses that became due.
  Texts after(int ms) {
    now_ += milliseconds(ms);
    Texts texts;
    // due returns only what has become due by the new time, so a test sees each status once, in
    // the step where its delay runs out.
    for (const Outgoing& o : service_.due(now_)) texts.push_back(o.text);
    return texts;
  }

  // Logs in and starts a conference whose leg 0 is connected. Leg 0 has call
  // id 0: no dial answer names it, so the client can find it only so.
  void connected_conference() {
    ASSERT_EQ(Texts{"60,7001,T2,1,T4,77,6,a@b.c,1,5550001111,10"}, req("60,1234,0"));
    // Session numbers start at 5001 and references at 301; the dial answer is immediate, and its
    // statuses come later.
    ASSERT_EQ(Texts{"20,5001,7001,301,16"}, req("20,5550100000,z,7001,r,z"));
    // The ring delay of 10 ms brings 29, then the further 20 ms answer delay brings 3.
    ASSERT_EQ(Texts{"17,5001,0,29"}, after(10));
    ASSERT_EQ(Texts{"17,5001,0,3"}, after(20));
  }

  Config config_;
  Service service_{config_, "localhost"};
  // Time starts one hour past SimTime's zero and moves only through after().
  SimTime now_ = SimTime{} + std::chrono::hours(1);
};

TEST_F(ServiceTest, AccountCheckAndVersions) {
  EXPECT_EQ(Texts{"60,7001,T2,1,T4,77,6,a@b.c,1,5550001111,10"}, req("60,1234,0"));
  EXPECT_EQ(Texts{"62,a,b,c,d,1"}, req("62"));
  // The 61 request is handled but produces no answer at all.
  EXPECT_EQ(Texts{}, req("61,0,7001,5550100000,77,6")) << "no answer is expected";
}

TEST_F(ServiceTest, AnAccountsVersionsOverrideTheSection) {
  ASSERT_EQ(1u, req("60,4321,0", kOther).size());
  // The account overrides v1, v4 and mandatory, while v2 and v3 still come from [versions].
  EXPECT_EQ(Texts{"62,9.10,b,c,e,0"}, req("62", kOther)) << "v1, v4 and mandatory are the account's";
  req("60,1234,0");
  EXPECT_EQ(Texts{"62,a,b,c,d,1"}, req("62")) << "an account without overrides";
}

TEST_F(ServiceTest, RefusedAccountChecksAnswerUserIdZeroAndAllowNothing) {
  struct Case {
    const char* from;
    const char* payload;
  };
  // The three ways to fail: a wrong passcode, an account whose userid is 0, and a user with no
  // account.
  for (const Case& c : {Case{kMod, "60,1235,0"}, Case{"7099@localhost/kqv", "60,9999,0"},
                        Case{"nobody@localhost/kqv", "60,1234,0"}}) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(Texts{kRefusal}, req(c.payload, c.from));
    EXPECT_EQ(Texts{}, req("62", c.from));
    EXPECT_EQ(Texts{}, req("20,5550100000,z,7001,r,z", c.from));
  }
  // A failed check also withdraws an earlier passed one.
  ASSERT_EQ(1u, req("60,1234,0").size());
  // This is a check with passcode 0, so it fails and cancels the check that passed just before.
  EXPECT_EQ(Texts{kRefusal}, req("60,0,0"));
  EXPECT_EQ(Texts{}, req("62"));
}

TEST_F(ServiceTest, PartiesRingThenAnswerOrNot) {
  connected_conference();
  // Call ids start at 9001 and count up only for calls that are placed; both calls refused at once
  // get call id 0.
  EXPECT_EQ(Texts{"3,5001,1,9001,301,16"}, req("3,5001,5550100001,z,1,301,z"));    // default: answer
  EXPECT_EQ(Texts{"3,5001,2,9002,301,16"}, req("3,5001,5550300001,z,2,301,z"));    // busy
  EXPECT_EQ(Texts{"3,5001,3,9003,301,16"}, req("3,5001,5550200001,z,3,301,z"));    // ring out
  EXPECT_EQ(Texts{"3,5001,4,9004,301,16"}, req("3,5001,5550400001,,4,301,note"));  // fail
  EXPECT_EQ(Texts{"3,5001,5,0,301,-1"}, req("3,5001,5550500001,z,5,301,z"));       // refused at once
  EXPECT_EQ(Texts{"3,5001,6,0,301,17"}, req("3,5001,5550600001,z,6,301,z"));       // busy at once
  // After the 5 ms busy delay, only the busy call reports.
  EXPECT_EQ(Texts{"17,5001,9002,7"}, after(5));
  // A failed call ends with its error; its leg is dropped `drop` ms later.
  EXPECT_EQ(Texts{"17,5001,9004,30"}, after(2));
  // At 10 ms: 9001 and 9003 ring, and 9004 is dropped, at its 7 ms fail plus 3 ms drop.
  EXPECT_EQ((Texts{"17,5001,9001,29", "17,5001,9003,29", "17,5001,9004,11"}), after(3));
  // 9001 answers at 30 ms, its 10 ms ring plus the 20 ms answer delay.
  EXPECT_EQ(Texts{"17,5001,9001,3"}, after(20));
  // So does a call nobody answers; the busy line keeps its leg.
  EXPECT_EQ(Texts{"17,5001,9003,8"}, after(10));
  EXPECT_EQ(Texts{"17,5001,9003,11"}, after(3));
  EXPECT_EQ(Texts{}, after(1000));
  EXPECT_EQ(Texts{"6,5001,2,9002,301"}, req("6,5001,9002,2,301"));
  EXPECT_EQ(Texts{}, req("4,5001,9003,3,301")) << "the ended call is gone";
}

TEST_F(ServiceTest, AModeratorWhoDoesNotAnswerEndsTheConference) {
  req("60,1234,0");
  // The moderator's own number rings out: 29 at 10 ms, 8 at 40 ms, and 11 at 43 ms, which ends the
  // whole conference.
  EXPECT_EQ(Texts{"20,5001,7001,301,16"}, req("20,5550200001,z,7001,r,z"));
  EXPECT_EQ(Texts{"17,5001,0,29"}, after(10));
  EXPECT_EQ(Texts{"17,5001,0,8"}, after(30));
  EXPECT_EQ(Texts{"17,5001,0,11"}, after(3));
  EXPECT_EQ(Texts{}, req("3,5001,5550100001,z,2,301,z")) << "no conference any more";
  EXPECT_EQ(Texts{}, after(1000));
}

TEST_F(ServiceTest, LegRequestsAnswerWithLegBeforeCall) {
  connected_conference();
  // Leg 2 gets call 9001, and the 30 ms that follow cover its ring and its answer.
  req("3,5001,5550100001,z,2,301,z");
  after(30);
  // The request names the call before the leg, and the answer swaps them.
  EXPECT_EQ(Texts{"4,5001,2,9001,301"}, req("4,5001,9001,2,301"));
  EXPECT_EQ(Texts{"5,5001,2,9001,301"}, req("5,5001,9001,2,301"));
  EXPECT_EQ(Texts{"7,5001,2,9001,301"}, req("7,5001,9001,2,301"));
  EXPECT_EQ(Texts{}, req("4,5001,9001,3,301")) << "call and leg must belong together";
  EXPECT_EQ(Texts{}, req("4,5001,0,2,301")) << "call 0 is the moderator's leg";
  EXPECT_EQ(Texts{"6,5001,2,9001,301"}, req("6,5001,9001,2,301"));
  EXPECT_EQ(Texts{}, req("6,5001,9001,2,301")) << "already being dropped";
  EXPECT_EQ(Texts{"17,5001,9001,11"}, after(3));
  EXPECT_EQ(Texts{}, req("4,5001,9001,2,301")) << "the call is gone";
}

TEST_F(ServiceTest, DisconnectEndsEveryPartyLegHighestFirst) {
  connected_conference();
  req("3,5001,5550100001,z,1,301,z");
  req("3,5001,5550100001,z,3,301,z");
  req("3,5001,5550300001,z,2,301,z");
  req("6,5001,9003,2,301");  // being dropped: ends with the rest
  // Statuses come from the highest leg down: 3 (9002), 2 (9003, already being dropped), then 1
  // (9001), and 12 closes the list; leg 0 gets no status of its own here.
  EXPECT_EQ((Texts{"17,5001,9002,11", "17,5001,9003,11", "17,5001,9001,11", "12,5001"}), req("12,5001,301"));
  // The dials were placed at this same moment, so their pending ring statuses must have been
  // cancelled too.
  EXPECT_EQ(Texts{}, after(1000)) << "nothing of the ended conference follows";
  EXPECT_EQ(Texts{}, req("12,5001,301"));
}

TEST_F(ServiceTest, DroppingTheModeratorsLegEndsTheConference) {
  connected_conference();
  req("3,5001,5550100001,z,1,301,z");
  req("3,5001,5550100001,z,2,301,z");
  // The client drops leg 0 under the call id it knows for it: 0.
  EXPECT_EQ(Texts{"6,5001,0,0,301"}, req("6,5001,0,0,301"));
  // After the 3 ms drop delay the party legs end from the highest down, and leg 0 ends last.
  EXPECT_EQ((Texts{"17,5001,9002,11", "17,5001,9001,11", "17,5001,0,11"}), after(3));
  EXPECT_EQ(Texts{}, after(1000));
}

TEST_F(ServiceTest, StartIsRefusedOrBusyByTheModeratorsNumber) {
  req("60,1234,0");
  // Starts refused or busy at once answer with session 0 and use up no session number, so the next
  // real start still gets 5001.
  EXPECT_EQ(Texts{"20,0,7001,0,-1"}, req("20,5550500001,z,7001,r,z"));
  EXPECT_EQ(Texts{"20,0,7001,0,17"}, req("20,5550600001,z,7001,r,z"));
  EXPECT_EQ(Texts{}, after(1000));
  // A new start replaces a running conference, whose statuses then stop.
  EXPECT_EQ(Texts{"20,5001,7001,301,16"}, req("20,5550100000,z,7001,r,z"));
  EXPECT_EQ(Texts{"20,5002,7001,302,16"}, req("20,5550300001,z,7001,r,z"));
  // 5001's ring would have been due at 10 ms; only the busy report of 5002 arrives, at its 5 ms
  // busy delay.
  EXPECT_EQ(Texts{"17,5002,0,7"}, after(1000));
}

TEST_F(ServiceTest, RecordingStartsAndStopsOnce) {
  req("60,1234,0");
  // With no conference the answer carries session 0 and ends in 0.
  EXPECT_EQ(Texts{"13,0,1,1,0,0"}, req("13,0,1,name,1,0")) << "no conference";
  connected_conference();
  // The recording name may contain spaces; a first start ends in 16, and a repeated start or stop
  // ends in 0.
  EXPECT_EQ(Texts{"13,5001,1,1,301,16"}, req("13,5001,1,Board meeting,1,301"));
  EXPECT_EQ(Texts{"13,5001,1,0,301,0"}, req("13,5001,1,again,0,301"));
  EXPECT_EQ(Texts{"13,5001,0,0,301,16"}, req("13,5001,0,0,0,301"));
  EXPECT_EQ(Texts{"13,5001,0,0,301,0"}, req("13,5001,0,0,0,301"));
}

TEST_F(ServiceTest, AnotherClientCannotTouchTheConference) {
  connected_conference();
  ASSERT_EQ(1u, req("60,4321,0", kOther).size());
  for (const char* payload :
       {"6,5001,0,0,301", "3,5001,5550100001,z,2,301,z", "12,5001,301", "13,5001,1,x,0,301"}) {
    const Texts texts = req(payload, kOther);
    // Apart from a recording answer ending in 0, the other client gets nothing, and the conference
    // stays as it was.
    EXPECT_TRUE(texts.empty() || texts == Texts{"13,5001,1,0,301,0"}) << payload;
  }
  // The account check belongs to the full address including the resource, so the same user on
  // another resource has passed none.
  EXPECT_EQ(Texts{}, req("62", "7001@localhost/other")) << "another resource has passed no check";
  // The moderator can still end the conference; with only leg 0 in it, no leg status comes before
  // the 12.
  EXPECT_EQ(Texts{"12,5001"}, req("12,5001,301"));
}

TEST_F(ServiceTest, MalformedRequestsGiveNothing) {
  connected_conference();
  const std::string too_long = "3,5001," + std::string(2048, '5') + ",z,2,301,z";
  // Among these: leading space or sign, extra or missing fields, leg numbers 0 and 256, an unknown
  // session, a non-numeric call, and a 2048-digit number.
  for (const std::string& payload :
       {std::string(), std::string("x"), std::string(" 62"), std::string("62,1"), std::string("+62"),
        std::string("99"), std::string("3"), std::string("3,5001"), std::string("3,5001,555,z,0,301,z"),
        std::string("3,5001,555,z,256,301,z"), std::string("3,5001,555,z,2,301,z,extra"),
        std::string("3,9999,555,z,2,301,z"), std::string("4,5001,abc,0,301"), std::string("4,5001,9001,0"),
        std::string("20,5550100000,z,x,r,z"), std::string("13,5001,2,n,0,301"), std::string("60,1234"),
        std::string("12,5001,301,1"), too_long}) {
    EXPECT_EQ(Texts{}, req(payload)) << payload;
  }
  for (const char* from :
       {"7001@other/kqv", "7001@localhost", "7001@localhost/", "@localhost/kqv", "localhost"}) {
    EXPECT_EQ(Texts{}, req("62", from)) << from;
  }
  EXPECT_EQ(Texts{}, after(1000));
  EXPECT_EQ(Texts{"62,a,b,c,d,1"}, req("62")) << "still serving";
}

}  // namespace
}  // namespace kqvsim
