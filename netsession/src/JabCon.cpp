#include "JabCon.h"

#include <ace/SOCK_Connector.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>

#include "JabberDigest.h"
#include "JabberStanzas.h"
#include "LogMask.h"
#include "NetLog.h"
#include "PlatformClock.h"
#include "kelmo/ProtocolStrings.h"

namespace {

// How long a connect (TCP and TLS handshake) and a stalled write may take,
// in real time: network timeouts, not pauses of the protocol.
constexpr std::uint64_t kConnectTimeoutMs = 20000;
constexpr std::uint64_t kWriteTimeoutMs = 30000;
constexpr long kDailySecs = 86400;

// "Nothing there yet" on a non-blocking stream; anything else that is not
// data is the end of the connection.
bool would_block(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EINTR; }

// The handler whose read the calling thread is parsing (parse_input).
thread_local JabCon* t_holding = nullptr;

}  // namespace

ACE_Time_Value JabCon::clock_now() {
  const auto since = netclock::now().time_since_epoch();
  const long long us = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
  return ACE_Time_Value(static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000));
}

JabCon::JabCon() : dailyMark(clock_now()) { wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

JabCon::~JabCon() {
  timer.stop();
  if (wakeFd >= 0) ::close(wakeFd);
}

int JabCon::configure(int type, const std::string& host, int port, const std::string& pHost, int pPort) {
  proxyType = type;
  if (type == PROXY_DIRECT) {
    connectHost = host;
    serverHost = host;
    connectPort = host.empty() ? 443 : port;
  } else {
    // The relay on the loopback address carries the stream to the proxy.
    connectHost = "127.0.0.1";
    connectPort = 15222;
    serverHost = host;
    proxyHost = pHost;
    proxyPort = pPort;
  }
  heartbeatSecs = kDefaultHeartbeatSecs;
  twoWayPing = 0;
  // Answers count only from the service's responder on this host.
  set_service_host(serverHost);
  return 0;
}

// ---- Stanzas -----------------------------------------------------------------

int JabCon::open_stream(const char* recipient) {
  std::lock_guard<std::mutex> g(sendLock);
  // One header per connection: a late request for an earlier connection's
  // header must not put a second one on the stream.
  if (streamOpen.load()) return 0;
  std::string header;
  if (stanza::stream_header(serverHost, recipient, header) != 0) return -1;
  outText.assign(header);
  await_answer(Awaited::StreamHeader);
  const int n = send(outText.data(), static_cast<int>(outText.size()), 0);
  if (n != -1) streamOpen = true;
  KLOG(LM_DEBUG, "[%D]BYTES sent: %d[%s]\n", n, outText);
  return 0;
}

int JabCon::authenticate() {
  if (username.empty() || password.empty()) return -1;
  std::lock_guard<std::mutex> g(sendLock);
  digest = jabber_digest(stream_id(), password.view());
  std::string text;
  if (stanza::auth_query(username, text) == 0) {
    outText.assign(text);
    const int n = send(outText.data(), static_cast<int>(outText.size()), 0);
    KLOG(LM_DEBUG, "[%D]BYTES sent: %d[%s]\n", n, outText);
  }
  // The digest travels only in wiped buffers; the log gets the stanza
  // without it.
  SecretText withDigest;
  std::string logText;
  if (stanza::auth_digest(username, digest.view(), withDigest, logText) == 0) {
    await_answer(Awaited::LogIn);
    const int n = send(withDigest.data(), static_cast<int>(withDigest.size()), 0);
    KLOG(LM_DEBUG, "[%D]BYTES sent: %d[%s]\n", n, logText);
  }
  outText.set_empty_tag(TXT_PRESENCE);
  const int n = send(outText.data(), static_cast<int>(outText.size()), 0);
  KLOG(LM_DEBUG, "[%D]BYTES sent: %d[%s]\n", n, outText);
  return 0;
}

int JabCon::heartbeat() {
  KLOG(LM_DEBUG, "[%D]Heartbeat handler\n");
  // A new connection hears nothing before its stream header.
  if (!streamOpen.load()) {
    KLOG(LM_DEBUG, "[%D]No open stream: no heartbeat\n");
    return 0;
  }
  if (twoWayPing == 0) {
    KLOG(LM_DEBUG, "[%D]Ping oneway\n");
    std::lock_guard<std::mutex> g(sendLock);
    outText.set_ping();
    if (send(outText.data(), static_cast<int>(outText.size()), 0) == -1) {
      KLOG(LM_DEBUG, "[%D]QV lost socket connect.\n");
    }
    return 0;
  }
  KLOG(LM_DEBUG, "[%D]Ping twoway\n");
  RpcMsg* ping = new RpcMsg;
  ping->command = CMD_PING;
  ping->toUser = TXT_RPC_USER;
  ping->toResource = TXT_RPC_RESOURCE;
  jabber_rpc(ping);
  return 0;
}

int JabCon::jabber_rpc(RpcMsg* msg, bool mayRetry) {
  const int command = msg->command;
  if (command == CMD_PING) ++pingCounter;
  SecretText text;
  std::string logText;
  const int formatted = format_rpc(*msg, text, logText);
  if (command == CMD_PING) delete msg;
  if (formatted != 0) return -1;
  send_rpc(command, text, logText, mayRetry);
  return 0;
}

int JabCon::format_rpc(const RpcMsg& msg, SecretText& text, std::string& logText) {
  KLOG(LM_DEBUG, "[%D]jabber_rpc temp = %s\n", stanza::rpc_recipient(msg, serverHost).c_str());
  // The ping count belongs to the heartbeat; no other request reads it.
  const int counter = msg.command == CMD_PING ? pingCounter : 0;
  if (stanza::rpc_request(msg, serverHost, counter, text, logText) != 0) {
    KLOG(LM_ERROR, "[%D]jabber_rpc: no stanza for command %d\n", msg.command);
    return -1;
  }
  return 0;
}

int JabCon::send_rpc(int command, const SecretText& text, const std::string& logText, bool mayRetry) {
  const bool retry = mayRetry && proxyType == PROXY_DIRECT && command != CMD_PING;
  const int length = static_cast<int>(text.size());
  if (command == CMD_VALIDATE_PIN) await_answer(Awaited::Account);
  const int n = retry ? send_retry(text.data(), length, 0) : send(text.data(), length, 0);
  const int error = errno;
  if (n != -1) {
    KLOG(LM_DEBUG, "[%D]BYTES sent: %d[%s]\n", n, logText);
    reset_timer();
    return KTMSGERR_OK;
  }
  KLOG(LM_DEBUG, "[%D]jabber_rpc ERROR SENDING DATA!\n");
  // A send made once says nothing of its failure: the loss it caused is
  // reported by the reactor. A retrying one that never sent says why.
  if (!retry) return KTMSGERR_OK;
  switch (error) {
    case ETIMEDOUT:
      return KTMSGERR_TIMEOUT;
    case ECANCELED:
      return KTMSGERR_NOSESSION;
    default:
      return KTMSGERR_CONNECTIONERR;
  }
}

// ---- Input and the loss policy ---------------------------------------------

int JabCon::handle_input() {
  // The lines of the reads go out together (queue_data writes them before it
  // wakes the dispatcher, whose lines follow).
  netlog::Batch batch;
  // Whatever the server sent is logged within the connection's budget.
  const std::shared_ptr<LineBudget> budget = line_budget();
  netlog::ChargeTo charge(budget.get());
  KLOG(LM_TRACE, "[%D](%t) HANDLE_INPUT ::\n");
  char buffer[kReadChunk];
  for (;;) {
    if (shuttingDown.load()) return -1;
    std::memset(buffer, 0, sizeof buffer);
    int n;
    int error;
    bool more = false;
    {
      std::lock_guard<std::mutex> g(streamLock);
      if (link_ != Link::Connected) return -1;
      n = recv(buffer, kReadChunk);
      error = errno;
      // Bytes TLS has already decrypted wake no reactor: read them now.
      if (n > 0) more = transport_pending();
    }
    if (n < 0 && would_block(error)) return 0;
    const bool done = n < kReadChunk && !more;
    if (n <= 0) {
      KLOG(LM_TRACE, "[%D]Done==%d;rb==%d;size==%d\n", done ? 1 : 0, n, kReadChunk);
      // An answer that did not come in time ended the connection.
      if (const char* why = overdue_.exchange(nullptr)) {
        errno = ETIMEDOUT;
        return connection_lost(why);
      }
      errno = error;
      return connection_lost("Connection lost");
    }
    if (parse_input(buffer, n, done) != 0) {
      errno = EPROTO;
      return connection_lost("Stream not well formed");
    }
    if (done) return 0;
  }
}

int JabCon::parse_input(const char* data, int length, bool last) {
  // The read's trace (these two lines, two of the parser's, and the raw
  // bytes), while the budget lasts; the lines the read causes are charged to
  // it as they are written.
  const bool traced =
      lineBudget == nullptr || lineBudget->admit_read(static_cast<std::size_t>(std::max(length, 0)));
  set_trace_reads(traced);
  if (traced) {
    KLOG(LM_TRACE, "[%D]Done==%d;rb==%d;size==%d\n", last ? 1 : 0, length, kReadChunk);
    KLOG(LM_TRACE, "[%D]CALL XMLCPP_Parse()\n");
  }
  // The texts the parse queues wake the dispatcher once the read's lines
  // are out, however the scope is left.
  struct Hold {
    JabCon& handler;
    JabCon* const outer = t_holding;
    explicit Hold(JabCon& h) : handler(h) { t_holding = &h; }
    ~Hold() {
      t_holding = outer;
      handler.post_held_wakeups();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  } hold(*this);
  const int parsed = XMLCPP_Parse(data, length);
  // Logged after parsing, which knows which bytes are account details and
  // which are past the trace's cap of their stanza.
  if (traced && netlog::enabled(LM_TRACE)) {
    const std::string raw = traced_input(data, length);
    KLOG(LM_TRACE, "[%D]RECV RAW[%d]::%s\n\n", length, raw);
  }
  return parsed;
}

void JabCon::post_held_wakeups() {
  if (heldWakeups_.empty()) return;
  netlog::flush();
  for (const std::size_t length : heldWakeups_) {
    if (owner != nullptr) owner->post_wakeup(generation_, length, shuttingDown);
  }
  heldWakeups_.clear();
}

int JabCon::connection_lost(const char* why) {
  // Why the connection ended is said whatever the server's input has spent.
  KLOG_OWN(LM_ERROR, "[%D]%P|%t, %p\n", why);
  stop_awaiting();
  {
    // The connection's budget says what it left out once the last text its
    // input made is handled (at once when none waits).
    std::lock_guard<std::mutex> g(streamLock);
    lineBudget.reset();
  }
  if (shuttingDown.load()) return -1;
  const ACE_Time_Value now = clock_now();
  bool givenUp = false;
  if (now.sec() - lossWindowStart.sec() > kLossWindowSecs) {
    lossWindowStart = ACE_Time_Value(now.sec());
    lossCount = 0;
  } else if (lossCount >= kLossLimit) {
    givenUp = true;
  } else {
    ++lossCount;
  }
  {
    std::lock_guard<std::mutex> g(streamLock);
    if (link_ == Link::Connected) change_link(Link::Lost);
    // Past the loss limit nothing reconnects on its own, and nothing reads
    // the stream any more: the connection closes now, not at the log-out
    // (a server that still sends would otherwise keep it open and full).
    if (givenUp && link_ == Link::Lost) close_transport();
  }
  streamOpen = false;
  // The next request waits for the reconnected session to be accepted.
  sessionReady = 0;
  queue_data(givenUp ? "51,14,27" : "51,13,27");
  return -1;
}

int JabCon::queue_data(const char* text) {
  KLOG(LM_DEBUG, "[%D]queue_data call from jabcon[%s]\n", mask_event_text(text));
  // A text the parser made from the server's input (the reactor thread
  // parsing a read of this handler) is charged to that connection's budget.
  const bool fromInput = t_holding == this;
  if (fromInput) answer_came(text);
  size_t size;
  {
    std::lock_guard<std::mutex> g(dataLock);
    data_vector.push_back({text, fromInput ? lineBudget : nullptr});
    size = data_vector.size();
  }
  log_queued(size, text);
  if (t_holding == this) {
    heldWakeups_.push_back(std::strlen(text));
    return 0;
  }
  netlog::flush();
  if (owner != nullptr) owner->post_wakeup(generation_, std::strlen(text), shuttingDown);
  return 0;
}

void JabCon::log_queued(size_t, const char*) {}

bool JabCon::take_text(std::string& text, std::shared_ptr<LineBudget>& budget) {
  std::lock_guard<std::mutex> g(dataLock);
  if (data_vector.empty()) return false;
  text = std::move(data_vector.front().text);
  budget = std::move(data_vector.front().budget);
  data_vector.pop_front();
  return true;
}

// ---- Sending -----------------------------------------------------------------

int JabCon::send(const void* data, int length, int) {
  if (length < 0) return -1;
  std::lock_guard<std::mutex> g(streamLock);
  if (link_ != Link::Connected) return -1;
  const char* at = static_cast<const char*>(data);
  size_t left = static_cast<size_t>(length);
  const std::uint64_t deadline = now_ms() + kWriteTimeoutMs;
  while (left > 0) {
    bool wantRead = false;
    const ssize_t n = write_transport(at, left, wantRead);
    if (n > 0) {
      at += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && would_block(errno) &&
        wait_io(transport_handle(), wantRead ? POLLIN : POLLOUT, deadline) == 1) {
      continue;
    }
    // Part of a stanza may be out: the stream is unusable. Ending it makes
    // the reactor report the loss, which reconnects where that is allowed.
    abort_transport();
    return -1;
  }
  return length;
}

int JabCon::recv(void* buffer, int size) {
  if (size <= 0) return 0;
  return static_cast<int>(read_transport(buffer, static_cast<size_t>(size)));
}

// ---- Heartbeat ---------------------------------------------------------------

int JabCon::schedule_heartbeat() {
  int seconds = heartbeatSecs.load();
  return schedule_timer(&seconds);
}

int JabCon::schedule_timer(int* seconds) {
  const long id = timer.schedule(*seconds);
  if (id == -1) {
    KLOG(LM_DEBUG, "[%D]Unable to schedule timer\n");
    return -1;
  }
  set_timer_id(id);
  KLOG(LM_DEBUG, "[%D]Timer #%d schedule to fire after %d sec from now.\n", static_cast<int>(id), *seconds);
  return static_cast<int>(id);
}

void JabCon::heartbeat_expired(long id) {
  const ACE_Time_Value now = clock_now();
  KLOG(LM_DEBUG, "[%D]Timer #%d fired at %d.%06d!\n", static_cast<int>(id), static_cast<int>(now.sec()),
       static_cast<int>(now.usec()));
  if (now.sec() - dailyMark.sec() > kDailySecs) {
    KLOG(LM_DEBUG, "[%D]reset timer -- resetlog\n");
    dailyMark = now;
  }
  heartbeat();
}

// ---- Answers the log-in waits for --------------------------------------------

void JabCon::await_answer(Awaited what) {
  std::lock_guard<std::mutex> g(answerLock);
  awaited_ = what;
  awaitAlarm_ = timer.arm_alarm(kAnswerWaitMs);
}

void JabCon::stop_awaiting() {
  std::lock_guard<std::mutex> g(answerLock);
  if (awaited_ == Awaited::None) return;
  awaited_ = Awaited::None;
  timer.disarm_alarm();
}

void JabCon::answer_came(const char* text) {
  const std::string_view t(text);
  std::lock_guard<std::mutex> g(answerLock);
  bool answered = false;
  switch (awaited_) {
    case Awaited::None:
      return;
    case Awaited::StreamHeader:
      answered = t.starts_with("52,");
      break;
    case Awaited::LogIn:
      answered = t.starts_with("54,");
      break;
    case Awaited::Account:
      // The account record, or an error the service answered with.
      answered = t.starts_with("60,") || t.starts_with("1,");
      break;
  }
  // The end of the stream answers whatever was awaited: the session ends.
  if (!answered && !t.starts_with("55,")) return;
  awaited_ = Awaited::None;
  timer.disarm_alarm();
}

void JabCon::answer_overdue(long alarmId) {
  static_assert(kAnswerWaitMs == 30000, "the lines below name the wait");
  const char* why = nullptr;
  {
    std::lock_guard<std::mutex> g(answerLock);
    if (awaited_ == Awaited::None || alarmId != awaitAlarm_) return;
    switch (awaited_) {
      case Awaited::StreamHeader:
        why = "No answer to the stream header within 30 s";
        break;
      case Awaited::LogIn:
        why = "No answer to the log-in within 30 s";
        break;
      default:
        why = "No answer to the account check within 30 s";
        break;
    }
    awaited_ = Awaited::None;
  }
  std::lock_guard<std::mutex> g(streamLock);
  if (link_ != Link::Connected) return;
  // The reactor sees the connection end and counts the loss with this line.
  overdue_ = why;
  abort_transport();
}

// ---- Connection state ------------------------------------------------------

void JabCon::set_session_ready(int ready) {
  sessionReady = ready;
  std::lock_guard<std::mutex> g(waitLock);
  waitChanged.notify_all();
}

JabCon::Link JabCon::link() const { return link_.load(); }

void JabCon::set_link(Link next) {
  std::lock_guard<std::mutex> g(streamLock);
  change_link(next);
}

void JabCon::change_link(Link next) {
  link_ = next;
  // A request waiting for the session, or for a reconnection, looks again.
  std::lock_guard<std::mutex> g(waitLock);
  waitChanged.notify_all();
}

const char* JabCon::link_name(Link l) {
  switch (l) {
    case Link::Idle:
      return "idle";
    case Link::Connecting:
      return "connecting";
    case Link::Connected:
      return "connected";
    case Link::Lost:
      return "lost";
    case Link::Failed:
      return "failed";
    case Link::Closed:
      return "closed";
  }
  return "?";
}

void JabCon::begin_connect() {
  set_link(Link::Connecting);
  stop_awaiting();
  overdue_ = nullptr;
  streamOpen = false;
  sessionReady = 0;
}

int JabCon::attempt_connect() {
  if (shuttingDown.load()) return -1;
  return connect_transport();
}

int JabCon::mark_connected() {
  std::lock_guard<std::mutex> g(streamLock);
  if (shuttingDown.load()) {
    close_transport();
    return -1;
  }
  streamOpen = false;
  // The new connection's input has a budget of its own.
  lineBudget = std::make_shared<LineBudget>();
  change_link(Link::Connected);
  return 0;
}

int JabCon::connect_tcp(ACE_SOCK_Stream& tcp) {
  ACE_SOCK_Connector connector;
  ACE_INET_Addr addr = connectAddr;
  addr.reset();
  const std::uint64_t deadline = now_ms() + kConnectTimeoutMs;
  // Every address of the host in turn, until one answers.
  do {
    bool ok = connector.connect(tcp, addr, &ACE_Time_Value::zero) == 0;
    if (!ok && (errno == EWOULDBLOCK || errno == EINPROGRESS)) {
      ok = wait_io(tcp.get_handle(), POLLOUT, deadline) == 1 &&
           connector.complete(tcp, nullptr, &ACE_Time_Value::zero) == 0;
    }
    if (ok) {
      tcp.enable(ACE_NONBLOCK);
      int one = 1;
      tcp.set_option(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return 0;
    }
    tcp.close();
  } while (!shuttingDown.load() && addr.next());
  return -1;
}

int JabCon::resolve_host() {
  if (connectPort <= 0 || connectPort > 65535 || connectHost.empty()) return -1;
  return connectAddr.set(static_cast<u_short>(connectPort), connectHost.c_str());
}

// ---- Waits -------------------------------------------------------------------

std::uint64_t JabCon::now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

int JabCon::wait_io(int fd, short events, std::uint64_t deadlineMs) {
  netlog::flush();  // nothing kept back while the thread waits
  for (;;) {
    if (shuttingDown.load()) return -1;
    const std::uint64_t now = now_ms();
    if (now >= deadlineMs) return 0;
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const std::uint64_t left = deadlineMs - now;
    const int r = ::poll(p, wakeFd >= 0 ? 2 : 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) return 0;
    if (wakeFd >= 0 && p[1].revents != 0) return -1;
    // An error or hang-up also ends the wait: the next call reports it.
    if (p[0].revents != 0) return 1;
  }
}

bool JabCon::wait_for(std::uint64_t ms, const std::function<bool()>& done) {
  netlog::flush();  // nothing kept back while the thread waits
  std::unique_lock<std::mutex> lock(waitLock);
  const std::uint64_t deadline = netclock::ticks() + ms;
  return netclock::wait_until(lock, waitChanged, deadline, [&] { return shuttingDown.load() || done(); });
}

bool JabCon::pause(std::uint64_t ms) {
  wait_for(ms, [] { return false; });
  return shuttingDown.load();
}

// ---- Holds and closing -----------------------------------------------------

void JabCon::acquire() {
  std::lock_guard<std::mutex> g(waitLock);
  ++users;
}

void JabCon::release() {
  std::lock_guard<std::mutex> g(waitLock);
  if (--users == 0) waitChanged.notify_all();
}

void JabCon::begin_close() {
  shuttingDown = true;
  if (wakeFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wakeFd, &one, sizeof one);
  }
  {
    std::lock_guard<std::mutex> g(waitLock);
    waitChanged.notify_all();
  }
  if (owner != nullptr) owner->wake_producers();
}

void JabCon::wait_unused() {
  netlog::flush();
  std::unique_lock<std::mutex> lock(waitLock);
  waitChanged.wait(lock, [this] { return users == 0; });
}

int JabCon::finish_close() {
  stop_awaiting();
  std::lock_guard<std::mutex> g(streamLock);
  lineBudget.reset();  // the reactor reads the stream no more
  const int hadConnection = link_ == Link::Connected || link_ == Link::Lost ? 0 : 1;
  close_transport();
  change_link(Link::Closed);
  return hadConnection;
}
