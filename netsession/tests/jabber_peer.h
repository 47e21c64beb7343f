// Another Jabber client on the rig (libstrophe, sharing no code with the
// library): it sends stanzas of its own, for example an answer forged in the
// service's form, and collects the XML-RPC answers it receives.
#pragma once

#include <strophe.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "rig_env.h"

// Owns one libstrophe context and connection and drives them only from the calling thread. Every
// wait goes through run_until, which pumps xmpp_run_once, and the static callbacks write into this
// object through the `this` pointer given as userdata. That pointer is why copying is deleted.
class JabberPeer {
 public:
  // rig_ is kept by reference, so the RigEnv must outlive the peer. The JID is built as
  // user@domain/resource.
  JabberPeer(const ktrig::RigEnv& rig, const ktrig::Account& account, const std::string& resource)
      : rig_(rig) {
    ctx_ = xmpp_ctx_new(nullptr, xmpp_get_default_logger(XMPP_LEVEL_WARN));
    conn_ = xmpp_conn_new(ctx_);
    jid_ = account.user + "@" + rig.domain + "/" + resource;
    xmpp_conn_set_jid(conn_, jid_.c_str());
    xmpp_conn_set_pass(conn_, account.password.c_str());
    // Legacy SSL starts TLS with the first byte, which matches connecting to rig_.tls_port.
    // Mandatory TLS makes libstrophe refuse a plain connection.
    xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_LEGACY_SSL | XMPP_CONN_FLAG_MANDATORY_TLS);
    xmpp_conn_set_cafile(conn_, rig.ca_file.c_str());
    // Only the element name "iq" is filtered, not the namespace or type, so results and errors
    // alike reach on_iq.
    xmpp_handler_add(conn_, on_iq, nullptr, "iq", nullptr, this);
  }
  // Waits up to 5 s for on_conn to clear connected_ after the disconnect. The connection is
  // released before the context it was made from.
  ~JabberPeer() {
    if (connected_) {
      xmpp_disconnect(conn_);
      run_until([&] { return !connected_; }, std::chrono::seconds(5));
    }
    xmpp_conn_release(conn_);
    xmpp_ctx_free(ctx_);
  }
  JabberPeer(const JabberPeer&) = delete;
  JabberPeer& operator=(const JabberPeer&) = delete;

  bool connect() {
    if (xmpp_connect_client(conn_, rig_.host.c_str(), static_cast<unsigned short>(rig_.tls_port), on_conn,
                            this) != XMPP_EOK) {
      return false;
    }
    // False on a timeout as well as on a failure event: only a CONNECT event reported by on_conn
    // makes this true.
    return run_until([&] { return connected_ || failed_; }, std::chrono::seconds(20)) && connected_;
  }
  void send_raw(const std::string& xml) {
    xmpp_send_raw(conn_, xml.data(), xml.size());
    // The predicate never holds, so this always pumps the loop for the full 50 ms. That gives time
    // to flush the bytes and take in any replies. Nothing is reported about delivery.
    run_until([] { return false; }, std::chrono::milliseconds(50));
  }
  // A request to the service, as the library writes it.
  void send_rpc(const std::string& payload) {
    // The id is always '1' and the payload goes in unescaped, so the caller must pass text that is
    // already valid XML.
    send_raw("<iq type='set' to='kqvserver@" + rig_.domain +
             "/kqvserver' id='1'><query xmlns='jabber:iq:rpc'><methodCall><methodName>StartSession"
             "</methodName><params><param><value><string>" +
             payload + "</string></value></param></params></methodCall></query></iq>");
  }
  // Runs the event loop until `count` iq replies arrived: an XML-RPC
  // answer's text, "error", or "" for any other result.
  bool wait_replies(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // `count` is a total since construction, not a number of new replies: after 2 replies,
    // wait_replies(2) returns at once.
    return run_until([&] { return replies_.size() >= count; }, limit);
  }
  const std::vector<std::string>& replies() const { return replies_; }

 private:
  // done is checked before the first pump, so a condition that already holds returns true without
  // running the loop. Each run waits at most 20 ms, so the deadline is overshot by about that plus
  // handler time.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      xmpp_run_once(ctx_, 20);
    }
    return true;
  }
  static void on_conn(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
    auto* peer = static_cast<JabberPeer*>(self);
    // Any event other than CONNECT, such as a disconnect, clears connected_ and sets failed_.
    // Nothing resets failed_.
    peer->connected_ = event == XMPP_CONN_CONNECT;
    if (event != XMPP_CONN_CONNECT) peer->failed_ = true;
  }
  // Depth-first, parent before children: returns the first element named "string". Text nodes have
  // no name and are only descended into.
  static xmpp_stanza_t* find_string(xmpp_stanza_t* stanza) {
    const char* name = xmpp_stanza_get_name(stanza);
    if (name && std::string(name) == "string") return stanza;
    for (xmpp_stanza_t* c = xmpp_stanza_get_children(stanza); c; c = xmpp_stanza_get_next(c)) {
      if (xmpp_stanza_t* found = find_string(c)) return found;
    }
    return nullptr;
  }
  static int on_iq(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    auto* peer = static_cast<JabberPeer*>(self);
    const char* type = xmpp_stanza_get_type(stanza);
    // An error reply is recorded as "error" without looking inside it.
    if (type && std::string(type) == "error") {
      peer->replies_.push_back("error");
      return 1;
    }
    xmpp_stanza_t* string = find_string(stanza);
    // The text is allocated by libstrophe from the element's text children, so it is freed with
    // the context.
    char* text = string ? xmpp_stanza_get_text(string) : nullptr;
    peer->replies_.push_back(text ? text : "");
    if (text) xmpp_free(peer->ctx_, text);
    // Returning 1 keeps the handler registered for the next iq.
    return 1;
  }

  const ktrig::RigEnv& rig_;
  xmpp_ctx_t* ctx_ = nullptr;
  xmpp_conn_t* conn_ = nullptr;
  std::string jid_;
  bool connected_ = false;
  bool failed_ = false;
  std::vector<std::string> replies_;
};
