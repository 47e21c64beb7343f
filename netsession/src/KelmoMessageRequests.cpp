// The request operations: each fills the session's RpcMsg under sessionLock,
// formats it there, and sends it after letting go of the lock (a direct
// connection may wait in the send for a reconnection, which the dispatcher
// must stay free to carry out). Each writes its trace text to the log before
// it sends. make_request is the frame all but AddParticipant share.
//
// A request that waited for the session and gave up without sending
// returns why (KTMSGERR_TIMEOUT, KTMSGERR_CONNECTIONERR, KTMSGERR_NOSESSION)
// and leaves nothing that awaits its answer.

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "JabCon.h"
#include "LegMutex.h"
#include "NetLog.h"
#include "kelmo/KelmoMessage.h"
#include "kelmo/ProtocolStrings.h"

namespace {

bool has_comma(const char* s) { return s != nullptr && std::strchr(s, ',') != nullptr; }

// The text, or the protocol's placeholder for a missing one.
std::string or_text(const char* s, const char* missing) { return s != nullptr ? s : missing; }
std::string or_nonempty(const char* s, const char* missing) {
  return s != nullptr && *s != '\0' ? s : missing;
}

// The one-line trace of an operation (its text ends in a line feed). The
// library writes nothing to standard output: a request the server's input
// causes would otherwise put a line there that no budget bounds.
void trace(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  KLOG(LM_TRACE, "[%D]%s\n", std::string(text));
}

bool valid_leg(int leg) { return leg >= 0 && leg < KelmoMessage::kLegs; }

void address_service(RpcMsg& msg) {
  msg.toUser = TXT_RPC_USER;
  msg.toResource = TXT_RPC_RESOURCE;
}

}  // namespace

bool KelmoMessage::session_open() const {
  if (pRpcMsg == nullptr) return false;
  return chainGeneration == 0 || !on_dispatcher_thread() || chainGeneration == handlerGeneration;
}

int KelmoMessage::send_request(std::unique_lock<std::mutex>& lock, void* releaseAfterFormat) {
  JabCon* handler = active_handler();
  SecretText text;
  std::string logText;
  const int command = pRpcMsg->command;
  const int formatted = handler != nullptr ? handler->format_rpc(*pRpcMsg, text, logText) : -1;
  legmutex::release(releaseAfterFormat);
  if (handler == nullptr) return KTMSGERR_NOSESSION;
  if (formatted != 0) return KTMSGERR_INVALIDID;
  // The dispatcher never waits in a send for a log-in that it would have to
  // carry out itself.
  const bool mayRetry = !on_dispatcher_thread();
  handler->acquire();
  lock.unlock();
  const int sent = handler->send_rpc(command, text, logText, mayRetry);
  handler->release();
  return sent;
}

void KelmoMessage::forget_unsent(int command, int leg) {
  std::lock_guard<std::mutex> lock(sessionLock);
  if (pRpcMsg == nullptr) return;
  switch (command) {
    case CMD_START_SESSION:
      outstanding.start = false;
      outstanding.firstParty = false;
      outstanding.partyDrops = false;
      break;
    case CMD_GET_VERSION_INFO:
      if (outstanding.versions > 0) --outstanding.versions;
      break;
    case CMD_CALL_PARTY:
      if (valid_leg(leg)) legReserved[leg] = false;
      break;
    default:
      break;
  }
}

template <typename Fill>
int KelmoMessage::make_request(int command, const char* traceText, Fill&& fill) {
  LogSetup::ThreadScope log(logSetup);
  std::unique_lock<std::mutex> lock(sessionLock);
  if (!session_open()) return KTMSGERR_NOSESSION;
  const int checked = fill(*pRpcMsg);
  if (checked != KTMSGERR_OK) return checked == kNothingToSend ? KTMSGERR_OK : checked;
  pRpcMsg->command = command;
  trace(traceText);
  const int sent = send_request(lock);
  if (sent != KTMSGERR_OK) forget_unsent(command);
  return sent;
}

