// The dispatcher thread: every event text of the session's handler is turned
// into an update of the session's RpcMsg and leg tables, the follow-up
// requests of the log-in and conference sequences, and one record for
// USER_CALLBACK.
//
// Only the translation runs under sessionLock, so that a request made on a
// client thread never interleaves with it on the one RpcMsg. The follow-ups
// (chained requests, stream header, log-in stanzas, reconnection) and the
// callback run after the lock is released: a reconnection's pause, a slow
// send or a callback that waits for another thread hold up no request.
// Logout waits at the callback gate until no callback runs.
#include <algorithm>
#include <memory>
#include <optional>

#include "EventText.h"
#include "JSH_PLAIN.h"
#include "JSH_SSL.h"
#include "LegMutex.h"
#include "NetLog.h"
#include "WakeupQueue.h"
#include "kelmo/KelmoMessage.h"

struct KelmoMessage::FollowUp {
  bool report = true;           // the record goes to the callback
  bool openStream = false;      // 50,12,25: the stream header
  bool reconnect = false;       // 51,13,27: 13 when started, else 14
  bool authenticate = false;    // 52,17,25: the log-in stanzas
  bool sessionReady = false;    // 54,20,25: requests may go out ...
  bool validatePin = false;     // ... and the account check does
  bool getVersions = false;     // account accepted
  bool logout = false;          // account refused: reported after the log-out
  bool confInsert = false;      // a conference started
  bool dialFirstParty = false;  // the moderator's leg connected
  std::vector<int> dropLegs;    // the moderator's leg dropped: these, in order
};

namespace {

void log_command(const char* name) { KLOG(LM_TRACE, "[%D]pRpcMsg->command=%s\n", name); }

bool valid_leg(int leg) { return leg >= 0 && leg < KelmoMessage::kLegs; }

// Takes the outstanding mark of the request an answer follows: true for its
// first answer. A repeat, or an answer never asked for, is logged (against
// the connection's budget) and is neither reported nor followed up.
bool take_outstanding(bool& mark, const char* what, KTMESSAGE_STATUS* record, bool& report) {
  if (mark) {
    mark = false;
    return true;
  }
  KLOG(LM_ERROR, "[%D]Ignored %s that answers no outstanding request\n", what);
  record->CallState = KTSTATUS_IGNORE;
  report = false;
  return false;
}

}  // namespace

int KelmoMessage::rpc_callback_handler() {
  for (;;) {
    ACE_Message_Block* block = nullptr;
    if (port_->take(block) == -1) {
      // The queue was deactivated: the session object is going away.
      std::lock_guard<std::mutex> g(dispatcherLock);
      dispatcherActive = false;
      return 0;
    }
    const unsigned long generation = block->msg_priority();
    block->release();
    port_->wake_producers();
    FollowUp next;
    std::unique_ptr<KTMESSAGE_STATUS> record;
    bool deliver = false;
    // An event the server's input made: its lines count against that
    // connection's budget, as the read's did. Held until the event is
    // handled: the last event of a connection that ended lets the budget
    // say, once, what it left out.
    std::shared_ptr<LineBudget> budget;
    std::optional<netlog::ChargeTo> charge;
    {
      // The event's lines go out together, before the callback runs.
      netlog::Batch lines;
      {
        std::lock_guard<std::mutex> lock(sessionLock);
        JabCon* handler = active_handler();
        // A wake-up from a handler that has been closed since: its text went
        // with it.
        if (handler == nullptr || handler->generation() != generation) continue;
        std::string text;
        const bool taken = handler->take_text(text, budget);
        // Charged where the text came from: the input of the connection that
        // made it, or nothing for the handler's own texts.
        charge.emplace(budget.get());
        if (!taken) {
          KLOG(LM_ERROR, "[%D]rpc_callback_handler: no pending text\n");
          std::lock_guard<std::mutex> g(dispatcherLock);
          running = 0;
        } else if (pRpcMsg != nullptr) {
          const EventText fields(text);
          pRpcMsg->command = fields.number(0);
          KLOG(LM_TRACE, "[%D]Request rcvd: %d\n", pRpcMsg->command);
          record.reset(translate(fields, text, next));
        }
      }
      if (record) {
        // A refusal this thread logs out for is reported after its own
        // log-out: the gate counts it as a running callback from before that
        // log-out, so that a Logout on another thread in between waits for the
        // report instead of returning while the callback is still to come.
        const bool ownLogout = next.logout && next.report;
        if (ownLogout) {
          std::lock_guard<std::mutex> gate(gateLock);
          callbackRunning = true;
        }
        {
          // What the library does next (the log-in's steps, the
          // reconnection, the conference's requests) logs its own lines.
          const netlog::ChargeTo own(nullptr);
          follow_up(next, record.get(), generation);
        }
        if (next.report) {
          deliver = admit_report(*record, generation, next.logout);
        } else if (ownLogout) {
          {
            std::lock_guard<std::mutex> gate(gateLock);
            callbackRunning = false;
          }
          gateChanged.notify_all();
        }
      }
    }
    // The requests a callback makes are the client's own.
    charge.reset();
    if (deliver) deliver_report(record.release());
    if (dispatcher_should_stop()) {
      KLOG(LM_TRACE, "[%D]leaving rpc_callback()\n");
      return 0;
    }
  }
}

