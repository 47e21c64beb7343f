// The dispatcher thread: every event text of the session's handler is turned
// into an update of the session's RpcMsg and leg tables, the follow-up
// requests of the log-in and conference sequences, and one record for
// USER_CALLBACK.
//
// Translation and callback run under requestLock, so that a request made on
// a client thread never interleaves with them on the one RpcMsg, and a
// Logout returns only when no callback runs (except from inside one).

#include <algorithm>
#include <cstdio>

#include "EventText.h"
#include "JSH_PLAIN.h"
#include "LegMutex.h"
#include "JSH_SSL.h"
#include "kelmo/KelmoMessage.h"
#include "NetLog.h"

namespace {

void print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void log_command(const char* name) {
  KLOG(LM_TRACE, "[%D]pRpcMsg->command=%s\n", name);
}

bool valid_leg(int leg) { return leg >= 0 && leg < KelmoMessage::kLegs; }

}  // namespace

int KelmoMessage::rpc_callback_handler() {
  for (;;) {
    ACE_Message_Block* block = nullptr;
    if (getq(block) == -1) {
      // The queue was deactivated: the session object is going away.
      std::lock_guard<std::mutex> g(dispatcherLock);
      dispatcherActive = false;
      return 0;
    }
    const unsigned long generation = block->msg_priority();
    block->release();
    wake_producers();
    {
      std::lock_guard<std::recursive_mutex> lock(requestLock);
      JabCon* handler = active_handler();
      // A wake-up from a handler that has been closed since: its text went
      // with it.
      if (handler == nullptr || handler->generation() != generation) continue;
      std::string text;
      if (handler->take_text(text)) {
        handle_text(text);
      } else {
        KLOG(LM_ERROR, "[%D]rpc_callback_handler: no pending text\n");
        std::lock_guard<std::mutex> g(dispatcherLock);
        running = 0;
      }
    }
    if (dispatcher_should_stop()) {
      print("leaving rpc_callback()\n");
      return 0;
    }
  }
}

void KelmoMessage::handle_text(const std::string& text) {
  if (pRpcMsg == nullptr) return;
  const EventText fields(text);
  pRpcMsg->command = fields.number(0);
  std::printf("Request rcvd: %d\n", pRpcMsg->command);
  std::fflush(stdout);
  KTMESSAGE_STATUS* record = new KTMESSAGE_STATUS;
  bool report = true;
  translate(fields, text, record, report);
  if (!report) {
    delete record;
    return;
  }
  KLOG(LM_TRACE, "[%D]USER_CALLBACK(): CallState: %d CallStatus: %d LegID=%d\n",
             record->CallState, record->CallStatus, record->LegID);
  USER_CALLBACK(record);
}

KTCALLSTATUS KelmoMessage::call_state(int serverResult) {
  switch (serverResult) {
    case -1: return KTSTATUS_CALLBACKREJECTED;
    case 16: return KTSTATUS_DIALING;
    case 17: return KTSTATUS_BUSY;
    default: return KTSTATUS_NOSTATUS;
  }
}

