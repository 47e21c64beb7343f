/*
 * Wraps a session library object with the client's rules for each request. A request is refused
 * while a connection problem flag is set; otherwise it records activity, normalises its arguments,
 * calls the session, logs success and returns a result. Some methods return 1 on any failure,
 * while others return the library's own code. The default constructor builds a SessionClient tied
 * to route_, through which session events reach the window via TakeEvent and PostEvent.
 * StartConference and AddParty each fall back to the other on one specific error code.
 */
#include "client/Message.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "win32/clock.h"
#include "win32/utf8.h"
// After the platform's headers: the session object brings in ACE.
#include <ace/Init_ACE.h>

#include "client/LogMessage.h"
#include "client/ServerDefaults.h"
#include "client/SessionClient.h"
#include "client/SessionEvent.h"
#include "client/Validation.h"

namespace kt::client {

namespace {

// Empty extensions go to the library as null, which sends its placeholder.
const char* NullIfEmpty(const char* text) { return text == nullptr || *text == '\0' ? nullptr : text; }

// Used only in log formatting, so %s never receives a null pointer.
const char* Text(const char* text) { return text == nullptr ? "" : text; }

}  // namespace

Message::Message() {
  // ACE is initialised before the session object that uses it is created.
  ACE::init();
  auto session = std::make_unique<SessionClient>(route_);
  // The raw pointer is taken before the move; session_ owns the object.
  m_pSession = session.get();
  session_ = std::move(session);
}

// ACE is initialised here too, so that the destructor's ACE::fini() always balances it.
Message::Message(std::unique_ptr<SessionApi> session) : session_(std::move(session)) { ACE::init(); }

Message::~Message() {
  // The session is destroyed while ACE is still initialised; reversing these two lines would tear
  // ACE down under it.
  session_.reset();
  ACE::fini();
}

std::unique_ptr<SessionEvent> Message::TakeEvent(LPARAM lparam) { return route_.Take(lparam); }

void Message::PostEvent(std::unique_ptr<SessionEvent> event) { route_.Post(std::move(event)); }

void Message::RecordActivity() {
  // Activity is recorded only when a recipient is attached.
  if (activity_ != nullptr) activity_->SetLastActivity(kt::clock::Time());
}

bool Message::Denied(const char* operation, const char* request) {
  // Either flag denies the request. StartConference, for example, logs "StartSession() denied: ...
  // (StartConference())".
  if (!ip_problem_.load() && !reconnect_problem_.load()) return false;
  LogMessage("%s() denied: IP Connection problem detected (%s())", operation, request);
  return true;
}

// An empty note stays empty. Otherwise it is escaped, and an escaped note over kNoteMax is cut to
// at most kNoteKeep bytes at a UTF-8 character boundary and ends with "...".
void Message::PrepareNote(std::string& note) {
  if (note.empty()) return;
  note = EscapeNote(note);
  if (note.size() > kNoteMax) {
    note.resize(kt::text::Utf8CutLength(note, kNoteKeep));
    note += "...";
  }
}

int Message::SetServerInfo(int proxyType, const char* host, int port, const char* proxyHost, int proxyPort,
                           int heartbeatSecs, int twoWayPing) {
  // The default-server mark is stored before the call, so it holds even when SetServerInfo fails.
  m_bDefaultServer.store(host != nullptr && std::strcmp(host, BuiltInServerHost()) == 0 ? 1 : 0);
  const int result = Session().SetServerInfo(static_cast<PROXY_TYPE>(proxyType), host, port, proxyHost,
                                             proxyPort, heartbeatSecs, twoWayPing);
  // Any library error becomes 1, and success becomes 0.
  if (result != KTMSGERR_OK) return 1;
  LogMessage("SetServerInfo(%d, %s, %d, %s, %d, %d, %d) = KTMSGERR_OK", proxyType, Text(host), port,
             Text(proxyHost), proxyPort, heartbeatSecs, twoWayPing);
  return 0;
}

int Message::Login(std::string& userId, const char* passcode, int resellerId) {
  // The state is set to login-requested and both problem flags are cleared before the call, so
  // Denied passes for the new session. The state stays requested even when Login fails.
  m_nConnectionState.store(kStateLoginRequested);
  ip_problem_.store(false);
  reconnect_problem_.store(false);
  if (main_window_ != nullptr) {
    main_window_->SetCallStatus("Logging on...");
    main_window_->SetMiscInfo("Initializing network connection...");
  }
  // The caller's user id is lowered and then escaped in place.
  LowerCaseText(userId);
  EscapeUserId(userId);
  LogMessage("Calling Login()...");
  RecordActivity();
  if (Session().Login(userId.c_str(), passcode, resellerId) != KTMSGERR_OK) return 1;
  LogMessage("Login() = KTMSGERR_OK");
  return 0;
}

int Message::Logout() {
  RecordActivity();
  const int result = Session().Logout() == KTMSGERR_OK ? 0 : 1;
  // The session ended and no callback runs any more: what is still queued
  // for the window belongs to it.
  if (result == 0) route_.EndGeneration();
  // The state becomes 0 after a successful logout and 1 after a failed one.
  m_nConnectionState.store(result);
  if (result == 0) LogMessage("Logout() = KTMSGERR_OK");
  return result;
}

int Message::StartConference(const char* modPhone, const char* modExt, const char* partyPhone,
                             const char* partyExt, const char* sessionNumber, std::string& note, int* legId) {
  // Denial returns KTMSGERR_CONNECTIONERR here, while EndConference returns 1.
  if (Denied("StartSession", "StartConference")) return KTMSGERR_CONNECTIONERR;
  modExt = NullIfEmpty(modExt);
  partyExt = NullIfEmpty(partyExt);
  RecordActivity();
  PrepareNote(note);
  int result = Session().StartSession(modPhone, modExt, partyPhone, partyExt, sessionNumber, note.c_str());
  if (result == KTMSGERR_OK) {
    LogMessage("StartSession() = KTMSGERR_OK");
    return 0;
  }
  // Only INPROGRESS falls back; every other error goes back to the caller as is.
  if (result != KTMSGERR_INPROGRESS) return result;

  // A conference is already running: add the party to it instead.
  LogMessage("StartSession() failed: INPROGRESS / Calling AddParticipant() instead");
  LogMessage("AddParticipant(%s,%s,&callId) called... (Message::StartConference())", Text(partyPhone),
             Text(partyExt));
  int addedLeg = 0;
  result = Session().AddParticipant(partyPhone, partyExt, &addedLeg, note.c_str());
  if (result != KTMSGERR_OK) return result;
  LogMessage("AddParticipant() = KTMSGERR_OK");
  // legId is written only on this fallback path. A direct start leaves it untouched.
  if (legId != nullptr) *legId = addedLeg;
  return 0;
}

int Message::EndConference() {
  if (Denied("EndSession", "EndConference")) return 1;
  RecordActivity();
  if (Session().EndSession() != KTMSGERR_OK) return 1;
  LogMessage("EndSession() = KTMSGERR_OK");
  return 0;
}

int Message::AddParty(const char* partyPhone, const char* partyExt, int* legId, const char* modPhone,
                      const char* modExt, const char* sessionNumber, std::string& note) {
  // The moderator and session arguments are used only if the add falls back to starting a
  // conference.
  if (Denied("AddParticipant", "AddParty")) return KTMSGERR_CONNECTIONERR;
  RecordActivity();
  modExt = NullIfEmpty(modExt);
  partyExt = NullIfEmpty(partyExt);
  PrepareNote(note);
  int result = Session().AddParticipant(partyPhone, partyExt, legId, note.c_str());
  if (result == KTMSGERR_OK) {
    LogMessage("AddParticipant() = KTMSGERR_OK");
    return 0;
  }
  // Only INVALIDPHONENUM starts a conference; other errors are returned unchanged.
  if (result != KTMSGERR_INVALIDPHONENUM) return result;

  // No conference to add to: start one with this party.
  LogMessage("AddParticipant() failed: INVALIDPHONENUM / Calling StartConference() instead");
  LogMessage("StartSession(%s,%s,%s,%s,%s) called... (Message::AddParty())", Text(modPhone), Text(modExt),
             Text(partyPhone), Text(partyExt), Text(sessionNumber));
  result = Session().StartSession(modPhone, modExt, partyPhone, partyExt, sessionNumber, note.c_str());
  if (result != KTMSGERR_OK) return result;
  LogMessage("StartSession() = KTMSGERR_OK");
  // The new conference's party is the one the library dials after the
  // moderator.
  if (legId != nullptr) *legId = 1;
  return 0;
}

// The shared steps of a simple request: deny check, activity, call, and a success log, with the
// library's code returned.
template <class Call>
int Message::Request(const char* operation, const char* request, const char* success, Call call) {
  if (Denied(operation, request)) return KTMSGERR_CONNECTIONERR;
  RecordActivity();
  const int result = call();
  if (result == KTMSGERR_OK) LogMessage("%s", success);
  return result;
}

int Message::RemoveParty(int legId) {
  return Request("RemoveParticipant", "RemoveParty", "RemoveParticipant() = KTMSGERR_OK",
                 [&] { return Session().RemoveParticipant(legId); });
}

int Message::MuteParty(int legId, bool on) {
  if (on) {
    return Request("MuteParticipant", "MuteParty", "MuteParticipant() = KTMSGERR_OK",
                   [&] { return Session().MuteParticipant(legId); });
  }
  // Turning mute off reconnects the leg; HoldParty does the same for hold off.
  return Request("ReconnectParticipant", "MuteParty", "ReconnectParticipant() = KTMSGERR_OK (MuteParty())",
                 [&] {
                   LogMessage("ReconnectParticipant(%d) called... (MuteParty())", legId);
                   return Session().ReconnectParticipant(legId);
                 });
}

int Message::HoldParty(int legId, bool on) {
  if (on) {
    return Request("HoldParticipant", "HoldParty", "HoldParticipant() = KTMSGERR_OK",
                   [&] { return Session().HoldParticipant(legId); });
  }
  return Request("ReconnectParticipant", "HoldParty", "ReconnectParticipant() = KTMSGERR_OK (HoldParty())",
                 [&] {
                   LogMessage("ReconnectParticipant(%d) called... (HoldParty())", legId);
                   return Session().ReconnectParticipant(legId);
                 });
}

int Message::StartRecord(const char* recordingName, int beep) {
  return Request("StartRecord", "StartRecord", "StartRecord() = KTMSGERR_OK",
                 [&] { return Session().StartRecord(recordingName, beep); });
}

int Message::StopRecord() {
  return Request("StopRecord", "StopRecord", "StopRecord() = KTMSGERR_OK",
                 [&] { return Session().StopRecord(); });
}

int Message::SetVersionInfo(int userId, const char* version1, const char* version2, const char* version3,
                            const char* version4, const char* version5) {
  return Request("SetUserVersionInfo", "SetVersionInfo", "SetVersionInfo() = KTMSGERR_OK", [&] {
    // The client's version, marked when the browser plug-in is installed.
    char version[64];
    // The version is cut to 63 bytes plus the terminator. For example, "3.0.1" becomes "3.0.1-ZL"
    // when ShowZL() is true.
    std::snprintf(version, sizeof version, "%s%s", Text(version1),
                  main_window_ != nullptr && main_window_->ShowZL() ? "-ZL" : "");
    return Session().SetUserVersionInfo(userId, version, version2, version3, version4, version5);
  });
}

int Message::GetVersionInfo() {
  return Request("GetVersionInfo", "GetVersionInfo", "GetVersionInfo() = KTMSGERR_OK",
                 [&] { return Session().GetVersionInfo(1); });
}

}  // namespace kt::client
