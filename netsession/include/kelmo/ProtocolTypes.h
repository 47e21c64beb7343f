// The vocabulary shared by the network library and the desktop client: call
// states, request result codes, proxy choices, command numbers, the event
// record handed to the client's callback and the session's request record.
//
// Records cross the library boundary in both directions (the library allocates
// a KTMESSAGE_STATUS with new, the client deletes it), so both sides must be
// built against this one header and one C++ runtime.
#pragma once

#include <string>

#include "kelmo/SecretText.h"
#include "qvshared/QvCommands.h"

// One numbering for the CallState and CallStatus fields of KTMESSAGE_STATUS.
// 19 and 23 carry no name and are never produced.
enum KTCALLSTATUS : int {
  KTSTATUS_IDLE = 0,
  KTSTATUS_WAITINGTODIAL = 1,
  KTSTATUS_DIALING = 2,
  KTSTATUS_CONNECTED = 3,
  KTSTATUS_BADNUMBER = 4,
  KTSTATUS_LISTENONLY = 5,
  KTSTATUS_HOLD = 6,
  KTSTATUS_BUSY = 7,
  KTSTATUS_CALLENDED = 8,
  KTSTATUS_MSGACK = 9,
  KTSTATUS_RECORDRESULT = 10,
  KTSTATUS_LEGDROPPED = 11,
  KTSTATUS_IPCONNECTION = 12,
  KTSTATUS_IPCONNECTIONLOST = 13,
  KTSTATUS_IPCONNECTIONPROBLEM = 14,
  KTSTATUS_IGNORE = 15,
  KTSTATUS_IPRECONNECTED = 16,
  KTSTATUS_JCONNECTION = 17,
  KTSTATUS_STREAMCLOSED = 18,
  KTSTATUS_JAUTH = 20,
  KTSTATUS_BAUTH = 21,
  KTSTATUS_VERSIONINFO = 22,
  KTSTATUS_SERVER_UNAVAILABLE = 24,
  KTSTATUS_OK = 25,
  KTSTATUS_FAILED = 26,
  KTSTATUS_NOSTATUS = 27,
  KTSTATUS_CALLBACKREJECTED = 28,
  KTSTATUS_RINGING = 29,
  KTSTATUS_CALLERROR = 30,
};

// Result codes of the request operations. 0x4006 is unassigned.
constexpr int KTMSGERR_OK = 0;
constexpr int KTMSGERR_INPROGRESS = 0x4001;
constexpr int KTMSGERR_INVALIDID = 0x4002;
constexpr int KTMSGERR_INVALIDPHONENUM = 0x4003;
constexpr int KTMSGERR_TIMEOUT = 0x4004;
constexpr int KTMSGERR_NOSESSION = 0x4005;
constexpr int KTMSGERR_CONNECTIONERR = 0x4007;

// How the Jabber stream reaches the server.
enum PROXY_TYPE : int {
  PROXY_DIRECT = 0,    // SSL stream straight to the server
  PROXY_SOCKS = 1,     // plain stream to the local relay, which tunnels through SOCKS5
  PROXY_HTTP = 2,      // SSL stream to the local relay, which tunnels through HTTP CONNECT
  PROXY_HTTP_ALT = 3,  // handled exactly as PROXY_HTTP
};

// Command numbers: field 0 of every request payload and of every answer or
// event text.
constexpr int CMD_RPC_REQUEST = 1;
constexpr int CMD_CALL_PARTY = 3;
constexpr int CMD_MUTE_CALL = 4;
constexpr int CMD_TWOWAY_CALL = 5;
constexpr int CMD_DROP_CALL = 6;
constexpr int CMD_HOLD_CALL = 7;
constexpr int CMD_DISCONNECT = 12;
constexpr int CMD_RECORD_CALL = 13;
constexpr int CMD_STATUS = 17;
// CMD_START_SESSION (20) is shared with the client's request record.
constexpr int CMD_IP_CONNECT = 50;
constexpr int CMD_IP_DISCONNECT = 51;
constexpr int CMD_JABBER_CONNECT = 52;
constexpr int CMD_JABBER_SETAUTH = 54;
constexpr int CMD_JABBER_CLOSE = 55;
constexpr int CMD_VALIDATE_PIN = 60;
constexpr int CMD_CONF_INSERT = 61;
constexpr int CMD_GET_VERSION_INFO = 62;
constexpr int CMD_PING = 63;
constexpr int CMD_SET_USER_VERSION_INFO = 65;

// The latest component versions, in the order the version answer's fields
// 1, 3, 2 and 4 fill them.
struct VersionStrings {
  std::string text[4];
};

// One reported event. The library allocates it with new and hands it to the
// client's callback; the client deletes it after handling, also when it
// ignores it.
struct KTMESSAGE_STATUS {
  int LegID = -1;
  int CallState = KTSTATUS_NOSTATUS;
  int CallStatus = KTSTATUS_NOSTATUS;
  int UserID = 0;
  int ResellerID = 0;
  int PinValue6 = 0;
  std::string PinText2;
  int PinFlag3 = 0;
  std::string Email;
  int EnableINT = 0;
  std::string Phone;
  std::string PinText4;
  ::VersionStrings VersionStrings;
  int MandatoryUpdate = 0;
  int max_ports = 0;
  // A record answer's conference (session id) and what it answers (1: a
  // start, 0: a stop, -1: not a record answer), as the service sent them: the
  // client matches them against the request it has outstanding.
  int RecordSession = 0;
  int RecordOn = -1;
};

// The session's one request and answer record, alive from Login to Logout.
// Requests fill it before it is formatted; answers update it.
struct RpcMsg {
  int sessionId = 0;
  int callId = 0;
  int command = 0;
  int recordOn = 0;
  int recordBeep = 0;
  int serverRef = 0;
  int userId = 0;
  int legId = 0;
  int legCount = 0;
  SecretText passcode;  // wiped when the record goes
  int resellerId = 0;
  int PinValue6 = 0;
  std::string PinText2;
  int PinFlag3 = 0;
  std::string PinText4;
  int status = 0;
  std::string toUser;
  std::string toResource;
  std::string modPhone;
  std::string modExt;
  std::string partyPhone;
  std::string partyExt;
  std::string callPhone;
  std::string callExt;
  std::string sessionNumber;
  std::string userVersion1;
  std::string userVersion2;
  std::string userVersion3;
  std::string userVersion4;
  std::string userVersion5;
  std::string note;
  int result = 0;
  std::string recordName;
  ::VersionStrings VersionStrings;
  int mandatory = 0;
};
