/*
 * Drives the Jabber connection with libstrophe in one loop. Each pass of run connects when there
 * is no connection and the reconnect time has come, and sends the service's due statuses while
 * logged in. It then waits in xmpp_run_once no longer than the next status or reconnect.
 * on_connection and on_request are libstrophe callbacks that run inside xmpp_run_once with the
 * Responder as user data; they set connected_ and lost_ and hand request payloads to
 * Service::handle. A lost connection is released after the step returns, and the next attempt
 * waits a backoff that doubles up to 2 s and resets on log-in.
 */
#include "Responder.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "Log.h"

namespace kqvsim {
namespace {

constexpr char kResource[] = "kqvserver";
constexpr char kRpcNs[] = "jabber:iq:rpc";
constexpr char kMethodName[] = "StartSession";
constexpr std::chrono::milliseconds kMaxBackoff{2000};

// Every answer goes out at once: libstrophe leaves Nagle's algorithm on, and
// an answer written while the server's acknowledgement of the previous one is
// delayed would otherwise wait for it (40 ms on Linux).
int no_delay(xmpp_conn_t*, void* sock) {
  // `sock` points at the connection's socket descriptor; setsockopt's result (0, or -1 on failure)
  // is handed back to libstrophe.
  const int fd = *static_cast<int*>(sock);
  const int one = 1;
  return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A text that libstrophe allocated.
struct StropheText {
  xmpp_ctx_t* ctx;
  char* text;
  ~StropheText() {
    if (text) xmpp_free(ctx, text);
  }
  // A null text reads as an empty string, so a methodName without text compares unequal to
  // StartSession.
  std::string str() const { return text ? std::string(text) : std::string(); }
};

xmpp_stanza_t* child(xmpp_stanza_t* parent, const char* name) {
  // A null parent gives null, so lookups can be chained without checking each level.
  return parent ? xmpp_stanza_get_child_by_name(parent, name) : nullptr;
}

// The payload of an XML-RPC request, or nothing with the reason in `why`.
std::optional<std::string> request_payload(xmpp_ctx_t* ctx, xmpp_stanza_t* iq, std::string& why) {
  xmpp_stanza_t* call = child(xmpp_stanza_get_child_by_name_and_ns(iq, "query", kRpcNs), "methodCall");
  if (!call) {
    why = "no XML-RPC call";
    return std::nullopt;
  }
  xmpp_stanza_t* name = child(call, "methodName");
  if (!name || StropheText{ctx, xmpp_stanza_get_text(name)}.str() != kMethodName) {
    why = "method is not StartSession";
    return std::nullopt;
  }
  // Any missing level along params/param/value/string yields null through child, so one check
  // covers the whole path; only the first matching element at each level is read.
  xmpp_stanza_t* str = child(child(child(child(call, "params"), "param"), "value"), "string");
  if (!str) {
    why = "no string parameter";
    return std::nullopt;
  }
  // A string element without text gives an empty payload rather than no payload.
  return StropheText{ctx, xmpp_stanza_get_text(str)}.str();
}

// Appends a new element named `name` to `parent` and returns it (owned by the parent).
xmpp_stanza_t* add_element(xmpp_ctx_t* ctx, xmpp_stanza_t* parent, const char* name,
                           const char* ns = nullptr) {
  xmpp_stanza_t* e = xmpp_stanza_new(ctx);
  xmpp_stanza_set_name(e, name);
  if (ns) xmpp_stanza_set_ns(e, ns);
  xmpp_stanza_add_child(parent, e);
  // The parent now holds its own reference, so dropping ours leaves the returned pointer valid
  // while the parent lives.
  xmpp_stanza_release(e);
  return e;
}

}  // namespace

Responder::Responder(const ServerSettings& server, Service& service, std::string ready_file)
    : server_(server),
      service_(service),
      ready_file_(std::move(ready_file)),
      jid_(std::string("kqvserver@") + server.domain + "/" + kResource) {
  // If xmpp_ctx_new fails, ctx_ stays null, and run reports it and returns 1.
  xmpp_initialize();
  ctx_ = xmpp_ctx_new(nullptr, xmpp_get_default_logger(XMPP_LEVEL_WARN));
}

Responder::~Responder() {
  // The connection is released before the context that created it is freed.
  release_connection();
  if (ctx_) xmpp_ctx_free(ctx_);
  xmpp_shutdown();
}

int Responder::run(const std::atomic<bool>& stop) {
  if (!ctx_) {
    log_line("cannot create the XMPP context");
    return 1;
  }
  reconnect_at_ = SimClock::now();
  while (!stop.load()) {
    SimTime now = SimClock::now();
    if (!conn_ && now >= reconnect_at_) connect();
    if (connected_) {
      for (const Outgoing& o : service_.due(now)) send(o);
    }
    // Wait for input, but no longer than the next status or reconnect.
    SimTime wake = now + std::chrono::milliseconds(100);
    // Example: with the next status 30 ms away, the wait is 30 ms instead of 100.
    if (connected_ && service_.next_due()) wake = std::min(wake, *service_.next_due());
    if (!conn_) wake = std::min(wake, reconnect_at_);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    // The clamp to at least 1 ms keeps a wake time already past from becoming a negative count
    // cast to unsigned long.
    xmpp_run_once(ctx_, static_cast<unsigned long>(std::max<long long>(wait, 1)));
    // The release happens here, outside libstrophe's callbacks. Example: a backoff of 100 ms
    // reconnects 100 ms later and sets 200 ms. After 100, 200, 400, 800 and 1600 ms it stays at
    // 2000.
    if (lost_) {
      release_connection();
      reconnect_at_ = SimClock::now() + backoff_;
      backoff_ = std::min(backoff_ * 2, kMaxBackoff);
    }
  }
  if (conn_ && connected_) {
    log_line("logging out");
    xmpp_disconnect(conn_);
    // A clean log-out waits up to 2 s for the disconnect event to set lost_.
    const SimTime limit = SimClock::now() + std::chrono::seconds(2);
    while (!lost_ && SimClock::now() < limit) xmpp_run_once(ctx_, 50);
  }
  release_connection();
  log_line("stopped");
  return 0;
}

void Responder::connect() {
  conn_ = xmpp_conn_new(ctx_);
  if (!conn_) {
    log_line("cannot create an XMPP connection");
    lost_ = true;
    return;
  }
  xmpp_conn_set_jid(conn_, jid_.c_str());
  xmpp_conn_set_pass(conn_, server_.password.c_str());
  // Stream management is always off. With tls the connection uses legacy SSL, with TLS required;
  // without it TLS is disabled.
  long flags = XMPP_CONN_FLAG_DISABLE_SM;
  flags |=
      server_.tls ? (XMPP_CONN_FLAG_LEGACY_SSL | XMPP_CONN_FLAG_MANDATORY_TLS) : XMPP_CONN_FLAG_DISABLE_TLS;
  xmpp_conn_set_flags(conn_, flags);
  xmpp_conn_set_sockopt_callback(conn_, no_delay);
  if (server_.tls && !server_.ca_file.empty()) xmpp_conn_set_cafile(conn_, server_.ca_file.c_str());
  if (xmpp_connect_client(conn_, server_.host.c_str(), static_cast<unsigned short>(server_.port),
                          on_connection, this) != XMPP_EOK) {
    log_line("cannot connect to " + server_.host + ":" + std::to_string(server_.port));
    // A failed start counts as a lost connection, so run applies the backoff before the next
    // attempt.
    lost_ = true;
  }
}

void Responder::release_connection() {
  if (conn_) xmpp_conn_release(conn_);
  conn_ = nullptr;
  connected_ = false;
  lost_ = false;
}

void Responder::on_connection(xmpp_conn_t* conn, xmpp_conn_event_t event, int error, xmpp_stream_error_t*,
                              void* self) {
  auto* r = static_cast<Responder*>(self);
  if (event == XMPP_CONN_CONNECT) {
    r->connected_ = true;
    // A successful log-in resets the backoff, so the next loss retries after 100 ms.
    r->backoff_ = std::chrono::milliseconds(100);
    // Only iq stanzas of type set reach on_request; the handler is added again on each new
    // connection.
    xmpp_handler_add(conn, on_request, nullptr, "iq", "set", r);
    xmpp_stanza_t* presence = xmpp_presence_new(r->ctx_);
    xmpp_send(conn, presence);
    xmpp_stanza_release(presence);
    log_line("logged in as " + r->jid_ + " on " + r->server_.host + ":" + std::to_string(r->server_.port) +
             (r->server_.tls ? " (TLS)" : " (plain)"));
    // Only the first log-in writes the ready file; reconnects do not.
    if (!r->ready_written_) r->write_ready_file();
    return;
  }
  if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) {
    // connected_ is still unchanged here, which tells a loss after log-in from a failed log-in.
    log_line(std::string(r->connected_ ? "connection lost" : "log-in failed") +
             (error ? " (error " + std::to_string(error) + ")" : std::string()));
    r->connected_ = false;
    r->lost_ = true;
  }
}

int Responder::on_request(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
  auto* r = static_cast<Responder*>(self);
  const char* from = xmpp_stanza_get_from(stanza);
  std::string why;
  const std::optional<std::string> payload = request_payload(r->ctx_, stanza, why);
  if (!from || !payload) {
    log_line("dropped iq from " + (from ? printable(from) : std::string("(no sender)")) + ": " +
             (from ? why : "no sender"));
    // Returning 1 keeps the handler installed for later requests.
    return 1;
  }
  for (const Outgoing& o : r->service_.handle(from, *payload, SimClock::now())) r->send(o);
  return 1;
}

void Responder::send(const Outgoing& o) {
  // Answers and statuses produced while logged out are discarded, not queued.
  if (!conn_ || !connected_) return;
  xmpp_stanza_t* iq = xmpp_iq_new(ctx_, "result", "1");
  xmpp_stanza_set_to(iq, o.to.c_str());
  xmpp_stanza_t* e = add_element(ctx_, iq, "query", kRpcNs);
  // Each pass nests the next element in the previous one, so e ends at the innermost string
  // element.
  for (const char* name : {"methodResponse", "params", "param", "value", "string"})
    e = add_element(ctx_, e, name);
  xmpp_stanza_t* text = xmpp_stanza_new(ctx_);
  xmpp_stanza_set_text(text, o.text.c_str());
  xmpp_stanza_add_child(e, text);
  xmpp_stanza_release(text);
  xmpp_send(conn_, iq);
  xmpp_stanza_release(iq);
}

void Responder::write_ready_file() {
  // The flag is set before writing, so a failed write is logged once and not retried on a later
  // log-in.
  ready_written_ = true;
  log_line("ready");
  if (ready_file_.empty()) return;
  // Writing to a .tmp file and then renaming it means a watcher sees either no ready file or a
  // complete one.
  const std::string tmp = ready_file_ + ".tmp";
  bool ok = false;
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    ok = std::fputs("ready\n", f) >= 0;
    // fclose runs even when fputs failed, and its own failure also counts.
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok || std::rename(tmp.c_str(), ready_file_.c_str()) != 0) {
    log_line("cannot write the ready file " + ready_file_);
  }
}

}  // namespace kqvsim
