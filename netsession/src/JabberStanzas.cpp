#include "JabberStanzas.h"

#include "RpcPayload.h"
#include "StanzaText.h"
#include "kelmo/ProtocolStrings.h"

namespace stanza {

namespace {

// Fills the one "%s" of a protocol template with an already escaped value.
std::string fill(std::string_view format, std::string_view value) {
  const size_t at = format.find("%s");
  std::string out(format.substr(0, at));
  out += value;
  out += format.substr(at + 2);
  return out;
}

int bounded(std::string& out) {
  if (out.size() <= kMaxStanza) return 0;
  out.clear();
  return -1;
}

std::string request_stanza(std::string_view recipient, std::string_view payload) {
  std::string s = fill(TXT_RPC_SET_HEAD, xml_escape(recipient));
  s += fill(TXT_METHOD_CALL_HEAD, TXT_METHOD_NAME);
  s += fill(TXT_STRING_PARAM, xml_escape(payload));
  s += TXT_METHOD_CALL_TAIL;
  return s;
}

}  // namespace

std::string xml_escape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

int stream_header(std::string_view serverHost, const char* recipient, std::string& out) {
  out.clear();
  out += TXT_LT;
  out += TXT_STREAM_HEADER;
  if (recipient) {
    out += recipient;
  } else {
    out += '\'';
    out += xml_escape(serverHost);
    out += '\'';
  }
  out += TXT_GT;
  return bounded(out);
}

int auth_query(std::string_view username, std::string& out) {
  out.clear();
  out += TXT_LT;
  out += TXT_AUTH_QUERY_HEAD;
  out += xml_escape(username);
  out += TXT_AUTH_QUERY_TAIL;
  out += TXT_GT;
  return bounded(out);
}

int auth_digest(std::string_view username, std::string_view digest, std::string& out,
                std::string& logText) {
  out.clear();
  logText.clear();
  if (digest.empty()) return -1;
  std::string head = TXT_LT;
  head += TXT_AUTH_SET_HEAD;
  head += xml_escape(username);
  head += TXT_AUTH_DIGEST_OPEN;
  std::string tail = TXT_AUTH_DIGEST_TAIL;
  tail += TXT_GT;
  out = head;
  out += xml_escape(digest);
  out += tail;
  if (bounded(out) != 0) return -1;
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

int rpc_request(const RpcMsg& msg, std::string_view serverHost, int pingCounter, std::string& out,
                std::string& logText) {
  out.clear();
  logText.clear();
  std::string payload;
  if (rpc_payload(msg, pingCounter, payload) != 0) return -1;
  out = request_stanza(rpc_recipient(msg, serverHost), payload);
  if (bounded(out) != 0) return -1;
  if (msg.command == CMD_VALIDATE_PIN) {
    rpc_payload(msg, pingCounter, payload, true);
    logText = request_stanza(rpc_recipient(msg, serverHost), payload);
  } else {
    logText = out;
  }
  return 0;
}

}  // namespace stanza
