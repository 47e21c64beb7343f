// The session object of the network library: one moderator's session with
// the service. The client configures the server and proxy, logs in, sends
// conference requests and receives every result and state change through
// USER_CALLBACK, which it overrides.
//
//   ACE::init();
//   SessionClient session;                  // derives from KelmoMessage
//   session.SetServerInfo(PROXY_DIRECT, "conf.example.com", 5223, "", 0, 0, 0);
//   session.Login("4711", "1234", 7);       // results arrive as callbacks
//   ...
//   session.Logout();                       // no callback runs after this returns
//   // destroy, then ACE::fini()
//
// Threads: a reactor thread (reads the stream) for the object's life, a
// dispatcher thread (translates events and runs USER_CALLBACK) from the first
// Login, and per log-in a connect thread, a heartbeat thread and, through a
// proxy, a relay thread (ended at Logout). The
// destructor ends and joins all of them. Requests run on the caller's thread.
//
// The server's certificate is checked against the system's trusted roots plus
// the PEM file named by the environment variable TESSAROVAL_CA_FILE, and must
// name the server host.
//
// This header brings in ACE, whose Win32 look-alike macros (such as
// LPSECURITY_ATTRIBUTES and MAXIMUM_WAIT_OBJECTS) clash with the platform's
// win32/ headers: include those first.
#pragma once

#include <ace/Task.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "kelmo/LogSetup.h"
#include "kelmo/ProtocolTypes.h"

class ACE_Reactor;
class EventText;
class JabCon;
class JSH_SSL;
class JSH_PLAIN;
class ReactorTask;
class RelayTask;
class HandlerFactory;

// The environment variable that names an extra file of trusted roots (PEM).
inline constexpr char KELMO_CA_FILE_VARIABLE[] = "TESSAROVAL_CA_FILE";

class KelmoMessage : public ACE_Task<ACE_MT_SYNCH> {
 public:
  static constexpr int kLegs = 256;

  KelmoMessage();
  // Logs out if the client did not; ends and joins every thread. Log out
  // before the subclass is destroyed, so that no callback can reach it.
  ~KelmoMessage() override;
  KelmoMessage(const KelmoMessage&) = delete;
  KelmoMessage& operator=(const KelmoMessage&) = delete;

  // Stores the settings the next Login uses (null texts read as empty); 0.
  int SetServerInfo(PROXY_TYPE proxyType, const char* host, int port, const char* proxyHost,
                    int proxyPort, int heartbeatSecs, int twoWayPing);
  // Starts a log-in: 0, or -1 for a proxy type outside 0-3 or, through a
  // proxy, a server or proxy host that is empty or longer than 63 characters.
  // Through a proxy (types 1-3) it starts the local relay first and waits at
  // most 2,000 ms for its listener. An open log-in (and its relay) is closed
  // first. The outcome arrives as events.
  int Login(const char* userId, const char* passcode, int resellerId);
  // Closes the connection and forgets the log-in; harmless when there is none.
  int Logout();

  // Conference requests. Each fills the session's RpcMsg and sends it on the
  // caller's thread: KTMSGERR_OK once it was handed to the connection,
  // KTMSGERR_NOSESSION without a log-in, KTMSGERR_INVALIDID for a leg outside
  // 0-255 (or no free leg), KTMSGERR_INVALIDPHONENUM for a number or extension
  // holding ",", KTMSGERR_INVALIDID for another text holding ",", and
  // KTMSGERR_CONNECTIONERR where noted.
  int StartSession(const char* modPhone, const char* modExt, const char* partyPhone,
                   const char* partyExt, const char* sessionNumber, const char* note);
  int EndSession();
  // KTMSGERR_CONNECTIONERR when the leg mutex cannot be taken.
  int AddParticipant(const char* phone, const char* extension, int* legId, const char* note);
  int RemoveParticipant(int leg);
  // KTMSGERR_CONNECTIONERR unless the leg is connected (two-way).
  int MuteParticipant(int leg);
  int HoldParticipant(int leg);
  int ReconnectParticipant(int leg);
  int StartRecord(const char* recordingName, int beep);
  int StopRecord();
  int SetUserVersionInfo(int userId, const char* version1, const char* version2,
                         const char* version3, const char* version4, const char* version5);
  int GetVersionInfo(int asked);
  int ValidatePin();
  int ConfInsert();
  // Does nothing; 0.
  int GetStatus(KTMESSAGE_STATUS* status, int flags);

