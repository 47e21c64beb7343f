// A conference start against a service that is slow to answer, end to end:
// the real client and network library against a rig and simulator of the
// test's own, held still (SIGSTOP) while the moderator presses Start and
// then cancels, waits out the give-up, or presses Start again. Whatever the
// service answers late, its log holds exactly what the person asked for: a
// start cancelled or given up is ended as soon as its answer comes and
// nobody is dialled for it, one start goes at a time, and the dial of a
// start's party carries that start's own session and reference.
//
// The simulator's calls ring for two seconds (not 20 ms), so that a late
// answer's end reaches it well before the moderator's call-back could be
// answered, however loaded the machine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client_e2e_fixture.h"

namespace {

using kt::client::kPartyOff;
using kt::client::kPartyOn;
using kt::console::IDC_CANCEL_DIAL;
using kt::console::IDC_START;

constexpr char kCancelDialHint[] = "Click Cancel Dial to cancel this call";

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string field; std::getline(in, field, ',');) out.push_back(field);
  return out;
}

class StartE2e : public ClientOutageE2e {
 protected:
  std::string SimulatorConfig() override {
    std::ifstream in(KQVSIM_E2E_CONF);
    std::stringstream text;
    text << in.rdbuf();
    std::string config = text.str();
    const std::size_t ring = config.find("\nring = 20\n");
    if (ring == std::string::npos) return "";
    config.replace(ring, 11, "\nring = 2000\n");
    const std::string path = dir_ + "/slow-ring.conf";
    std::ofstream(path) << config;
    return path;
  }

  // The payloads of the simulator's log lines for the account after
  // `marker` ("request from " or " to ") that start with `prefix`.
  std::vector<std::string> Payloads(const std::string& marker, const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& payload : SimulatorPayloads(marker, account_.user)) {
      if (payload.starts_with(prefix)) out.push_back(payload);
    }
    return out;
  }
  std::size_t Requests(const std::string& prefix) const { return Payloads("request from ", prefix).size(); }
  std::size_t LogCount(const std::string& text) const {
    const std::string log = Log();
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  bool CancelDialShown() {
    return ui().IsVisible(Panel(), IDC_CANCEL_DIAL) &&
           ::IsWindowEnabled(::GetDlgItem(Panel(), IDC_CANCEL_DIAL)) && !ui().IsVisible(Panel(), IDC_START);
  }
  std::string Hint() { return ui().Text(main_->m_hWnd, kt::client::IDC_STATUS_PANE); }
  // Waits until the simulator has had `ends` ends and the client has settled
  // as many starts.
  bool WaitSettled(std::size_t ends) {
    return ui().RunUntil([&] { return Requests("12,") >= ends && LogCount("start is settled") >= ends; });
  }
};

