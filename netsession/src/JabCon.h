// The protocol core of a session handler: connection settings, log-in data,
// the stanzas it sends, the heartbeat, the connection-loss policy and the
// pending event texts for the dispatcher. The byte transport under it (TLS,
// TCP, or a test's scripted stream) is a set of virtual operations that
// JSH_SSL and JSH_PLAIN implement.
//
// Threads that enter a handler: the Login caller (configure, init), the
// connect thread (ip_connect), the reactor thread (handle_input and the
// parser), the timer thread (the heartbeat, and the deadline of an answer
// the log-in waits for), the dispatcher (open_stream, authenticate,
// reconnect, chained requests) and every thread that makes a request.
//
// Locks, in the order they may be taken:
//   connectLock  one connect procedure at a time (held across its pauses)
//   sendLock     outText and the order of whole stanzas on the wire
//   streamLock   every read, write and close of the stream, and changes of
//                `link` and `lineBudget` (read without it); the reactor only
//                reads under it and parses outside it
//   dataLock     data_vector
//   waitLock     the pauses, the waits for the session to be accepted, and
//                the holds; every change of `link` wakes its waiters
//   answerLock   the answer the log-in waits for and its alarm (taken with
//                no other lock of the handler held, except sendLock)
//
// A connection whose stream header, log-in or account check the server
// leaves unanswered for kAnswerWaitMs is ended and counted as a loss, as
// one the server dropped: nothing else would end it before its stream is
// open, and a request waiting for the session would wait for it.
//
// The handler reaches its session only through the SessionPort given to
// init (wake-ups of the dispatcher, and the reactor).
#pragma once

#include <ace/INET_Addr.h>
#include <ace/Time_Value.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HeartbeatTimer.h"
#include "LineBudget.h"
#include "SessionPort.h"
#include "StanzaText.h"
#include "XmlParse.h"
#include "kelmo/ProtocolTypes.h"
#include "kelmo/SecretText.h"

class ACE_Reactor;
class ACE_SOCK_Stream;

class JabCon : public XmlParse {
 public:
  // Where the handler's one connection stands. Changed under streamLock;
  // every change wakes whatever waits in the handler (waitChanged).
  enum class Link {
    Idle,        // configured, not started
    Connecting,  // a connect procedure runs; the connect thread owns the stream
    Connected,   // the stream is up and watched by the reactor
    Lost,        // the stream died; no longer watched, not yet reconnected
    Failed,      // a connect procedure gave up
    Closed,      // close_session ran
  };

  static constexpr int kDefaultHeartbeatSecs = 90;
  static constexpr int kReadChunk = 2048;
  static constexpr int kLossWindowSecs = 300;
  static constexpr int kLossLimit = 5;
  // How long the log-in waits for each answer of the server: to the stream
  // header, to the digest log-in and to the account check.
  static constexpr std::uint64_t kAnswerWaitMs = 30000;
  enum class Awaited { None, StreamHeader, LogIn, Account };

  JabCon();
  ~JabCon() override;

  int configure(int proxyType, const std::string& serverHost, int serverPort, const std::string& proxyHost,
                int proxyPort);

  // The port of the local relay that carries the stream (set after configure).
  void set_connect_port(int port) { connectPort = port; }

  // Starts the handler for its session: heartbeat timer, the session's
  // port, connect thread.
  virtual int init(SessionPort* session) = 0;
  // Closes the connection and destroys the handler; the handler no longer
  // exists afterwards. 1 when no connection stood, else 0.
  virtual int close_session(int flags) = 0;

  int open_stream(const char* recipient);
  int authenticate();
  int heartbeat();
  // Formats and sends one request (see format_rpc, send_rpc). For CMD_PING
  // the record is destroyed. -1 when the request has no stanza, else 0.
  int jabber_rpc(RpcMsg* msg, bool mayRetry = true);
  // The request as a stanza, and the same stanza as it may be logged. -1
  // when the command has no payload form, a text holds "," or it is too long.
  int format_rpc(const RpcMsg& msg, SecretText& stanza, std::string& logText);
  // Sends a formatted request: with retries on a direct connection (unless
  // mayRetry is false), else once; restarts the heartbeat after a success.
  // KTMSGERR_OK when it was sent, or when a send made once failed (the
  // connection's loss is reported by itself); when the wait of a retrying
  // send for the session ended without sending: KTMSGERR_TIMEOUT (its time
  // ran out), KTMSGERR_CONNECTIONERR (the connection was given up) or
  // KTMSGERR_NOSESSION (the handler closes).
  int send_rpc(int command, const SecretText& stanza, const std::string& logText, bool mayRetry);

