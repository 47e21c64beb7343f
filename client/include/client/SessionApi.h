// The operations of the network library's session object that the client
// calls. SessionClient provides them from the library; tests put a scripted
// session in its place to drive every result code.
#pragma once

#include "kelmo/ProtocolTypes.h"

namespace kt::client {

class SessionApi {
 public:
  virtual ~SessionApi() = default;

  virtual int SetServerInfo(PROXY_TYPE proxyType, const char* host, int port, const char* proxyHost,
                            int proxyPort, int heartbeatSecs, int twoWayPing) = 0;
  virtual int Login(const char* userId, const char* passcode, int resellerId) = 0;
  virtual int Logout() = 0;
  virtual int StartSession(const char* modPhone, const char* modExt, const char* partyPhone,
                           const char* partyExt, const char* sessionNumber, const char* note) = 0;
  virtual int EndSession() = 0;
  virtual int AddParticipant(const char* phone, const char* extension, int* legId,
                             const char* note) = 0;
  virtual int RemoveParticipant(int leg) = 0;
  virtual int MuteParticipant(int leg) = 0;
  virtual int HoldParticipant(int leg) = 0;
  virtual int ReconnectParticipant(int leg) = 0;
  virtual int StartRecord(const char* recordingName, int beep) = 0;
  virtual int StopRecord() = 0;
  virtual int SetUserVersionInfo(int userId, const char* version1, const char* version2,
                                 const char* version3, const char* version4,
                                 const char* version5) = 0;
  virtual int GetVersionInfo(int asked) = 0;
};

}  // namespace kt::client
