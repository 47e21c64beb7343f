// The network's event records applied on the user-interface thread: the
// connection state, the log-in events, the main window's texts, call clock
// and account values, the party rows, the moderator row and the buttons.
// Nothing is kept between records.
#include <vector>

#include "CallControl.h"
#include "client/LogMessage.h"
#include "client/LoginEvents.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/PartyStatus.h"
#include "client/SessionEvent.h"
#include "client/TessarovalDlg.h"
#include "console/Dialout.h"
#include "kelmo/ProtocolTypes.h"
#include "win32/sync.h"

using namespace kt::client;
using kt::console::IsActiveStatus;

namespace {

// One record on its way through the handling: where it applies and what it
// carries.
struct EventContext {
  CDialout& panel;
  CTessarovalDlg& main;
  const KTMESSAGE_STATUS& record;
  int leg;      // 0: the moderator's leg (also for connection and log-in events)
  int data_id;  // the party's, for a leg of 1 or more (rows move on re-sorts)
  int session_id;
  int call_id;
  bool start_answer;  // the record answers the start that waited

  CPartyList& list() { return panel.Parties(); }
  CModeratorList& moderator() { return panel.ModeratorRow(); }
  PartyStatus row_status() { return list().GetStatus(list().FindByDataId(data_id)); }
  void SetRowStatus(int status) { kt::console::SetPartyStatus(list(), data_id, status); }
  bool AnyPartyBusy() { return list().IsDialing() || list().CountActive() > 0; }
  void Signal(LoginEvent which) {
    if (HANDLE event = main.m_hLoginEvents[which]) SetEvent(event);
  }
};

// The first row from the top whose CALL ID is `leg`; -1 when none.
int FindRowByCallId(CPartyList& list, int leg) {
  for (int row = 0; row < list.GetCount(); ++row) {
    if (list.GetCallId(row) == leg) return row;
  }
  return -1;
}

// Every row of the call list off, without a leg. Each status change re-sorts
// the list: the rows are walked by DataId.
void ResetAllRows(CPartyList& list) {
  std::vector<int> parties;
  for (int row = 0; row < list.GetCount(); ++row) parties.push_back(list.GetDataId(row));
  for (const int data_id : parties) {
    kt::console::SetPartyCallId(list, data_id, 0);
    kt::console::SetPartyStatus(list, data_id, kPartyOff);
  }
}

// The conference ended: every row off when a party was still in it (the
// moderator's row too when `moderator` is set), then the end of call.
void EndOfCall(EventContext& e, bool moderator) {
  if (e.AnyPartyBusy()) {
    LogMessage("Disconnecting all parties...");
    ResetAllRows(e.list());
    if (moderator) {
      e.moderator().SetCallId(0, 0);
      e.moderator().SetStatus(0, PartyStatusText(kPartyOff));
    }
  } else {
    LogMessage("All parties already disconnected");
  }
  e.panel.ConferenceOver();
  e.panel.SetIdleButtons();
  e.main.SetCallStatus("On Hook");
  e.main.StopCallTimer();
}

// Cancel Dial acts on the selected row: a party's dial reported dialling or
// busy is selected unless the selection already is on a party being dialled
// (a request may have selected its own row while the dial was unreported).
void SelectReportedDial(EventContext& e) {
  const int selected = e.list().GetSelectedRow();
  if (selected >= 0 && kt::console::IsDialingStatus(e.list().GetStatus(selected))) return;
  e.list().SelectParty(e.list().FindByDataId(e.data_id));
}

void OnDialing(EventContext& e) {
  LogMessage("LegID=%d | CallId=%d: DIALING", e.leg, e.call_id);
  if (e.leg > 0 && IsActiveStatus(e.row_status())) {
    LogMessage("DIALING invalid: Party is already online");
    return;
  }
  e.panel.SetStartPendingButtons();
  e.panel.ShowCancelDial(true);
  e.panel.EnableDropAll(true);
  e.main.SetCallStatus("Off Hook");
  e.main.StartCallTimer();
  if (e.leg > 0) {
    e.SetRowStatus(kPartyDialing);
    SelectReportedDial(e);
  } else {
    e.moderator().SetStatus(0, PartyStatusText(kPartyDialing));
    e.main.SetSessionId(e.session_id);
  }
}

void OnConnected(EventContext& e) {
  LogMessage("LegID=%d | CallId=%d: CONNECTED", e.leg, e.call_id);
  if (e.leg == 0) {
    if (e.moderator().GetStatus(0) == kPartyDialing) e.moderator().SetStatus(0, PartyStatusText(kPartyOn));
    return;
  }
  if (e.row_status() != kPartyDialing) return;
  e.SetRowStatus(kPartyOn);
  e.panel.SetIdleButtons();
}

void OnCallEnded(EventContext& e) {
  LogMessage("LegID=%d: CALLENDED", e.leg);
  EndOfCall(e, false);
}

// The service refused the dial (its answer's result -1): nothing is called,
// so the dial ends here (the main window shows the refusal). A party's row
// gives up its leg and no longer holds back the next dial; a refused start
// ends the start. Neither is left to the give-up timers, whose warning would
// blame the network for an answer that came.
void OnDialRefused(EventContext& e) {
  if (e.leg > 0) {
    if (IsActiveStatus(e.row_status())) return;  // a stray answer for a party on the line
    LogMessage("LegID=%d: the dial is refused; the party is not called", e.leg);
    kt::console::SetPartyCallId(e.list(), e.data_id, 0);
    e.SetRowStatus(kPartyOff);
  } else {
    if (!e.start_answer) return;
    LogMessage("The start is refused; the conference does not start");
    // The start's row gives up its leg: it can be dialled again, and it
    // holds back no later dial.
    std::vector<int> started;
    for (int row = 0; row < e.list().GetCount(); ++row) {
      if (e.list().GetStatus(row) == kPartyOff && e.list().GetCallId(row) != 0)
        started.push_back(e.list().GetDataId(row));
    }
    for (const int data_id : started) kt::console::SetPartyCallId(e.list(), data_id, 0);
  }
  e.panel.SetIdleButtons();
}

// Only the answer to the request outstanding acknowledges anything; a
// refusal leaves the request to the acknowledgement timer.
void OnRecordResult(EventContext& e) {
  if (e.record.CallStatus != KTSTATUS_OK) {
    LogMessage("SessionId=%d: Record start/stop request failed", e.session_id);
    return;
  }
  if (!e.panel.AcceptRecordAnswer(e.record.RecordOn, e.record.RecordSession)) return;
  LogMessage(e.record.RecordOn == 1 ? "SessionId=%d: Record start request successful"
                                    : "SessionId=%d: Record stop request successful",
             e.session_id);
  e.panel.PostToMainWindow(WM_RECORD_ACK, 0, 0);
}

void OnPartyLegDropped(EventContext& e) {
  const int status = e.record.CallStatus;
  switch (status) {
    case KTSTATUS_CALLENDED:
    case KTSTATUS_LEGDROPPED: {
      LogMessage(status == KTSTATUS_CALLENDED ? "LegID=%d | CallId=%d: LEGDROPPED | CALLENDED"
                                              : "LegID=%d | CallId=%d: LEGDROPPED | LEGDROPPED",
                 e.leg, e.call_id);
      if (IsActiveStatus(e.row_status())) {
        kt::console::SetPartyCallId(e.list(), e.data_id, 0);
        e.SetRowStatus(kPartyOff);
      }
      if (!e.list().IsDialing()) e.panel.SetIdleButtons();
      return;
    }
    case KTSTATUS_BADNUMBER:
      LogMessage("LegID=%d | CallId=%d: LEGDROPPED | BADNUMBER", e.leg, e.call_id);
      e.panel.SetIdleButtons();
      return;
    case KTSTATUS_MSGACK:
      LogMessage("LegID=%d | CallId=%d: LEGDROPPED | MSGACK", e.leg, e.call_id);
      return;
    default:
      LogMessage("LegID=%d | CallId=%d: LEGDROPPED | UNKNOWN / Call Status=%d", e.leg, e.call_id, status);
      e.SetRowStatus(kPartyUnknown);
      e.panel.SetIdleButtons();
      return;
  }
}

void OnConferenceDropped(EventContext& e) {
  if (e.record.CallStatus != KTSTATUS_CALLENDED) {
    LogMessage("@E LegID=%d: LEGDROPPED | Unexpected Call Status=%d", 0, e.record.CallStatus);
    return;
  }
  LogMessage("LegID=0: LEGDROPPED | CALLENDED");
  EndOfCall(e, true);
}

// The account check of a successful log-in, in its order.
void OnAccountAccepted(EventContext& e) {
  const KTMESSAGE_STATUS& r = e.record;
  LogMessage("BAuth successful");
  LogMessage("USER ID=%d | RESELLER ID=%d", r.UserID, r.ResellerID);
  e.main.m_nUserIdNum = r.UserID;
  e.main.SetAccountFlags("", r.PinFlag3 != 0 ? 1 : 0, 0);
  e.main.SetAccountDetails(r.Phone.c_str(), r.EnableINT, r.Email.c_str());
  e.main.m_nMaxPorts = r.max_ports;
  e.main.BeginLoginCompletion();
  e.Signal(kLoggedIn);
  e.panel.OnLoggedIn();
}

// A log-in step: with KTSTATUS_OK its success line and `on_success`, else
// its failure line and the log-in event `on_failure`.
template <class Success>
void LoginStep(EventContext& e, const char* succeeded, const char* failed, LoginEvent on_failure,
               Success on_success) {
  if (e.record.CallStatus == KTSTATUS_OK) {
    LogMessage("%s", succeeded);
    on_success();
  } else {
    LogMessage("%s", failed);
    e.Signal(on_failure);
  }
}

// Acts on the record's state; false when the hint must not be updated.
bool Apply(EventContext& e) {
  Message& session = e.panel.Session();
  const KTMESSAGE_STATUS& r = e.record;
  switch (r.CallState) {
    case KTSTATUS_IDLE:
      LogMessage("LegID=%d: IDLE", e.leg);
      break;
    case KTSTATUS_WAITINGTODIAL:
      LogMessage("LegID=%d: WAITINGTODIAL", e.leg);
      break;
    case KTSTATUS_DIALING:
      OnDialing(e);
      break;
    case KTSTATUS_CONNECTED:
      OnConnected(e);
      break;
    case KTSTATUS_BADNUMBER:
      LogMessage("LegID=%d: BADNUMBER", e.leg);
      if (e.leg > 0) e.SetRowStatus(kPartyUnavailable);
      break;
    case KTSTATUS_LISTENONLY:
      LogMessage("LegID=%d: LISTENONLY", e.leg);
      break;
    case KTSTATUS_HOLD:
      LogMessage("LegID=%d | CallId=%d: HOLD", e.leg, e.call_id);
      if (e.leg > 0) e.SetRowStatus(kPartyHold);
      break;
    case KTSTATUS_BUSY:
      LogMessage("LegID=%d | CallId=%d: BUSY", e.leg, e.call_id);
      if (e.leg > 0) {
        e.SetRowStatus(kPartyBusy);
        // A busy line may be the dial's first report (the dial's answer
        // itself): the dial can be cancelled, so Cancel Dial stands for it,
        // as for a dial reported dialling.
        SelectReportedDial(e);
        e.panel.ShowCancelDial(true);
      } else {
        // The moderator's call-back line is busy (also as the start's
        // answer): the start is answered, and Cancel Dial ends it.
        e.moderator().SetStatus(0, PartyStatusText(kPartyBusy));
        e.panel.ShowCancelDial(true);
      }
      break;
    case KTSTATUS_CALLENDED:
      OnCallEnded(e);
      break;
    case KTSTATUS_RECORDRESULT:
      OnRecordResult(e);
      break;
    case KTSTATUS_LEGDROPPED:
      if (e.leg > 0) {
        OnPartyLegDropped(e);
      } else {
        OnConferenceDropped(e);
      }
      break;
    case KTSTATUS_IPCONNECTION:
      LoginStep(e, "IPConnection successful", "IPConnection failed", kNetworkError, [&] {
        e.main.ShowLoginState(0, 1, 0, 0);
        session.SetConnectionState(kStateNetworkUp);
      });
      break;
    case KTSTATUS_IPCONNECTIONLOST:
      LogMessage("IP Connection Lost");
      // The log-in has not lasted: its watch starts again.
      e.panel.WatchLogIn();
      break;
    case KTSTATUS_IPCONNECTIONPROBLEM:
      LogMessage("IP Connection Problem");
      e.panel.OnNetworkLost();
      return false;
    case KTSTATUS_IPRECONNECTED:
      LogMessage("IP Connection Reconnected");
      if (r.CallStatus != KTSTATUS_OK) {
        // The account check after the reconnection was refused and the
        // library has logged out: the session is gone, as when the network
        // is lost for good.
        LogMessage("@E Reconnection refused: the session has ended");
        e.panel.OnNetworkLost();
        return false;
      }
      e.panel.OnReconnect();
      break;
    case KTSTATUS_JCONNECTION:
      LoginStep(e, "JConnection successful", "JConnection failed", kServiceUnavailable, [&] {
        e.main.SetMiscInfo("Logging in... Please wait...");
        session.SetConnectionState(kStateStreamOpen);
      });
      break;
    case KTSTATUS_STREAMCLOSED:
      LogMessage("Connection stream closed");
      // Only a session that was logged in can be taken over by a log-in
      // elsewhere; a server that refuses a log-in also ends the stream, and
      // the log-in dialog reports that refusal.
      if (session.GetConnectionState() == kStateLoggedIn) e.panel.OnRemoteLogin();
      break;
    case KTSTATUS_JAUTH:
      LoginStep(e, "JAuth successful", "JAuth failed", kLoginRefused,
                [&] { session.SetConnectionState(kStateAuthenticated); });
      break;
    case KTSTATUS_BAUTH:
      if (r.CallStatus == KTSTATUS_OK) {
        OnAccountAccepted(e);
      } else {
        LogMessage("BAuth failed");
        e.Signal(kLoginRefused);
      }
      break;
    case KTSTATUS_VERSIONINFO: {
      LogMessage("Got current version info");
      const std::string* text = r.VersionStrings.text;
      e.main.SetLatestVersions(text[0].c_str(), text[1].c_str(), text[2].c_str(), text[3].c_str(),
                               &r.MandatoryUpdate);
      e.panel.PostToMainWindow(WM_VERSION_INFO, 0, 0);
      break;
    }
    case KTSTATUS_SERVER_UNAVAILABLE:
      LogMessage("LegID=%d: SERVER_UNAVAILABLE", e.leg);
      e.Signal(kLoginRefused);
      // During a log-in the refusal is the log-in dialog's to show (a wrong
      // passcode also brings the server's error here); one box, not two.
      if (session.GetConnectionState() == kStateLoggedIn) e.panel.ShowServiceUnavailable();
      break;
    case KTSTATUS_CALLBACKREJECTED:
      LogMessage("Got callback rejection");
      OnDialRefused(e);
      e.panel.PostToMainWindow(WM_CALLBACK_REJECTED, 0, 0);
      break;
    case KTSTATUS_RINGING:
      LogMessage("LegID=%d | CallId=%d: RINGING", e.leg, e.call_id);
      break;
    case KTSTATUS_CALLERROR:
      LogMessage("LegID=%d | CallId=%d: CALLERROR", e.leg, e.call_id);
      break;
    default:
      LogMessage("@E Unknown Call State=%d | Call Status=%d | LegID=%d", r.CallState, r.CallStatus, e.leg);
      e.panel.SetIdleButtons();
      break;
  }
  return true;
}

}  // namespace