  // Reads what the stream holds and parses it; applies the loss policy.
  // 0, or -1 once the stream is lost (the reactor stops watching it).
  int handle_input();
  // One read of the stream (`last`: nothing more is waiting), parsed and
  // traced: 0, or -1 when the stream is not well formed or passes a bound.
  int parse_input(const char* data, int length, bool last);
  int queue_data(const char* text) override;
  // The dispatcher's side of queue_data: the oldest pending text, and the
  // budget its lines are charged to (that of the connection whose input
  // made it; none for the handler's own texts, such as a connection's
  // success, failure or loss, whose number the loss policy bounds).
  bool take_text(std::string& text, std::shared_ptr<LineBudget>& budget);
  bool take_text(std::string& text) {
    std::shared_ptr<LineBudget> budget;
    return take_text(text, budget);
  }

  // A repeating heartbeat every *seconds, the first one *seconds from now:
  // the timer's id, or -1.
  virtual int schedule_timer(int* seconds);
  virtual int cancel_timer() = 0;
  // schedule_timer with heartbeatSecs.
  int schedule_heartbeat();
  virtual int reset_timer() = 0;
  void set_timer_id(long id) { timerId = id; }
  // Writes the whole buffer once: the count, or -1.
  virtual int send(const void* data, int length, int flags);
  virtual int send_retry(const void* data, int length, int flags) = 0;
  // Reads what is there, at most size bytes: the count, 0 at the end of the
  // stream, -1 on error or (errno EWOULDBLOCK) when nothing is there yet.
  virtual int recv(void* buffer, int size);

  // The heartbeat timer fired (on the timer thread).
  void heartbeat_expired(long id);
  // The alarm `alarmId` expired (on the timer thread): when the answer it
  // was armed for has not come, the connection is ended; the reactor then
  // reports the loss, saying which answer did not come.
  void answer_overdue(long alarmId);

  // Set by the dispatcher when the Jabber log-in was accepted.
  void set_session_ready(int ready);
  int session_ready() const { return sessionReady.load(); }
  Link link() const;
  bool closing() const { return shuttingDown.load(); }
  unsigned long generation() const { return generation_; }
  // The budget of the lines the current connection's input causes (none
  // between connections).
  std::shared_ptr<LineBudget> line_budget() const {
    std::lock_guard<std::mutex> g(streamLock);
    return lineBudget;
  }
  void set_generation(unsigned long g) { generation_ = g; }

  // A request thread's hold on the handler while it sends outside the
  // session's lock; close_session waits until every hold is released.
  void acquire();
  void release();

  // Read by the heartbeat and request threads, changed by the dispatcher.
  std::atomic<int> heartbeatSecs{kDefaultHeartbeatSecs};
  int twoWayPing = 0;
  std::string username;
  SecretText password;

 protected:
  // The byte transport. Reads, writes and closes are made with streamLock
  // held; resolve_host and connect_transport run on the connect thread while
  // link is Connecting, when nothing else touches the stream.
  // connectHost:connectPort into connectAddr; 0 or -1.
  virtual int resolve_host();
  // One connect attempt to connectAddr (TCP, and TLS where used); 0, or -1
  // with the stream closed again.
  virtual int connect_transport() = 0;
  // >0 bytes read, 0 end of stream, -1 with errno (EWOULDBLOCK: nothing yet).
  virtual ssize_t read_transport(void* buffer, size_t size) = 0;
  // >0 bytes written, or -1 with errno (EWOULDBLOCK: wait until the stream
  // is writable, or readable when wantRead is set).
  virtual ssize_t write_transport(const void* data, size_t size, bool& wantRead) = 0;
  // Bytes already received and decrypted but not yet read.
  virtual bool transport_pending() { return false; }
  virtual void close_transport() = 0;
  // Ends the connection at once, so that the reader sees its end.
  virtual void abort_transport() = 0;
  virtual int transport_handle() const = 0;