int KelmoMessage::StartSession(const char* modPhone, const char* modExt, const char* partyPhone,
                               const char* partyExt, const char* sessionNumber, const char* note) {
  return make_request(CMD_START_SESSION, "StartSession()\n", [&](RpcMsg& msg) {
    if (has_comma(modPhone) || has_comma(modExt) || has_comma(partyPhone) || has_comma(partyExt)) {
      return KTMSGERR_INVALIDPHONENUM;
    }
    if (has_comma(sessionNumber) || has_comma(note)) return KTMSGERR_INVALIDID;
    msg.legId = 0;
    msg.modPhone = or_text(modPhone, "");
    msg.modExt = or_text(modExt, TXT_NONE);
    msg.partyPhone = or_text(partyPhone, "");
    msg.partyExt = or_text(partyExt, TXT_NONE);
    msg.sessionNumber = or_text(sessionNumber, "r");
    msg.note = or_nonempty(note, TXT_NONE);
    address_service(msg);
    msg.legCount = 1;
    // Each conference starts with every leg free.
    std::fill(std::begin(legCallId), std::end(legCallId), 0);
    std::fill(std::begin(legState), std::end(legState), 0);
    std::fill(std::begin(legReserved), std::end(legReserved), false);
    outstanding.start = true;
    outstanding.firstParty = true;
    outstanding.partyDrops = true;
    return KTMSGERR_OK;
  });
}

int KelmoMessage::EndSession() {
  LogSetup::ThreadScope log(logSetup);
  std::vector<int> busy;
  {
    std::lock_guard<std::mutex> lock(sessionLock);
    if (!session_open()) return KTMSGERR_NOSESSION;
    for (int leg = std::min(pRpcMsg->legCount, kLegs - 1); leg >= 2; --leg) {
      if (legCallId[leg] != 0) busy.push_back(leg);
    }
  }
  // Each removal sends on its own, without the lock held across the sends.
  for (int leg : busy) RemoveParticipant(leg);
  return make_request(CMD_DISCONNECT, "EndSession()\n", [this](RpcMsg&) {
    // A conference ended before its moderator answered dials nobody.
    outstanding.firstParty = false;
    return KTMSGERR_OK;
  });
}

int KelmoMessage::AddParticipant(const char* phone, const char* extension, int* legId, const char* note) {
  LogSetup::ThreadScope log(logSetup);
  if (has_comma(phone) || has_comma(extension)) return KTMSGERR_INVALIDPHONENUM;
  if (has_comma(note)) return KTMSGERR_INVALIDID;
  {
    std::lock_guard<std::mutex> lock(sessionLock);
    if (!session_open()) return KTMSGERR_NOSESSION;
  }
  // The leg mutex is taken before the session's lock (as by the dispatcher's
  // dial of the first party), and never while the lock is held.
  if (!legmutex::acquire(legMutex)) return KTMSGERR_CONNECTIONERR;
  std::unique_lock<std::mutex> lock(sessionLock);
  if (!session_open()) {
    legmutex::release(legMutex);
    return KTMSGERR_NOSESSION;
  }
  RpcMsg& msg = *pRpcMsg;
  msg.command = CMD_CALL_PARTY;
  msg.callPhone = or_text(phone, "");
  msg.callExt = or_text(extension, TXT_NONE);
  trace("AddParticipant()\n");
  // A leg is reserved when it is handed out, so that a second request made
  // before the first answer gets another one.
  int leg = 2;
  while (leg < kLegs && (legCallId[leg] != 0 || legReserved[leg])) ++leg;
  if (leg == kLegs) {
    legmutex::release(legMutex);
    if (legId != nullptr) *legId = -1;
    KLOG(LM_ERROR, "[%D]AddParticipant(): every leg is in use\n");
    return KTMSGERR_INVALIDID;
  }
  legReserved[leg] = true;
  if (legId != nullptr) *legId = leg;
  msg.legId = leg;
  msg.legCount += 1;
  msg.note = or_nonempty(note, TXT_NONE);
  const int sent = send_request(lock, legMutex);
  if (sent != KTMSGERR_OK) forget_unsent(CMD_CALL_PARTY, leg);
  return sent;
}

int KelmoMessage::RemoveParticipant(int leg) {
  return make_request(CMD_DROP_CALL, "RemoveParticipant()\n", [&](RpcMsg& msg) {
    if (!valid_leg(leg)) return KTMSGERR_INVALIDID;
    msg.legId = leg;
    msg.callId = legCallId[leg];
    return KTMSGERR_OK;
  });
}

