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
// proxy, a relay thread (ended at Logout). The destructor ends and joins all
// of them. Requests run on the caller's thread; none of them waits for a
// callback to end or for the dispatcher's pauses, and on a direct connection
// whose session is down one waits at most 20 s for it (see the requests).
//
// The server's certificate is checked against the system's trusted roots plus
// the PEM file named by the environment variable TESSAROVAL_CA_FILE, and must
// name the server host in its subjectAltName.
//
// The header may be included before or after the platform's win32/ headers:
// the Win32 look-alike macros that ACE defines (such as LPSECURITY_ATTRIBUTES
// and MAXIMUM_WAIT_OBJECTS) are kept to ACE's own headers, all of which that
// use them are read here.
#pragma once

#pragma push_macro("LPSECURITY_ATTRIBUTES")
#pragma push_macro("GENERIC_READ")
#pragma push_macro("FILE_SHARE_READ")
#pragma push_macro("OPEN_EXISTING")
#pragma push_macro("FILE_ATTRIBUTE_NORMAL")
#pragma push_macro("MAXIMUM_WAIT_OBJECTS")
#pragma push_macro("FILE_FLAG_OVERLAPPED")
#pragma push_macro("FILE_FLAG_SEQUENTIAL_SCAN")
#pragma push_macro("FILE_FLAG_WRITE_THROUGH")
#pragma push_macro("PIPE_WAIT")
#pragma push_macro("PIPE_NOWAIT")
#pragma push_macro("PIPE_READMODE_BYTE")
#pragma push_macro("PIPE_READMODE_MESSAGE")
#pragma push_macro("PIPE_TYPE_BYTE")
#pragma push_macro("PIPE_TYPE_MESSAGE")
#include <ace/Event.h>
#include <ace/FIFO_Recv_Msg.h>
#include <ace/FIFO_Send_Msg.h>
#include <ace/Filecache.h>
#include <ace/Handle_Ops.h>
#include <ace/MMAP_Memory_Pool.h>
#include <ace/Mem_Map.h>
#include <ace/Process.h>
#include <ace/SPIPE_Acceptor.h>
#include <ace/SPIPE_Connector.h>
#include <ace/Task.h>
#pragma pop_macro("LPSECURITY_ATTRIBUTES")
#pragma pop_macro("GENERIC_READ")
#pragma pop_macro("FILE_SHARE_READ")
#pragma pop_macro("OPEN_EXISTING")
#pragma pop_macro("FILE_ATTRIBUTE_NORMAL")
#pragma pop_macro("MAXIMUM_WAIT_OBJECTS")
#pragma pop_macro("FILE_FLAG_OVERLAPPED")
#pragma pop_macro("FILE_FLAG_SEQUENTIAL_SCAN")
#pragma pop_macro("FILE_FLAG_WRITE_THROUGH")
#pragma pop_macro("PIPE_WAIT")
#pragma pop_macro("PIPE_NOWAIT")
#pragma pop_macro("PIPE_READMODE_BYTE")
#pragma pop_macro("PIPE_READMODE_MESSAGE")
#pragma pop_macro("PIPE_TYPE_BYTE")
#pragma pop_macro("PIPE_TYPE_MESSAGE")

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
class WakeupQueue;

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
  int SetServerInfo(PROXY_TYPE proxyType, const char* host, int port, const char* proxyHost, int proxyPort,
                    int heartbeatSecs, int twoWayPing);
  // Starts a log-in: 0, or -1 for a proxy type outside 0-3 or, through a
  // proxy, a server or proxy host that is empty or longer than 63 characters.
  // Through a proxy (types 1-3) it starts the local relay first and waits at
  // most 2,000 ms for its listener. An open log-in (and its relay) is closed
  // first. The outcome arrives as events. The passcode is kept only in
  // buffers that are wiped when the log-in ends.
  int Login(const char* userId, const char* passcode, int resellerId);
  // Closes the connection and forgets the log-in; harmless when there is none.
  // Returns once no callback runs (at once when called from inside one).
  int Logout();

  // Conference requests. Each fills the session's RpcMsg and sends it on the
  // caller's thread: KTMSGERR_OK once it was handed to the connection,
  // KTMSGERR_NOSESSION without a log-in, KTMSGERR_INVALIDID for a leg outside
  // 0-255 (or no free leg), KTMSGERR_INVALIDPHONENUM for a number or extension
  // holding ",", KTMSGERR_INVALIDID for another text holding ",", and
  // KTMSGERR_CONNECTIONERR where noted.
  //
  // On a direct connection whose session is down (lost, reconnecting, its
  // log-in not yet accepted again) a request waits for the session on the
  // caller's thread, reconnecting a lost stream and looking again every 10 s,
  // for at most 20 s in all; it then returns KTMSGERR_TIMEOUT without
  // sending. It returns at once KTMSGERR_CONNECTIONERR when the connection
  // was given up (its reconnection failed or was refused) and
  // KTMSGERR_NOSESSION when the session logs out meanwhile. A connection
  // whose stream header, log-in or account check the server leaves
  // unanswered for 30 s is ended and reconnected as a lost one. Through a
  // proxy a request is sent once, and a lost stream is not reconnected: the
  // relay serves one connection per log-in (behind SOCKS the loss is final
  // at once; behind HTTP CONNECT the reconnection's tries fail, and the
  // library gives up after about a minute).
  int StartSession(const char* modPhone, const char* modExt, const char* partyPhone, const char* partyExt,
                   const char* sessionNumber, const char* note);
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
  int SetUserVersionInfo(int userId, const char* version1, const char* version2, const char* version3,
                         const char* version4, const char* version5);
  int GetVersionInfo(int asked);
  int ValidatePin();
  int ConfInsert();
  // Does nothing; 0.
  int GetStatus(KTMESSAGE_STATUS* status, int flags);

  // Called on the dispatcher thread once per reported event; the callee owns
  // (and deletes) the record. Requests, Logout and Login may be made from
  // inside it; it may wait for other threads, which can make requests
  // meanwhile.
  //
  // Every event passes through this one thread, in order. While a callback
  // runs, the events behind it wait; once 16 KiB of their texts wait, the
  // stream is read no further. So whatever the server sends next, its end of
  // the stream and a lost connection included, is noticed only once every
  // event before it has been handled: a callback that takes 50 ms a record
  // under a flood of events delays it by a minute or more. A request made in
  // that time goes out on a connection that may already be gone: it returns
  // KTMSGERR_OK, and the server never gets it. Hand the record on (as the
  // client posts it to its window) and return.
  virtual void USER_CALLBACK(KTMESSAGE_STATUS* status) = 0;

  // The session's request record; null outside a log-in. Read it only from
  // inside USER_CALLBACK.
  RpcMsg* pRpcMsg = nullptr;

  // Inside USER_CALLBACK: the request record's sessionId and callId as they
  // were when this event was reported (read under the session's lock; a
  // request on another thread may change the record meanwhile). 0 without a
  // record.
  int ReportedSessionId() const { return reportedSessionId; }
  int ReportedCallId() const { return reportedCallId; }

 protected:
  // Makes the session handlers of later log-ins with the factory (the tests'
  // scripted transports); null restores the real ones.
  void set_handler_factory(HandlerFactory* factory) { handlerFactory = factory; }

 private:
  // What the dispatcher does for one event text once the session's lock is
  // released: the requests and handler steps it chains, in the order of the
  // log-in and conference sequences.
  struct FollowUp;

  int init(void* handler);
  int svc() override;
  int rpc_callback_handler();
  KTCALLSTATUS call_state(int serverResult);
  void cnxn_callback_handler();

  // Dispatcher steps: translation of one event text under the session's
  // lock, then its follow-ups and the report without it.
  KTMESSAGE_STATUS* translate(const EventText& fields, const std::string& text, FollowUp& next);
  void translate_status(const EventText& fields, const std::string& text, KTMESSAGE_STATUS* record,
                        FollowUp& next);
  void translate_account(const EventText& fields, KTMESSAGE_STATUS* record, FollowUp& next);
  void follow_up(FollowUp& next, KTMESSAGE_STATUS* record, unsigned long generation);
  // The handler of the log-in `generation`, held (JabCon::acquire) for a
  // step outside the session's lock; null when that log-in has ended.
  JabCon* hold_handler(unsigned long generation);
  bool dial_first_party(unsigned long generation);
  // A record may go to the callback (the gate taken, its line logged), and
  // its delivery, which passes the record on and lets go of the gate.
  bool admit_report(const KTMESSAGE_STATUS& record, unsigned long generation, bool afterOwnLogout);
  void deliver_report(KTMESSAGE_STATUS* record);
  bool dispatcher_should_stop();

  // Requests: the active handler, and the send of the filled RpcMsg.
  JabCon* active_handler() const;
  // A log-in is open (under sessionLock), and for a request the dispatcher
  // chains, it is still the one the request follows from.
  bool session_open() const;
  // Sends the filled RpcMsg: formatted under the lock (releasing the given
  // mutex after that), written after it.
  int send_request(std::unique_lock<std::mutex>& lock, void* releaseAfterFormat = nullptr);
  // A request that was not sent awaits no answer: its marks go (and the leg
  // it reserved).
  void forget_unsent(int command, int leg = -1);
  // The frame of a request: with this session's log for the calling thread
  // and sessionLock held, KTMSGERR_NOSESSION without a log-in; otherwise
  // `fill` checks the arguments and fills the RpcMsg, and its KTMSGERR_OK
  // sends the message as `command` after tracing `traceText`
  // (kNothingToSend: success without a send; another code: the refusal).
  static constexpr int kNothingToSend = -1;
  template <typename Fill>
  int make_request(int command, const char* traceText, Fill&& fill);
  // Ends the open log-in; callers then wait_for_callbacks (without the lock).
  void release_session();
  void release_session_locked();
  void wait_for_callbacks();
  bool on_dispatcher_thread() const;

  JSH_SSL* sslHandler = nullptr;
  JSH_PLAIN* plainHandler = nullptr;
  ReactorTask* reactorTask = nullptr;
  void* legMutex = nullptr;  // the named mutex "_Add_Leg_Mutex_"
  int legCallId[kLegs] = {};
  int legState[kLegs] = {};
  int firstLoginDone = 0;
  std::atomic<int> heartbeatSecs{0};
  int twoWayPing = 0;
  int versionAsked = 0;
  // The requests whose first answer leads to a follow-up request, outstanding
  // from their sending until that answer is taken (sessionLock): a repeat of
  // the answer, or one never asked for, is logged and causes nothing.
  struct Outstanding {
    bool auth = false;        // the log-in stanzas of this stream
    bool account = false;     // the account check
    bool start = false;       // the conference start
    bool firstParty = false;  // the start's first party, dialled on the moderator's first connect
    bool partyDrops = false;  // the start's parties, dropped when the moderator's leg first drops
    int versions = 0;         // version requests not yet answered
  } outstanding;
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
  // The handlers' way to the dispatcher's queue and the reactor.
  std::unique_ptr<WakeupQueue> port_;
  // The session record, the leg tables, the handler pointers and the
  // settings. Held only while they are read or changed, never across a
  // send, a pause or a callback; closing a handler under it waits only for
  // the handler's own threads and holds, which never wait for it.
  // Lock order: the leg mutex, sessionLock, then dispatcherLock or gateLock.
  mutable std::mutex sessionLock;
  // The generation of the current handler; wake-ups of older ones are stale.
  unsigned long handlerGeneration = 0;
  // While the dispatcher sends the requests an event chains: the log-in they
  // belong to (read and written on the dispatcher thread only).
  unsigned long chainGeneration = 0;
  // Start and end of the dispatcher thread (running, dispatcherActive).
  std::mutex dispatcherLock;
  bool dispatcherActive = false;
  std::atomic<std::thread::id> dispatcherThread{};
  // The callback gate: records of the log-in `reportGeneration` may reach
  // USER_CALLBACK (0: none); Logout waits while one runs.
  std::mutex gateLock;
  std::condition_variable gateChanged;
  unsigned long reportGeneration = 0;
  // Written and read on the dispatcher thread only (report and the callback).
  int reportedSessionId = 0;
  int reportedCallId = 0;
  bool callbackRunning = false;
  HandlerFactory* handlerFactory = nullptr;
};