JabCon* KelmoMessage::hold_handler(unsigned long generation) {
  std::lock_guard<std::mutex> lock(sessionLock);
  JabCon* handler = active_handler();
  if (handler == nullptr || handler->generation() != generation) return nullptr;
  handler->acquire();
  return handler;
}

void KelmoMessage::follow_up(FollowUp& next, KTMESSAGE_STATUS* record, unsigned long generation) {
  if (next.openStream || next.reconnect || next.authenticate || next.sessionReady) {
    // Held, not locked: Logout closes the handler only once this is done,
    // and wakes whatever it waits for.
    if (JabCon* handler = hold_handler(generation)) {
      if (next.openStream) handler->open_stream(nullptr);
      if (next.authenticate) handler->authenticate();
      if (next.sessionReady) handler->set_session_ready(1);
      if (next.reconnect) {
        if (auto* ssl = dynamic_cast<JSH_SSL*>(handler)) {
          ssl->heartbeatSecs = heartbeatSecs.load();
          if (ssl->reconnect() == 0) record->CallState = KTSTATUS_IPCONNECTIONLOST;
        }
      }
      handler->release();
    }
  }
  // The chained requests go to the log-in they follow from, or nowhere.
  chainGeneration = generation;
  if (next.validatePin) ValidatePin();
  if (next.getVersions) GetVersionInfo(0);
  if (next.confInsert) ConfInsert();
  for (int leg : next.dropLegs) RemoveParticipant(leg);
  chainGeneration = 0;
  if (next.logout) Logout();
  if (next.dialFirstParty && !dial_first_party(generation)) {
    // The leg mutex could not be taken: nothing is reported, and the
    // dispatcher ends.
    next.report = false;
    std::lock_guard<std::mutex> g(dispatcherLock);
    running = 0;
  }
}

bool KelmoMessage::admit_report(const KTMESSAGE_STATUS& record, unsigned long generation,
                                bool afterOwnLogout) {
  {
    std::lock_guard<std::mutex> gate(gateLock);
    // A record of a log-in that has ended since goes nowhere, except the
    // refusal that this thread itself logged out for.
    if (!afterOwnLogout && reportGeneration != generation) return false;
    callbackRunning = true;
  }
  {
    std::lock_guard<std::mutex> lock(sessionLock);
    reportedSessionId = pRpcMsg != nullptr ? pRpcMsg->sessionId : 0;
    reportedCallId = pRpcMsg != nullptr ? pRpcMsg->callId : 0;
  }
  KLOG(LM_TRACE, "[%D]USER_CALLBACK(): CallState: %d CallStatus: %d LegID=%d\n", record.CallState,
       record.CallStatus, record.LegID);
  return true;
}

void KelmoMessage::deliver_report(KTMESSAGE_STATUS* record) {
  USER_CALLBACK(record);
  {
    std::lock_guard<std::mutex> gate(gateLock);
    callbackRunning = false;
  }
  gateChanged.notify_all();
}