  // Called on the dispatcher thread once per reported event; the callee owns
  // (and deletes) the record. Requests may be made from inside it.
  virtual void USER_CALLBACK(KTMESSAGE_STATUS* status) = 0;

  // The session's request record; null outside a log-in. Read it only from
  // inside USER_CALLBACK.
  RpcMsg* pRpcMsg = nullptr;

 protected:
  // Makes the session handlers of later log-ins with the factory (the tests'
  // scripted transports); null restores the real ones.
  void set_handler_factory(HandlerFactory* factory) { handlerFactory = factory; }

 private:
  friend class JabCon;

  int init(void* handler);
  int svc() override;
  int rpc_callback_handler();
  KTCALLSTATUS call_state(int serverResult);
  void cnxn_callback_handler();

  // Dispatcher steps (translation of one event text).
  void handle_text(const std::string& text);
  void translate(const EventText& fields, const std::string& text, KTMESSAGE_STATUS* record,
                 bool& report);
  void translate_status(const EventText& fields, const std::string& text, KTMESSAGE_STATUS* record);
  void translate_account(const EventText& fields, KTMESSAGE_STATUS* record);
  void dial_first_party(bool& stop);
  bool dispatcher_should_stop();

  // Requests: the active handler, and the send of the filled RpcMsg.
  JabCon* active_handler() const;
  // Sends the filled RpcMsg: formatted under the lock (releasing the given
  // mutex after that), written after it.
  int send_request(std::unique_lock<std::recursive_mutex>& lock, void* releaseAfterFormat = nullptr);
  void release_session();
  bool on_dispatcher_thread() const;

  // Wake-ups of the dispatcher. A handler posts one per event text; the
  // wait for room in the queue ends early once the handler is closing.
  int post_wakeup(unsigned long generation, size_t length, const std::atomic<bool>& abandon);
  void wake_producers();

  JSH_SSL* sslHandler = nullptr;
  JSH_PLAIN* plainHandler = nullptr;
  ReactorTask* reactorTask = nullptr;
  void* legMutex = nullptr;  // the named mutex "_Add_Leg_Mutex_"
  int legCallId[kLegs] = {};
  int legState[kLegs] = {};
  int firstLoginDone = 0;
  int heartbeatSecs = 0;
  int twoWayPing = 0;
  int versionAsked = 0;
  std::string serverHost;
  int serverPort = 0;
  int proxyType = 0;
  std::string proxyHost;
  int proxyPort = 0;
  RelayTask* relayTask = nullptr;
  int running = 0;
  LogSetup logSetup;

  // Legs handed out by AddParticipant whose dial answer has not come yet.
  bool legReserved[kLegs] = {};
  // The library's reactor, driven by reactorTask's thread.
  ACE_Reactor* reactor_ = nullptr;
  // Serialises the RpcMsg, the leg tables, the handler pointers and the
  // dispatcher's translation and callback; recursive because the callback
  // and the dispatcher's chained requests re-enter the request operations.
  mutable std::recursive_mutex requestLock;
  // The generation of the current handler; wake-ups of older ones are stale.
  unsigned long handlerGeneration = 0;
  // Start and end of the dispatcher thread (running, dispatcherActive).
  std::mutex dispatcherLock;
  bool dispatcherActive = false;
  std::atomic<std::thread::id> dispatcherThread{};
  // Producers waiting for room in the queue.
  std::mutex spaceLock;
  std::condition_variable spaceFreed;
  HandlerFactory* handlerFactory = nullptr;
};
