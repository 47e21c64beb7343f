/*
 * Builds the protocol's stanzas as text. Each builder clears its output, appends protocol template
 * parts with caller values escaped, and rejects a result longer than kMaxStanza by clearing it and
 * returning -1. Builders that carry a secret write into SecretText with room reserved up front,
 * and also fill a log text that leaves the secret out.
 */
#include "JabberStanzas.h"

#include "RpcPayload.h"
#include "StanzaText.h"
#include "kelmo/ProtocolStrings.h"

namespace stanza {

namespace {

// Appends value with & < > ' written as entities.
template <class Out>
void append_escaped(Out& out, std::string_view value) {
  // `plain` marks the start of the run that needs no escaping, so the run is copied in one piece.
  // For "a<b", "a" is appended, then "&lt;", then "b".
  size_t plain = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char* entity = nullptr;
    switch (value[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '\'':
        entity = "&apos;";
        break;
      default:
        continue;
    }
    out += value.substr(plain, i - plain);
    out += entity;
    plain = i + 1;
  }
  out += value.substr(plain);
}

// Appends a protocol template whose one "%s" is filled with value, escaped.
template <class Out>
void append_filled(Out& out, std::string_view format, std::string_view value) {
  // The template text before and after "%s" is copied unchanged; only value is escaped.
  const size_t at = format.find("%s");
  out += format.substr(0, at);
  append_escaped(out, value);
  out += format.substr(at + 2);
}

template <class Out>
void append_request(Out& out, std::string_view recipient, std::string_view payload) {
  append_filled(out, TXT_RPC_SET_HEAD, recipient);
  append_filled(out, TXT_METHOD_CALL_HEAD, TXT_METHOD_NAME);
  append_filled(out, TXT_STRING_PARAM, payload);
  out += TXT_METHOD_CALL_TAIL;
}

template <class Out>
int bounded(Out& out) {
  // An oversized stanza is cleared, so no partial text is left behind.
  if (out.size() <= kMaxStanza) return 0;
  out.clear();
  return -1;
}

// Room for a stanza of these parts once each is escaped (at most six bytes
// for one), so that building it moves no secret through a smaller buffer.
size_t room(std::initializer_list<std::string_view> parts) {
  size_t n = 0;
  // Six bytes per input byte covers the longest entity, "&apos;", so the later appends never
  // reallocate.
  for (std::string_view p : parts) n += 6 * p.size();
  return n;
}

}  // namespace

std::string xml_escape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  append_escaped(out, value);
  return out;
}

int stream_header(std::string_view serverHost, const char* recipient, std::string& out) {
  out.clear();
  out += TXT_LT;
  out += TXT_STREAM_HEADER;
  // A given recipient is appended as it is, unescaped and with no quotes added; otherwise the
  // server host is escaped and quoted.
  if (recipient) {
    out += recipient;
  } else {
    out += '\'';
    append_escaped(out, serverHost);
    out += '\'';
  }
  out += TXT_GT;
  return bounded(out);
}

int auth_query(std::string_view username, std::string& out) {
  out.clear();
  out += TXT_LT;
  out += TXT_AUTH_QUERY_HEAD;
  append_escaped(out, username);
  out += TXT_AUTH_QUERY_TAIL;
  out += TXT_GT;
  return bounded(out);
}

int auth_digest(std::string_view username, std::string_view digest, SecretText& out, std::string& logText) {
  out.clear();
  logText.clear();
  if (digest.empty()) return -1;
  std::string head = TXT_LT;
  head += TXT_AUTH_SET_HEAD;
  append_escaped(head, username);
  head += TXT_AUTH_DIGEST_OPEN;
  std::string tail = TXT_AUTH_DIGEST_TAIL;
  tail += TXT_GT;
  out.reserve(head.size() + tail.size() + room({digest}));
  out += head;
  append_escaped(out, digest);
  out += tail;
  if (bounded(out) != 0) return -1;
  // The log text is the head and the tail only, without the digest.
  logText = std::move(head);
  logText += tail;
  return 0;
}

std::string presence() {
  StanzaText text;
  text.set_empty_tag(TXT_PRESENCE);
  return text;
}

std::string rpc_recipient(const RpcMsg& msg, std::string_view serverHost) {
  std::string r = msg.toUser;
  r += '@';
  r += serverHost;
  r += '/';
  r += msg.toResource;
  return r;
}

int rpc_request(const RpcMsg& msg, std::string_view serverHost, int pingCounter, SecretText& out,
                std::string& logText) {
  out.clear();
  logText.clear();
  SecretText payload;
  if (rpc_payload(msg, pingCounter, payload) != 0) return -1;
  const std::string recipient = rpc_recipient(msg, serverHost);
  // The space is reserved before anything is appended, so that the payload is not moved through a
  // reallocation.
  out.reserve(sizeof TXT_RPC_SET_HEAD + sizeof TXT_METHOD_CALL_HEAD + sizeof TXT_METHOD_NAME +
              sizeof TXT_STRING_PARAM + sizeof TXT_METHOD_CALL_TAIL + room({recipient, payload.view()}));
  append_request(out, recipient, payload.view());
  if (bounded(out) != 0) return -1;
  // For a command whose payload holds secrets, the payload is built a second time in its Log form
  // for the log text.
  if (payload_has_secrets(msg.command)) {
    SecretText logged;
    rpc_payload(msg, pingCounter, logged, PayloadForm::Log);
    append_request(logText, recipient, logged.view());
  } else {
    logText.assign(out.view());
  }
  return 0;
}

}  // namespace stanza