KTCALLSTATUS KelmoMessage::call_state(int serverResult) {
  switch (serverResult) {
    case -1:
      return KTSTATUS_CALLBACKREJECTED;
    case 16:
      return KTSTATUS_DIALING;
    case 17:
      return KTSTATUS_BUSY;
    default:
      return KTSTATUS_NOSTATUS;
  }
}

KTMESSAGE_STATUS* KelmoMessage::translate(const EventText& f, const std::string& text, FollowUp& next) {
  RpcMsg& msg = *pRpcMsg;
  auto* record = new KTMESSAGE_STATUS;
  // Repeated log-in steps after the first complete log-in.
  auto after_login = [this](int state) { return firstLoginDone ? KTSTATUS_IGNORE : state; };
  switch (msg.command) {
    case CMD_RPC_REQUEST:
      log_command("CMD_RPC_REQUEST");
      record->CallState = KTSTATUS_SERVER_UNAVAILABLE;
      break;
    case CMD_CALL_PARTY: {
      log_command("CMD_CALL_PARTY");
      msg.sessionId = f.number(1);
      msg.legId = f.number(2);
      msg.callId = f.number(3);
      msg.serverRef = f.number(4);
      msg.result = f.number(5);
      if (valid_leg(msg.legId)) {
        legCallId[msg.legId] = msg.callId;
        legState[msg.legId] = KTSTATUS_CONNECTED;
        legReserved[msg.legId] = false;
      }
      record->CallState = call_state(msg.result);
      record->CallStatus = KTSTATUS_MSGACK;
      record->LegID = msg.legId;
      break;
    }
    case CMD_MUTE_CALL:
    case CMD_TWOWAY_CALL:
    case CMD_DROP_CALL:
    case CMD_HOLD_CALL: {
      static constexpr struct {
        int command;
        const char* name;
        int state;
      } kLegAnswers[] = {{CMD_MUTE_CALL, "CMD_MUTE_CALL", KTSTATUS_LISTENONLY},
                         {CMD_TWOWAY_CALL, "CMD_TWOWAY_CALL", KTSTATUS_CONNECTED},
                         {CMD_DROP_CALL, "CMD_DROP_CALL", KTSTATUS_LEGDROPPED},
                         {CMD_HOLD_CALL, "CMD_HOLD_CALL", KTSTATUS_HOLD}};
      const auto* row = std::find_if(std::begin(kLegAnswers), std::end(kLegAnswers),
                                     [&](const auto& r) { return r.command == msg.command; });
      log_command(row->name);
      msg.sessionId = f.number(1);
      msg.legId = f.number(2);
      msg.callId = f.number(3);
      msg.serverRef = f.number(4);
      if (valid_leg(msg.legId)) legState[msg.legId] = row->state;
      // A drop answer is not reported; the status 11 that follows is.
      next.report = msg.command != CMD_DROP_CALL;
      record->CallState = row->state;
      record->CallStatus = KTSTATUS_OK;
      record->LegID = msg.legId;
      break;
    }
    case CMD_DISCONNECT:
      log_command("CMD_DISCONNECT");
      msg.sessionId = f.number(1);
      msg.legId = 0;
      record->CallState = KTSTATUS_LEGDROPPED;
      record->CallStatus = KTSTATUS_CALLENDED;
      record->LegID = 0;
      break;
    case CMD_RECORD_CALL:
      log_command("CMD_RECORD_CALL");
      msg.result = f.number(5);
      record->RecordSession = f.number(1);
      record->RecordOn = f.number(2);
      record->CallState = KTSTATUS_RECORDRESULT;
      record->CallStatus = msg.result == 16 ? KTSTATUS_OK : KTSTATUS_FAILED;
      break;
    case CMD_STATUS:
      translate_status(f, text, record, next);
      break;
    case CMD_START_SESSION:
      log_command("CMD_START_SESSION");
      if (!take_outstanding(outstanding.start, "a start answer", record, next.report)) break;
      msg.sessionId = f.number(1);
      msg.userId = f.number(2);
      msg.serverRef = f.number(3);
      msg.result = f.number(4);
      msg.command = CMD_CALL_PARTY;
      msg.legId = 1;
      record->CallState = call_state(msg.result);
      record->CallStatus = KTSTATUS_MSGACK;
      record->LegID = 0;
      next.confInsert = msg.sessionId > 0;
      break;
    case CMD_IP_CONNECT:
      log_command("CMD_IP_CONNECT");
      record->CallState = after_login(KTSTATUS_IPCONNECTION);
      record->CallStatus = f.number(2);
      next.openStream = f.number(2) == KTSTATUS_OK;
      break;
    case CMD_IP_DISCONNECT:
      log_command("CMD_IP_DISCONNECT");
      // Behind the SOCKS relay nothing reconnects.
      if (plainHandler == nullptr) {
        record->CallState = KTSTATUS_IPCONNECTIONPROBLEM;
        next.reconnect = f.number(1) == KTSTATUS_IPCONNECTIONLOST && sslHandler != nullptr;
      }
      record->CallStatus = KTSTATUS_NOSTATUS;
      break;
    case CMD_JABBER_CONNECT:
      log_command("CMD_JABBER_CONNECT");
      record->CallState = after_login(KTSTATUS_JCONNECTION);
      record->CallStatus = f.number(2);
      next.authenticate = f.number(2) == KTSTATUS_OK;
      if (next.authenticate) outstanding.auth = true;
      break;
    case CMD_JABBER_SETAUTH:
      log_command("CMD_JABBER_SETAUTH");
      if (!take_outstanding(outstanding.auth, "a log-in answer", record, next.report)) break;
      record->CallState = after_login(KTSTATUS_JAUTH);
      record->CallStatus = f.number(2);
      if (f.number(2) == KTSTATUS_OK) {
        msg.userId = -1;
        next.sessionReady = sslHandler != nullptr;
        next.validatePin = true;
      }
      break;
    case CMD_JABBER_CLOSE: {
      log_command("CMD_JABBER_CLOSE");
      std::lock_guard<std::mutex> g(dispatcherLock);
      running = 0;
      record->CallState = KTSTATUS_STREAMCLOSED;
      record->CallStatus = KTSTATUS_STREAMCLOSED;
      break;
    }
    case CMD_VALIDATE_PIN:
      log_command("CMD_VALIDATE_PIN");
      if (!take_outstanding(outstanding.account, "an account answer", record, next.report)) break;
      translate_account(f, record, next);
      break;
    case CMD_GET_VERSION_INFO: {
      log_command("CMD_GET_VERSION_INFO");
      // One answer for each version request; any other is none.
      bool asked = outstanding.versions > 0;
      if (!take_outstanding(asked, "a version answer", record, next.report)) break;
      --outstanding.versions;
      msg.VersionStrings.text[0] = f.text(1);
      msg.VersionStrings.text[1] = f.text(3);
      msg.VersionStrings.text[2] = f.text(2);
      msg.VersionStrings.text[3] = f.text(4);
      msg.mandatory = f.number(5);
      if (!firstLoginDone) {
        firstLoginDone = 1;
        record->CallState = KTSTATUS_VERSIONINFO;
      } else if (versionAsked) {
        versionAsked = 0;
        record->CallState = KTSTATUS_VERSIONINFO;
      } else {
        record->CallState = KTSTATUS_IGNORE;
      }
      record->CallStatus = KTSTATUS_OK;
      record->LegID = 0;
      record->VersionStrings = msg.VersionStrings;
      record->MandatoryUpdate = msg.mandatory;
      break;
    }
    default:
      KLOG(LM_TRACE, "[%D]pRpcMsg->command=DEFAULT\n");
      record->CallState = KTSTATUS_NOSTATUS;
      break;
  }
  return record;
}

