// The simulator's Jabber side (libstrophe): logs in to the Jabber server as
// kqvserver@<domain>/kqvserver, hands the payload of each XML-RPC request to
// the service, and sends the service's answers and statuses back as
//   <iq type='result' id='1' to='<client>'><query xmlns='jabber:iq:rpc'>
//     <methodResponse><params><param><value><string>TEXT</string></value>
//     </param></params></methodResponse></query></iq>
// A request is
//   <iq type='set' to='kqvserver@<domain>/kqvserver' id='1'><query xmlns='jabber:iq:rpc'>
//     <methodCall><methodName>StartSession</methodName><params><param><value>
//     <string>PAYLOAD</string></value></param></params></methodCall></query></iq>
// Anything else is logged and dropped. A lost connection is made again.
#pragma once

#include <strophe.h>

#include <atomic>
#include <chrono>
#include <string>

#include "Config.h"
#include "Service.h"

namespace kqvsim {

class Responder {
 public:
  // `ready_file` (may be empty) is written once the first log-in is done.
  Responder(const ServerSettings& server, Service& service, std::string ready_file);
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // Runs until `stop` is set, then logs out. Returns the exit status.
  int run(const std::atomic<bool>& stop);

 private:
  static void on_connection(xmpp_conn_t* conn, xmpp_conn_event_t event, int error,
                            xmpp_stream_error_t* stream_error, void* self);
  static int on_request(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self);

  void connect();
  void release_connection();
  void send(const Outgoing& o);
  void write_ready_file();

  const ServerSettings server_;
  Service& service_;
  const std::string ready_file_;
  const std::string jid_;
  xmpp_ctx_t* ctx_ = nullptr;
  xmpp_conn_t* conn_ = nullptr;
  bool connected_ = false;  // logged in on conn_
  bool lost_ = false;       // conn_ has ended and waits to be released
  bool ready_written_ = false;
  std::chrono::milliseconds backoff_{100};
  SimTime reconnect_at_{};
};

}  // namespace kqvsim
