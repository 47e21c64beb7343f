// The network library's session operations the client calls, listed once.
// SessionApi declares them, SessionClient forwards them to the library's
// KelmoMessage, and the tests' scripted session records them; each follows
// this list, so a new request is one line here and its operation in the
// library. The forwarding fails to compile when a line does not match the
// library's operation.
//
// KT_SESSION_REQUESTS(X) calls X(name, parameters, arguments) once per
// operation: the parameter list in parentheses, and the same names as an
// argument list.
#pragma once

#include "kelmo/ProtocolTypes.h"

// clang-format off
#define KT_SESSION_REQUESTS(X)                                                                       \
  X(SetServerInfo,                                                                                   \
    (PROXY_TYPE proxyType, const char* host, int port, const char* proxyHost, int proxyPort,         \
     int heartbeatSecs, int twoWayPing),                                                             \
    (proxyType, host, port, proxyHost, proxyPort, heartbeatSecs, twoWayPing))                        \
  X(Login, (const char* userId, const char* passcode, int resellerId), (userId, passcode, resellerId)) \
  X(Logout, (), ())                                                                                  \
  X(StartSession,                                                                                    \
    (const char* modPhone, const char* modExt, const char* partyPhone, const char* partyExt,         \
     const char* sessionNumber, const char* note),                                                   \
    (modPhone, modExt, partyPhone, partyExt, sessionNumber, note))                                   \
  X(EndSession, (), ())                                                                              \
  X(AddParticipant, (const char* phone, const char* extension, int* legId, const char* note),        \
    (phone, extension, legId, note))                                                                 \
  X(RemoveParticipant, (int leg), (leg))                                                             \
  X(MuteParticipant, (int leg), (leg))                                                               \
  X(HoldParticipant, (int leg), (leg))                                                               \
  X(ReconnectParticipant, (int leg), (leg))                                                          \
  X(StartRecord, (const char* recordingName, int beep), (recordingName, beep))                       \
  X(StopRecord, (), ())                                                                              \
  X(SetUserVersionInfo,                                                                              \
    (int userId, const char* version1, const char* version2, const char* version3,                   \
     const char* version4, const char* version5),                                                    \
    (userId, version1, version2, version3, version4, version5))                                       \
  X(GetVersionInfo, (int asked), (asked))
// clang-format on
