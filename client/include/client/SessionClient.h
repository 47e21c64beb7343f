// The client's session object: the network library's KelmoMessage with the
// client's event callback. Records go to the installed sink; without one they
// are dropped (deleted).
#pragma once

#include <atomic>

#include "client/SessionApi.h"
#include "client/SessionHooks.h"
#include "kelmo/KelmoMessage.h"

namespace kt::client {

class SessionClient final : public KelmoMessage, public SessionApi {
 public:
  SessionClient() = default;
  // Logs out first, so that no callback reaches a half-destroyed object.
  ~SessionClient() override;

  // Install before Login and remove only after Logout (which returns once no
  // callback runs); null drops records.
  void SetRecordSink(SessionRecordSink* sink) { sink_.store(sink); }

  void USER_CALLBACK(KTMESSAGE_STATUS* status) override;

  int SetServerInfo(PROXY_TYPE proxyType, const char* host, int port, const char* proxyHost,
                    int proxyPort, int heartbeatSecs, int twoWayPing) override {
    return KelmoMessage::SetServerInfo(proxyType, host, port, proxyHost, proxyPort, heartbeatSecs,
                                       twoWayPing);
  }
  int Login(const char* userId, const char* passcode, int resellerId) override {
    return KelmoMessage::Login(userId, passcode, resellerId);
  }
  int Logout() override { return KelmoMessage::Logout(); }
  int StartSession(const char* modPhone, const char* modExt, const char* partyPhone,
                   const char* partyExt, const char* sessionNumber, const char* note) override {
    return KelmoMessage::StartSession(modPhone, modExt, partyPhone, partyExt, sessionNumber, note);
  }
  int EndSession() override { return KelmoMessage::EndSession(); }
  int AddParticipant(const char* phone, const char* extension, int* legId,
                     const char* note) override {
    return KelmoMessage::AddParticipant(phone, extension, legId, note);
  }
  int RemoveParticipant(int leg) override { return KelmoMessage::RemoveParticipant(leg); }
  int MuteParticipant(int leg) override { return KelmoMessage::MuteParticipant(leg); }
  int HoldParticipant(int leg) override { return KelmoMessage::HoldParticipant(leg); }
  int ReconnectParticipant(int leg) override { return KelmoMessage::ReconnectParticipant(leg); }
  int StartRecord(const char* recordingName, int beep) override {
    return KelmoMessage::StartRecord(recordingName, beep);
  }
  int StopRecord() override { return KelmoMessage::StopRecord(); }
  int SetUserVersionInfo(int userId, const char* version1, const char* version2,
                         const char* version3, const char* version4,
                         const char* version5) override {
    return KelmoMessage::SetUserVersionInfo(userId, version1, version2, version3, version4,
                                            version5);
  }
  int GetVersionInfo(int asked) override { return KelmoMessage::GetVersionInfo(asked); }

 private:
  std::atomic<SessionRecordSink*> sink_{nullptr};
};

}  // namespace kt::client