void KelmoMessage::translate(const EventText& f, const std::string& text, KTMESSAGE_STATUS* record,
                             bool& report) {
  RpcMsg& msg = *pRpcMsg;
  // Repeated log-in steps after the first complete log-in.
  auto after_login = [this](int state) { return firstLoginDone ? KTSTATUS_IGNORE : state; };
  JabCon* handler = active_handler();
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
      report = msg.command != CMD_DROP_CALL;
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
      record->CallState = KTSTATUS_RECORDRESULT;
      record->CallStatus = msg.result == 16 ? KTSTATUS_OK : KTSTATUS_FAILED;
      break;
    case CMD_STATUS:
      translate_status(f, text, record);
      if (record->LegID == 0 && record->CallState == KTSTATUS_CONNECTED) {
        bool stop = false;
        dial_first_party(stop);
        if (stop) {
          report = false;
          std::lock_guard<std::mutex> g(dispatcherLock);
          running = 0;
        }
      }
      break;
    case CMD_START_SESSION:
      log_command("CMD_START_SESSION");
      msg.sessionId = f.number(1);
      msg.userId = f.number(2);
      msg.serverRef = f.number(3);
      msg.result = f.number(4);
      msg.command = CMD_CALL_PARTY;
      msg.legId = 1;
      record->CallState = call_state(msg.result);
      record->CallStatus = KTSTATUS_MSGACK;
      record->LegID = 0;
      if (msg.sessionId > 0) ConfInsert();
      break;
    case CMD_IP_CONNECT:
      log_command("CMD_IP_CONNECT");
      record->CallState = after_login(KTSTATUS_IPCONNECTION);
      record->CallStatus = f.number(2);
      if (f.number(2) == KTSTATUS_OK && handler != nullptr) handler->open_stream(nullptr);
      break;
    case CMD_IP_DISCONNECT:
      log_command("CMD_IP_DISCONNECT");
      // Behind the SOCKS relay nothing reconnects.
      if (plainHandler == nullptr) {
        int state = KTSTATUS_IPCONNECTIONPROBLEM;
        if (f.number(1) == KTSTATUS_IPCONNECTIONLOST && sslHandler != nullptr) {
          sslHandler->heartbeatSecs = heartbeatSecs;
          if (sslHandler->reconnect() == 0) state = KTSTATUS_IPCONNECTIONLOST;
        }
        record->CallState = state;
      }
      record->CallStatus = KTSTATUS_NOSTATUS;
      break;
    case CMD_JABBER_CONNECT:
      log_command("CMD_JABBER_CONNECT");
      record->CallState = after_login(KTSTATUS_JCONNECTION);
      record->CallStatus = f.number(2);
      if (f.number(2) == KTSTATUS_OK && handler != nullptr) handler->authenticate();
      break;
    case CMD_JABBER_SETAUTH:
      log_command("CMD_JABBER_SETAUTH");
      record->CallState = after_login(KTSTATUS_JAUTH);
      record->CallStatus = f.number(2);
      if (f.number(2) == KTSTATUS_OK) {
        msg.userId = -1;
        if (sslHandler != nullptr) sslHandler->set_session_ready(1);
        ValidatePin();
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
      translate_account(f, record);
      break;
    case CMD_GET_VERSION_INFO:
      log_command("CMD_GET_VERSION_INFO");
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
    default:
      KLOG(LM_TRACE, "[%D]pRpcMsg->command=DEFAULT\n");
      record->CallState = KTSTATUS_NOSTATUS;
      break;
  }
}

void KelmoMessage::translate_status(const EventText& f, const std::string& text,
                                    KTMESSAGE_STATUS* record) {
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
    KLOG(LM_TRACE,
               "[%D]pRpcMsg->callId [%d] couldn't resolve to a valid pRpcMsg->legId\n",
               msg.callId);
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
      break;
    case KTSTATUS_CALLENDED:
      record->CallState = KTSTATUS_LEGDROPPED;
      record->CallStatus = KTSTATUS_CALLENDED;
      break;
    case KTSTATUS_LEGDROPPED:
      record->CallState = KTSTATUS_LEGDROPPED;
      record->CallStatus = KTSTATUS_CALLENDED;
      if (msg.legId == 0) {
        // The conference ended: drop every party leg that still has a call.
        for (int leg = std::min(msg.legCount, kLegs - 1); leg >= 2; --leg) {
          if (legCallId[leg] != 0) RemoveParticipant(leg);
        }
      } else {
        legCallId[msg.legId] = 0;
        legReserved[msg.legId] = false;
      }
      break;
    default:
      KLOG(LM_TRACE, "[%D]pRpcMsg->command=CMD_STATUS: Unhandled pRpcMsg->status [%s]\n",
                 text.c_str());
      record->CallState = KTSTATUS_NOSTATUS;
      record->CallStatus = KTSTATUS_NOSTATUS;
      break;
  }
}

void KelmoMessage::translate_account(const EventText& f, KTMESSAGE_STATUS* record) {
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
    Logout();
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
  GetVersionInfo(0);
}

void KelmoMessage::dial_first_party(bool& stop) {
  if (!legmutex::acquire(legMutex)) {
    stop = true;
    return;
  }
  RpcMsg& msg = *pRpcMsg;
  msg.command = CMD_CALL_PARTY;
  msg.legId = 1;
  msg.callPhone = msg.partyPhone;
  msg.callExt = msg.partyExt;
  if (JabCon* handler = active_handler()) handler->jabber_rpc(&msg, false);
  legmutex::release(legMutex);
}