int KelmoMessage::MuteParticipant(int leg) {
  return make_request(CMD_MUTE_CALL, "MuteParticipant(enable)\n", [&](RpcMsg& msg) {
    if (!valid_leg(leg)) return KTMSGERR_INVALIDID;
    if (legState[leg] != KTSTATUS_CONNECTED) return KTMSGERR_CONNECTIONERR;
    msg.legId = leg;
    msg.callId = legCallId[leg];
    return KTMSGERR_OK;
  });
}

int KelmoMessage::HoldParticipant(int leg) {
  return make_request(CMD_HOLD_CALL, "HoldParticipant(enable)\n", [&](RpcMsg& msg) {
    if (!valid_leg(leg)) return KTMSGERR_INVALIDID;
    if (legState[leg] != KTSTATUS_CONNECTED) {
      trace("HoldParticipant(): chan not KTSTATUS_CONNECTED\n");
      return KTMSGERR_CONNECTIONERR;
    }
    msg.legId = leg;
    msg.callId = legCallId[leg];
    return KTMSGERR_OK;
  });
}

int KelmoMessage::ReconnectParticipant(int leg) {
  return make_request(CMD_TWOWAY_CALL, "ReconnectParticipant()\n", [&](RpcMsg& msg) {
    if (!valid_leg(leg)) return KTMSGERR_INVALIDID;
    // Already two-way: nothing to undo.
    if (legState[leg] == KTSTATUS_CONNECTED) return kNothingToSend;
    msg.legId = leg;
    msg.callId = legCallId[leg];
    return KTMSGERR_OK;
  });
}

int KelmoMessage::StartRecord(const char* recordingName, int beep) {
  return make_request(CMD_RECORD_CALL, "StartRecord()\n", [&](RpcMsg& msg) {
    if (has_comma(recordingName)) return KTMSGERR_INVALIDID;
    msg.recordOn = 1;
    msg.recordName = or_text(recordingName, "");
    msg.recordBeep = beep;
    return KTMSGERR_OK;
  });
}

int KelmoMessage::StopRecord() {
  return make_request(CMD_RECORD_CALL, "StopRecord()\n", [](RpcMsg& msg) {
    msg.recordOn = 0;
    msg.recordName = "0";
    msg.recordBeep = 0;
    return KTMSGERR_OK;
  });
}

int KelmoMessage::SetUserVersionInfo(int userId, const char* version1, const char* version2,
                                     const char* version3, const char* version4, const char* version5) {
  return make_request(CMD_SET_USER_VERSION_INFO, "set user version info insert()\n", [&](RpcMsg& msg) {
    for (const char* v : {version1, version2, version3, version4, version5}) {
      if (has_comma(v)) return KTMSGERR_INVALIDID;
    }
    address_service(msg);
    msg.userId = userId;
    msg.userVersion1 = or_text(version1, "");
    msg.userVersion2 = or_text(version2, "");
    msg.userVersion3 = or_text(version3, "");
    msg.userVersion4 = or_text(version4, "");
    msg.userVersion5 = or_text(version5, "");
    return KTMSGERR_OK;
  });
}

int KelmoMessage::GetVersionInfo(int asked) {
  return make_request(CMD_GET_VERSION_INFO, "GetVersionInfo\n", [&](RpcMsg& msg) {
    versionAsked = asked;
    address_service(msg);
    ++outstanding.versions;
    return KTMSGERR_OK;
  });
}

int KelmoMessage::ValidatePin() {
  return make_request(CMD_VALIDATE_PIN, "Validation\n", [this](RpcMsg& msg) {
    address_service(msg);
    outstanding.account = true;
    return KTMSGERR_OK;
  });
}

int KelmoMessage::ConfInsert() {
  return make_request(CMD_CONF_INSERT, "conf_bill_table insert()\n", [](RpcMsg& msg) {
    address_service(msg);
    return KTMSGERR_OK;
  });
}

int KelmoMessage::GetStatus(KTMESSAGE_STATUS*, int) { return KTMSGERR_OK; }
