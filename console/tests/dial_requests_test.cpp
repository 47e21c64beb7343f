// Dial requests of every source (a dial link, the browser band, the Outlook
// add-in's dial of a contact, a dial link whose number a contact holds)
// against every state of the panel: idle, a start waiting for its first
// report, a party dialling, logged out. Each asked-for party is dialled once,
// in its turn, and only one party is dialled at a time. The requests come as
// WM_COPYDATA records to the real main window; the contacts from an Outlook
// host in this process; the network's reports as the session client posts
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "call_control_fixture.h"
#include "client/MainWindowMessages.h"
#include "kelmo/ProtocolTypes.h"
#include "outlook_fixture.h"
#include "qvshared/QvContracts.h"

using namespace kt::console;
using namespace kt::client;

namespace {

enum class Source { kDialLink, kBand, kAddinDial, kLookedUpContact };
enum class State { kIdle, kStartWaiting, kDialling, kLoggedOut };

const char* Name(Source source) {
  switch (source) {
    case Source::kDialLink:
      return "dial link";
    case Source::kBand:
      return "browser band";
    case Source::kAddinDial:
      return "add-in's dial";
    case Source::kLookedUpContact:
      return "dial link found in the contacts";
  }
  return "";
}

const char* Name(State state) {
  switch (state) {
    case State::kIdle:
      return "idle";
    case State::kStartWaiting:
      return "a start waits";
    case State::kDialling:
      return "a party dials";
    case State::kLoggedOut:
      return "logged out";
  }
  return "";
}

QV_COPYDATA_COMMAND DialRecord(int source, const std::string& phone, const std::string& eid = "") {
  QV_COPYDATA_COMMAND record;
  std::memset(&record, 0, sizeof record);
  record.cmdtype = CMD_START_SESSION;
  std::snprintf(record.phone, sizeof record.phone, "%s", phone.c_str());
  std::snprintf(record.eid, sizeof record.eid, "%s", eid.c_str());
  std::snprintf(record.srcname, sizeof record.srcname, "%s", "http://example.com/page");
  record.autodialtype = QV_PHONE_WORK1;
  record.source = source;
  return record;
}

}  // namespace

class DialRequestsTest : public CallControlFixture<OutlookPanelTest> {
 protected:
  LRESULT Send(CTessarovalDlg& main, const QV_COPYDATA_COMMAND& record) {
    COPYDATASTRUCT cds{0, sizeof record, const_cast<QV_COPYDATA_COMMAND*>(&record)};
    const LRESULT reply = main.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    ui().RunUntilIdle();
    return reply;
  }
  // The numbers dialled since the last call, each as "op number".
  std::vector<std::string> Dialled() {
    std::vector<std::string> out;
    for (const auto& call : session().calls) {
      if (call.op == "StartSession" && call.texts.size() > 2)
        out.push_back("start " + call.texts[2].value_or(""));
      if (call.op == "AddParticipant" && !call.texts.empty())
        out.push_back("add " + call.texts[0].value_or(""));
    }
    session().calls.clear();
    return out;
  }
  // The request of `source` for a party numbered `number` (ten digits).
  QV_COPYDATA_COMMAND Request(Source source, const std::string& number,
                              const std::string& name = "Eve Contact") {
    switch (source) {
      case Source::kDialLink:
        return DialRecord(OUTLOOK_BROWSER_INSPECTOR, number);
      case Source::kBand:
        return DialRecord(WEB_BROWSER_INSPECTOR, number);
      case Source::kAddinDial:
        return DialRecord(
            OUTLOOK_INSPECTOR, "",
            AddContact("FullName=\"" + name + "\" BusinessTelephoneNumber=\"(" + number.substr(0, 3) + ") " +
                       number.substr(3, 3) + "-" + number.substr(6) + "\""));
      case Source::kLookedUpContact:
        AddContact("FullName=\"Fay Found\" BusinessTelephoneNumber=\"(" + number.substr(0, 3) + ") " +
                   number.substr(3, 3) + "-" + number.substr(6) + "\"");
        return DialRecord(OUTLOOK_BROWSER_INSPECTOR, number);
    }
    return {};
  }
  // Brings the panel into `state`; Bob (DataId 20) is the party of a start
  // or a dial under way.
  void Enter(State state, CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    AddParty(20, "Bob");
    switch (state) {
      case State::kIdle:
        break;
      case State::kStartWaiting:
        Pick(20);
        ASSERT_TRUE(ui().Click(panel_window(), IDC_START));
        ASSERT_NE(0u, panel.StartDialTimerId());
        break;
      case State::kDialling:
        SetModeratorStatus(kPartyOn);
        AddParty(30, "Cy", kPartyOn);
        SetPartyStatus(20, kPartyDialing);
        parties().SetCallId(parties().FindByDataId(20), 1);
        Pick(20);
        break;
      case State::kLoggedOut:
        SetConnectionState(kStateLoggedOut);
        break;
    }
    Dialled();
  }
  // Ends the dial under way (or logs in): what then comes from the held dials.
  void Leave(State state, CTessarovalDlg& main) {
    switch (state) {
      case State::kIdle:
        break;
      case State::kStartWaiting:
        Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 0);
        Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
        EXPECT_EQ(std::vector<std::string>{}, Dialled()) << "the start's party first";
        Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 1);
        Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 1);
        break;
      case State::kDialling:
        Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 1);  // Bob answers
        break;
      case State::kLoggedOut:
        SetConnectionState(kStateLoggedIn);
        main.SendMessage(WM_VERSION_INFO, 0, 0);  // the log-in has completed
        ui().RunUntilIdle();
        break;
    }
  }
};