void KelmoMessage::translate_status(const EventText& f, const std::string& text, KTMESSAGE_STATUS* record,
                                    FollowUp& next) {
  RpcMsg& msg = *pRpcMsg;
  msg.sessionId = f.number(1);
  msg.callId = f.number(2);
  msg.status = f.number(3);
  msg.legId = -1;
  // Free legs hold 0, so call id 0 names the lowest free leg.
  for (int leg = 0; leg < kLegs; ++leg) {
    if (legCallId[leg] == msg.callId) {
      msg.legId = leg;
      break;
    }
  }
  if (msg.legId == -1) {
    KLOG(LM_TRACE, "[%D]pRpcMsg->callId [%d] couldn't resolve to a valid pRpcMsg->legId\n", msg.callId);
    msg.status = KTSTATUS_NOSTATUS;
  }
  KLOG(LM_TRACE, "[%D]pRpcMsg->command=CMD_STATUS, status [%d]\n", msg.status);
  record->LegID = msg.legId;
  switch (msg.status) {
    case KTSTATUS_CONNECTED:
    case KTSTATUS_BUSY:
    case KTSTATUS_RINGING:
    case KTSTATUS_CALLERROR:
      record->CallState = msg.status;
      record->CallStatus = KTSTATUS_OK;
      // The first party is dialled once a start, on the moderator's first
      // connect (a later "connected" of that leg, as after a hold, dials
      // nothing).
      if (msg.status == KTSTATUS_CONNECTED && msg.legId == 0 && outstanding.firstParty) {
        next.dialFirstParty = true;
      }
      break;
    case KTSTATUS_CALLENDED:
      record->CallState = KTSTATUS_LEGDROPPED;
      record->CallStatus = KTSTATUS_CALLENDED;
      break;
    case KTSTATUS_LEGDROPPED:
      record->CallState = KTSTATUS_LEGDROPPED;
      record->CallStatus = KTSTATUS_CALLENDED;
      if (msg.legId == 0) {
        // The conference ended: drop every party leg that still has a call,
        // once a start (a repeat of the report drops nothing again).
        if (!outstanding.partyDrops) break;
        outstanding.partyDrops = false;
        for (int leg = std::min(msg.legCount, kLegs - 1); leg >= 2; --leg) {
          if (legCallId[leg] != 0) next.dropLegs.push_back(leg);
        }
      } else {
        legCallId[msg.legId] = 0;
        legReserved[msg.legId] = false;
      }
      break;
    default:
      KLOG(LM_TRACE, "[%D]pRpcMsg->command=CMD_STATUS: Unhandled pRpcMsg->status [%s]\n", text);
      record->CallState = KTSTATUS_NOSTATUS;
      record->CallStatus = KTSTATUS_NOSTATUS;
      break;
  }
}

