// The protocol core of a session handler: connection settings, log-in data,
// the stanzas it sends, the heartbeat, the connection-loss policy and the
// pending event texts for the dispatcher. The byte transport under it (TLS,
// TCP, or a test's scripted stream) is a set of virtual operations that
// JSH_SSL and JSH_PLAIN implement.
//
// Threads that enter a handler: the Login caller (configure, init), the
// connect thread (ip_connect), the reactor thread (handle_input and the
// parser), the heartbeat thread, the dispatcher (open_stream, authenticate,
// reconnect, chained requests) and every thread that makes a request.
//
// Locks, in the order they may be taken:
//   connectLock  one connect procedure at a time (held across its pauses)
//   sendLock     outText and the order of whole stanzas on the wire
//   streamLock   every read, write and close of the stream, and changes of
//                `link` (read without it); the reactor only reads under it
//                and parses outside it
//   dataLock     data_vector
//   waitLock     the pauses, the waits for the session to be accepted, and
//                the holds; every change of `link` wakes its waiters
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
  void send_rpc(int command, const SecretText& stanza, const std::string& logText, bool mayRetry);

  // Reads what the stream holds and parses it; applies the loss policy.
  // 0, or -1 once the stream is lost (the reactor stops watching it).
  int handle_input();
  // One read of the stream (`last`: nothing more is waiting), parsed and
  // traced: 0, or -1 when the stream is not well formed or passes a bound.
  int parse_input(const char* data, int length, bool last);
  int queue_data(const char* text) override;
  // The dispatcher's side of queue_data: the oldest pending text.
  bool take_text(std::string& text);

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

  // The heartbeat timer fired (on the heartbeat thread).
  void heartbeat_expired(long id);

  // Set by the dispatcher when the Jabber log-in was accepted.
  void set_session_ready(int ready);
  int session_ready() const { return sessionReady.load(); }
  Link link() const;
  bool closing() const { return shuttingDown.load(); }
  unsigned long generation() const { return generation_; }
  // The budget of the lines this connection's input causes: the dispatcher
  // charges the lines of the events it queued to it.
  std::shared_ptr<LineBudget> line_budget() const { return lineBudget; }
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
  std::list<std::string> data_vector;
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
  // The budget of the lines the server's input causes (LineBudget.h):
  // restarted by open (on the connect thread) before the reactor reads, and
  // shared with the dispatcher for the events of this connection.
  const std::shared_ptr<LineBudget> lineBudget = std::make_shared<LineBudget>();

 private:
  // Posts the wake-ups held while a read was parsed (parse_input).
  void post_held_wakeups();

  unsigned long generation_ = 0;
  int users = 0;  // under waitLock
  int wakeFd = -1;
  // The lengths of the texts queued while the reactor thread parses a read:
  // their wake-ups are posted once the read's log lines are written, so that
  // a read costs one write per log output and its lines come before the
  // dispatcher's. Only the parsing thread uses it.
  std::vector<std::size_t> heldWakeups_;
};