TEST_F(DialRequestsTest, EachSourcesDialIsMadeOnceInItsTurnInEveryState) {
  PutUserDword("EnableDLZL", 1);
  const std::string number = "2125550142";
  for (const Source source :
       {Source::kDialLink, Source::kBand, Source::kAddinDial, Source::kLookedUpContact}) {
    for (const State state : {State::kIdle, State::kStartWaiting, State::kDialling, State::kLoggedOut}) {
      SCOPED_TRACE(std::string(Name(source)) + ", " + Name(state));
      FreshCallList();
      RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
        Enter(state, main, panel);
        const bool band_refused = source == Source::kBand && state == State::kLoggedOut;
        EXPECT_EQ(band_refused ? QV_REPLY_NOT_LOGGED_IN : QV_REPLY_ACCEPTED,
                  Send(main, Request(source, number)));
        const bool at_once = state == State::kIdle;
        const std::string dial =
            (state == State::kIdle || state == State::kLoggedOut ? "start " : "add ") + number;
        EXPECT_EQ(at_once ? std::vector<std::string>{dial} : std::vector<std::string>{}, Dialled());
        if (state == State::kDialling) {
          EXPECT_EQ(20, parties().GetDataId(parties().GetSelectedRow())) << "Cancel Dial still acts on Bob";
        }
        Leave(state, main);
        EXPECT_EQ(at_once || band_refused ? std::vector<std::string>{} : std::vector<std::string>{dial},
                  Dialled());
        // Nothing is held any more: later reports dial nothing.
        Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
        EXPECT_EQ(std::vector<std::string>{}, Dialled());
      });
    }
  }
}

// Requests while logged out: each dial waits for the log-in (an add that
// comes between them takes none away), and after it the parties are dialled
// in the order asked, one at a time, in one conference; the added contact is
// not dialled.
TEST_F(DialRequestsTest, DialsAskedForWhileLoggedOutAreAllMadeAfterTheLogIn) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    Enter(State::kLoggedOut, main, panel);
    EXPECT_EQ(QV_REPLY_ACCEPTED, Send(main, Request(Source::kAddinDial, "2125550151", "Al Contact")));
    EXPECT_EQ(QV_REPLY_ACCEPTED, Send(main, Request(Source::kDialLink, "2125550152")));
    QV_COPYDATA_COMMAND add = Request(Source::kAddinDial, "2125550153", "Di Added");
    add.cmdtype = CMD_ADD_CONTACT;
    add.autodialtype = 0;
    EXPECT_EQ(QV_REPLY_ACCEPTED, Send(main, add));
    EXPECT_EQ(3, parties().GetCount() - 1) << "Bob and the three";
    EXPECT_EQ(std::vector<std::string>{}, Dialled());

    Leave(State::kLoggedOut, main);
    EXPECT_EQ(std::vector<std::string>{"start 2125550151"}, Dialled());
    Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 0);
    Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 0);
    Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 1);
    EXPECT_EQ(std::vector<std::string>{}, Dialled());
    Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 1);
    EXPECT_EQ(std::vector<std::string>{"add 2125550152"}, Dialled());
    Deliver(KTSTATUS_DIALING, KTSTATUS_OK, 7);
    Deliver(KTSTATUS_CONNECTED, KTSTATUS_OK, 7);
    EXPECT_EQ(std::vector<std::string>{}, Dialled()) << "the added contact is not dialled";
  });
}