void KelmoMessage::translate_account(const EventText& f, KTMESSAGE_STATUS* record, FollowUp& next) {
  RpcMsg& msg = *pRpcMsg;
  msg.userId = f.number(1);
  msg.PinText2 = f.text(2);
  msg.PinFlag3 = f.number(3);
  msg.PinText4 = f.text(4);
  msg.resellerId = f.number(5);
  msg.PinValue6 = f.number(6);
  record->CallState = firstLoginDone ? KTSTATUS_IPRECONNECTED : KTSTATUS_BAUTH;
  record->LegID = -1;
  if (msg.userId == 0 || msg.userId == -1) {
    record->CallStatus = KTSTATUS_FAILED;
    // The refusal is reported after the session has logged out.
    next.logout = true;
    return;
  }
  record->CallStatus = KTSTATUS_OK;
  record->UserID = msg.userId;
  record->PinText2 = msg.PinText2;
  record->PinFlag3 = msg.PinFlag3;
  record->PinText4 = msg.PinText4;
  record->ResellerID = msg.resellerId;
  record->PinValue6 = msg.PinValue6;
  const int n = f.count();
  if (n > 8) {
    record->Email = f.text(7);
    record->EnableINT = f.number(8);
  }
  if (n > 9) record->Phone = f.text(9);
  if (n > 11) record->max_ports = f.number(10);
  next.getVersions = true;
}

bool KelmoMessage::dial_first_party(unsigned long generation) {
  // The mutex before the session's lock, as AddParticipant takes them.
  if (!legmutex::acquire(legMutex)) return false;
  std::unique_lock<std::mutex> lock(sessionLock);
  JabCon* handler = active_handler();
  // Taken here, under the lock: a conference asked to end since (EndSession)
  // dials nobody.
  if (pRpcMsg == nullptr || handler == nullptr || handler->generation() != generation ||
      !outstanding.firstParty) {
    lock.unlock();
    legmutex::release(legMutex);
    return true;
  }
  outstanding.firstParty = false;
  RpcMsg& msg = *pRpcMsg;
  msg.command = CMD_CALL_PARTY;
  msg.legId = 1;
  msg.callPhone = msg.partyPhone;
  msg.callExt = msg.partyExt;
  send_request(lock, legMutex);
  return true;
}
