// The client's one door to the network library: owns the session object,
// keeps the connection state and turns each user-level request into the
// library operation, recording the conference panel's activity time, passing
// empty extensions as null, escaping and cutting notes, and falling back
// between starting a conference and adding a party. Successes are logged;
// failures are returned as the library's codes for the callers to handle.
//
// Used on the user-interface thread; the log-in worker only reads the
// connection state and IsDefaultServer.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "client/SessionApi.h"
#include "client/SessionHooks.h"

namespace kt::client {

class SessionClient;

// Connection states, in the order a successful log-in passes through them.
constexpr int kStateLoggedOut = 0;
constexpr int kStateLoginRequested = -4;
constexpr int kStateNetworkUp = -5;
constexpr int kStateStreamOpen = -2;
constexpr int kStateAuthenticated = -1;
constexpr int kStateLoggedIn = 1;

// A note longer than this once escaped is cut to its first kNoteKeep
// characters followed by "...".
constexpr std::size_t kNoteMax = 512;
constexpr std::size_t kNoteKeep = 508;

class Message {
 public:
  // Initialises ACE for the process and creates the library's session object.
  Message();
  // Uses `session` in place of the library's (tests).
  explicit Message(std::unique_ptr<SessionApi> session);
  ~Message();
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  // The windows around the session; each may be null (then nothing is
  // recorded or shown). Set them before the first request.
  void SetActivity(ConferenceActivity* activity) { activity_ = activity; }
  void SetMainWindow(MainWindowStatus* window) { main_window_ = window; }
  // The window the library's event records are posted to (WM_SESSION_EVENT):
  // set before the first Login, cleared (null) before the window goes.
  void SetEventWindow(HWND window) { route_.SetWindow(window); }
  // The event record of a WM_SESSION_EVENT this session posted; none for
  // an lParam of another origin.
  std::unique_ptr<SessionEvent> TakeEvent(LPARAM lparam);
  // Posts `event` to the event window as the library's callback does.
  void PostEvent(std::unique_ptr<SessionEvent> event);
  // The route the records take: what waits, and the notice being handled.
  SessionEventRoute& EventRoute() { return route_; }
  // The current session generation: records posted with an earlier one
  // belong to a session that has been logged out since.
  unsigned SessionGeneration() const { return route_.Generation(); }

  // The library's session object: null when a scripted session is in use.
  SessionClient* GetSessionClient() const { return m_pSession; }

  int GetConnectionState() const { return m_nConnectionState.load(); }
  void SetConnectionState(int state) { m_nConnectionState.store(state); }
  int IsDefaultServer() const { return m_bDefaultServer.load(); }

  // Connection-problem flags: while either is set, every request but
  // SetServerInfo, Login and Logout is refused with KTMSGERR_CONNECTIONERR.
  // Both are cleared by construction and by Login.
  void SetIpProblem(bool set) { ip_problem_.store(set); }
  void SetReconnectProblem(bool set) { reconnect_problem_.store(set); }

  // 0 when the library accepted, else 1.
  int SetServerInfo(int proxyType, const char* host, int port, const char* proxyHost, int proxyPort,
                    int heartbeatSecs, int twoWayPing);
  // `userId` is lower-cased and every "@" becomes "?"; the caller keeps that
  // form. 0 when the library accepted, else 1; the outcome comes as events.
  int Login(std::string& userId, const char* passcode, int resellerId);
  // 0 when the library accepted (state 0), else 1 (state 1: still logged in).
  // Once the library's log-out succeeded, the session generation moves on.
  int Logout();

  // `note` is escaped and, when longer than 512 characters, cut to 508 plus
  // "..."; it keeps the form that was sent. The library's code is returned.
  // When a conference is already running the party is added to it instead,
  // and `legId` (when given) receives the leg it was given.
  int StartConference(const char* modPhone, const char* modExt, const char* partyPhone, const char* partyExt,
                      const char* sessionNumber, std::string& note, int* legId = nullptr);
  // 0 when the library accepted, else 1.
  int EndConference();
  // When there is no conference to add to, one is started with the party,
  // who is then leg 1.
  int AddParty(const char* partyPhone, const char* partyExt, int* legId, const char* modPhone,
               const char* modExt, const char* sessionNumber, std::string& note);
  int RemoveParty(int legId);
  int MuteParty(int legId, bool on);
  int HoldParty(int legId, bool on);
  int StartRecord(const char* recordingName, int beep);
  int StopRecord();
  int SetVersionInfo(int userId, const char* version1, const char* version2, const char* version3,
                     const char* version4, const char* version5);
  int GetVersionInfo();

 private:
  void RecordActivity();
  // True (and logged) when a connection problem refuses the request.
  bool Denied(const char* operation, const char* request);
  // The common form of a request: refused on a connection problem (logged as
  // `operation` denied in `request`), else the activity time recorded,
  // `call` made and `success` logged when it returns KTMSGERR_OK; the
  // library's code is returned.
  template <class Call>
  int Request(const char* operation, const char* request, const char* success, Call call);
  static void PrepareNote(std::string& note);
  SessionApi& Session() { return *session_; }

  // Declared before session_: the library's session posts through it until
  // it is gone.
  SessionEventRoute route_;
  std::unique_ptr<SessionApi> session_;
  // The library's object inside session_, when it is the library's.
  SessionClient* m_pSession = nullptr;
  std::atomic<int> m_bDefaultServer{0};
  std::atomic<int> m_nConnectionState{kStateLoggedOut};
  std::atomic<bool> ip_problem_{false};
  std::atomic<bool> reconnect_problem_{false};
  ConferenceActivity* activity_ = nullptr;
  MainWindowStatus* main_window_ = nullptr;
};

}  // namespace kt::client