  // Starts a connect thread; 1 when one still runs, -1 when none can start.
  virtual int start_connect_thread() = 0;

  // The TCP connection to connectAddr (every address in turn), non-blocking
  // and without delay; 0 or -1.
  int connect_tcp(ACE_SOCK_Stream& tcp);
  // Steps of a connect procedure: Connecting while it runs; Connected once an
  // attempt succeeded (-1 instead when the handler closes meanwhile).
  void begin_connect();
  int attempt_connect();
  int mark_connected();

  // Waits until fd is ready for the events, the handler closes or the real
  // deadline passes: 1 ready, 0 timed out, -1 closing or error.
  int wait_io(int fd, short events, std::uint64_t deadlineMs);
  static std::uint64_t now_ms();
  // The installed clock's wall time.
  static ACE_Time_Value clock_now();
  // Pauses on the installed clock; true when the pause was cut short
  // because the handler is closing.
  bool pause(std::uint64_t ms);
  // Waits on the installed clock until done() or the handler closes, at most
  // ms; true unless the time ran out.
  bool wait_for(std::uint64_t ms, const std::function<bool()>& done);

  // The log-in waits for `what` from now on, at most kAnswerWaitMs; armed
  // before the stanza it answers is sent, so that no answer comes first.
  void await_answer(Awaited what);
  // Nothing is awaited any more (the connection ended, or a new one begins).
  void stop_awaiting();

  // Marks the handler closing and wakes everything that waits in it.
  void begin_close();
  // Waits until no request thread holds the handler.
  void wait_unused();
  // Closes the stream for good: 1 when no connection stood, else 0.
  int finish_close();

  virtual void log_queued(size_t size, const char* text);
  void set_link(Link next);
  // set_link with streamLock held.
  void change_link(Link next);
  static const char* link_name(Link l);
  // The stream died: stop reading it and count the loss.
  int connection_lost(const char* why);

  StanzaText outText;
  std::string connectHost;
  int connectPort = 0;
  ACE_INET_Addr connectAddr;
  std::mutex connectLock;
  ACE_Time_Value lossWindowStart;
  int lossCount = 0;
  std::string serverHost;
  int proxyType = 0;
  std::string proxyHost;
  int proxyPort = 0;
  long timerId = -1;
  SecretText digest;
  ACE_Time_Value dailyMark;
  std::atomic<int> sessionReady{0};
  int firstConnect = 1;
  int pingCounter = 0;
  struct PendingText {
    std::string text;
    std::shared_ptr<LineBudget> budget;
  };
  std::list<PendingText> data_vector;
  SessionPort* owner = nullptr;

  HeartbeatTimer timer;
  // The stream header went out on the current connection.
  std::atomic<bool> streamOpen{false};
  std::atomic<bool> shuttingDown{false};

  std::mutex sendLock;
  mutable std::mutex streamLock;
  std::mutex dataLock;
  std::mutex waitLock;
  std::condition_variable_any waitChanged;
  std::atomic<Link> link_{Link::Idle};
  // The budget of the lines the current connection's input causes
  // (LineBudget.h): a new one for each connection (mark_connected), before
  // the reactor reads it; dropped when the connection ends. The texts its
  // input made hold it too, so that it says what it left out once the last
  // of them is handled.
  std::shared_ptr<LineBudget> lineBudget = std::make_shared<LineBudget>();

 private:
  // Posts the wake-ups held while a read was parsed (parse_input).
  void post_held_wakeups();

  // The server's answer the log-in waits for, and the id of its alarm.
  // Under answerLock.
  std::mutex answerLock;
  Awaited awaited_ = Awaited::None;
  long awaitAlarm_ = -1;
  // Why the connection was ended by an alarm (for the reactor's loss line).
  std::atomic<const char*> overdue_{nullptr};
  // The server's input answered what the log-in waits for (queue_data of a
  // text the parser made).
  void answer_came(const char* text);

  unsigned long generation_ = 0;
  int users = 0;  // under waitLock
  int wakeFd = -1;
  // The lengths of the texts queued while the reactor thread parses a read:
  // their wake-ups are posted once the read's log lines are written, so that
  // a read costs one write per log output and its lines come before the
  // dispatcher's. Only the parsing thread uses it.
  std::vector<std::size_t> heldWakeups_;
};