TEST_F(StartE2e, AStartCancelledGivenUpOrPressedTwiceAgainstASlowService) {
  account_ = rig_.account("console2");
  ASSERT_FALSE(account_.user.empty());
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(ui().RunUntil([&] {
      return State() == kt::client::kStateLoggedIn && !login_->InProgress() && main.m_bLoginCompleting == 0;
    })) << Log();

    // Cancelled while it waits: Cancel Dial stands for the start at once.
    {
      FrozenSimulator frozen(SimulatorPid());
      ASSERT_TRUE(frozen.Frozen());
      Pick(kAnn);
      ASSERT_TRUE(ui().Click(Panel(), IDC_START));
      EXPECT_TRUE(CancelDialShown());
      EXPECT_EQ(kCancelDialHint, Hint());
      ASSERT_TRUE(ui().Click(Panel(), IDC_CANCEL_DIAL));
      EXPECT_TRUE(ui().IsVisible(Panel(), IDC_START));
      EXPECT_EQ(0, CallId(kAnn));
    }
    ASSERT_TRUE(WaitSettled(1)) << Log();
    EXPECT_EQ(1u, Requests("20,"));
    EXPECT_EQ(0u, Requests("3,")) << "nobody is dialled for a cancelled start";
    EXPECT_EQ(kPartyOff, Status(kAnn));
    EXPECT_EQ(0, CallId(kAnn));
    EXPECT_EQ(kPartyOff, ModeratorStatus());

    // Given up after its wait, with a dial link held for it: the boxes say
    // what was not done, and the late answer leaves them true.
    {
      FrozenSimulator frozen(SimulatorPid());
      ASSERT_TRUE(frozen.Frozen());
      Pick(kAnn);
      ASSERT_TRUE(ui().Click(Panel(), IDC_START));
      ASSERT_EQ(QV_REPLY_ACCEPTED, SendDialLink(main.m_hWnd, "5550100003"));
      ui().RunUntilIdle();
      ui().script().ExpectBox("Network Connection Problem", "", IDOK);
      ui().script().ExpectBox("Call Not Completed",
                              "The conference did not start, so these parties were not called:\n\n"
                              "555-010-0003\n\nPlease try your call again.",
                              IDOK);
      ui().Advance(kt::console::kStartDialMs);
      ASSERT_TRUE(WaitBox("Call Not Completed")) << Log();
    }
    const std::size_t boxes = ui().script().Boxes().size();
    ASSERT_TRUE(WaitSettled(2)) << Log();
    EXPECT_EQ(2u, Requests("20,"));
    EXPECT_EQ(0u, Requests("3,")) << "nobody is dialled for a given-up start";
    EXPECT_EQ(kPartyOff, Status(kAnn));
    EXPECT_EQ(kPartyOff, parties().GetStatus(parties().FindParty("555-010-0003", "")));
    EXPECT_EQ(kPartyOff, ModeratorStatus());
    EXPECT_EQ(boxes, ui().script().Boxes().size());

    // Start pressed again, as the warning advises, while the given-up start
    // is still unanswered: no second start until that one is ended.
    {
      FrozenSimulator frozen(SimulatorPid());
      ASSERT_TRUE(frozen.Frozen());
      Pick(kAnn);
      ASSERT_TRUE(ui().Click(Panel(), IDC_START));
      ui().script().ExpectBox("Network Connection Problem", "", IDOK);
      ui().Advance(kt::console::kStartDialMs);
      ASSERT_TRUE(ui().RunUntil([&] { return ui().script().Boxes().size() == boxes + 1; })) << Log();
      ASSERT_TRUE(ui().Click(Panel(), IDC_START));
      EXPECT_TRUE(CancelDialShown());
      EXPECT_EQ(kCancelDialHint, Hint());
    }
    ASSERT_TRUE(WaitStatus(kAnn, kPartyOn)) << Log();
    EXPECT_EQ(kPartyOn, ModeratorStatus());
    EXPECT_EQ(4u, Requests("20,")) << "the given-up start, then the one asked for again";
    EXPECT_EQ(3u, Requests("12,"));
    const std::vector<std::string> dials = Payloads("request from ", "3,");
    const std::vector<std::string> answers = Payloads(" to ", "20,");
    ASSERT_EQ(1u, dials.size());
    ASSERT_EQ(4u, answers.size());
    // "3,<session>,<phone>,<ext>,<leg>,<ref>,<note>" of "20,<session>,<user>,<ref>,<result>".
    const std::vector<std::string> dial = Fields(dials[0]);
    const std::vector<std::string> answer = Fields(answers.back());
    ASSERT_EQ(7u, dial.size()) << dials[0];
    ASSERT_EQ(5u, answer.size()) << answers.back();
    EXPECT_EQ(answer[1], dial[1]) << dials[0] << " after " << answers.back();
    EXPECT_EQ(answer[3], dial[5]) << dials[0] << " after " << answers.back();
    EXPECT_EQ(kAnn.number, dial[2]);

    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(ui().RunUntil([&] { return Requests("12,") == 4; })) << Log();
  });
}

}  // namespace