void CDialout::HandleSessionEvent(kt::client::SessionEvent& event) {
  if (!event.record || !m_pMainWnd) return;
  KTMESSAGE_STATUS& record = *event.record;
  if (!PrepareRecord(record)) return;
  LogMessage("-> [LegID=%d | CallState=%d | CallStatus=%d]", record.LegID, record.CallState,
             record.CallStatus);

  const int leg = record.LegID < 0 ? 0 : record.LegID;
  // The moderator's leg tells what became of the start: the answer of one
  // cancelled or given up ends its conference, and nothing shows it.
  bool start_answer = false;
  if (record.LegID == 0 && !TakeModeratorReport(record, event.session_id, start_answer)) return;
  int data_id = 0;
  if (leg > 0) {
    int row = FindRowByCallId(m_partyList, leg);
    if (row < 0 && TakeBackGivenUpLeg(leg, record.CallState)) row = FindRowByCallId(m_partyList, leg);
    if (row < 0) {
      // The party left the list (or never was on it): never another row.
      LogMessage("LegID=%d: no party on the call list; event dropped", leg);
      return;
    }
    data_id = m_partyList.GetDataId(row);
  }
  EventContext context{*this,   *m_pMainWnd,      record,        leg,
                       data_id, event.session_id, event.call_id, start_answer};
  if (!Apply(context)) return;
  UpdateHint();
  // The first reports of a start decide what becomes of the dials held for it.
  DialHeldParties();
}
