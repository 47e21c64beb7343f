#include "XmlParse.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "LogMask.h"
#include "NetLog.h"
#include "kelmo/ProtocolStrings.h"

namespace {

constexpr char kAuthId[] = "j_auth_2";
// Enough of a string's text to read its command number.
constexpr size_t kHeadLength = 16;
constexpr int kTraceLevels = 30;

const char* or_null(const char* s) { return s ? s : "(null)"; }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The qualified name (of length n) has the local part `local`.
template <size_t N>
bool local_is(const char* name, size_t n, const char (&local)[N]) {
  constexpr size_t kLength = N - 1;
  return n >= kLength && (n == kLength || name[n - kLength - 1] == '|') &&
         std::memcmp(name + n - kLength, local, kLength) == 0;
}

// The qualified name (of length n, its local part localLength long) is in
// the namespace `space`.
template <size_t N>
bool space_is(const char* name, size_t n, size_t localLength, const char (&space)[N]) {
  constexpr size_t kLength = N - 1;
  return n == kLength + 1 + localLength && std::memcmp(name, space, kLength) == 0;
}

// An attribute's name (NUL-terminated) is `want`: read no further than its end.
template <size_t N>
bool name_is(const char* name, const char (&want)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (name[i] != want[i]) return false;
  }
  return true;
}

}  // namespace

XmlParse::XmlParse() = default;
XmlParse::~XmlParse() = default;

void XmlParse::set_service_host(const std::string& host) {
  serviceHost = host;
  // (A host that holds "@" or "/" is left to the full comparison.)
  responder.clear();
  if (!host.empty() && host.find_first_of("@/") == std::string::npos) {
    responder = std::string(TXT_RPC_USER) + "@" + host + "/" + TXT_RPC_RESOURCE;
  }
}

int XmlParse::create_parser() {
  depth = 0;
  streamOpen = false;
  nsStack.clear();
  state = NS_INT_UNSUPPORTED;
  attrFrom.clear();
  stanzaIsIq = false;
  iqError = 0;
  captureArmed = 0;
  answer.clear();
  watchDepth = -1;
  watchSecrecy = Secrecy::Clear;
  watchHead.clear();
  maskedRanges.clear();
  return XmlExpat::create_parser();
}

int XmlParse::XMLCPP_Parse(const char* data, int length) {
  if (traceReads) KLOG(LM_TRACE, "[%D]XMLCPP_Parse() called;\n");
  traceOn = traceReads && netlog::enabled(LM_INFO);
  maskedRanges.clear();
  if (feed(data, length) != 0) {
    // The line that says why the connection ends is written whatever the
    // server's input has spent of its budget (the connection ends with it).
    const netlog::ChargeTo uncharged(nullptr);
    KLOG(LM_ERROR, "[%D]Parse error at line %d: %s\n", error_line(), error_text());
    return -1;
  }
  if (traceReads) KLOG(LM_TRACE, "[%D]XMLCPP_Parse() completed\n");
  return 0;
}

std::string XmlParse::masked_input(const char* data, int length) const {
  std::string out(data, static_cast<size_t>(std::max(length, 0)));
  // The chunk began where the bytes fed before it ended.
  const long long chunkStart = bytes_fed() - static_cast<long long>(out.size());
  for (const ByteRange& r : maskedRanges) {
    const long long b = std::max(r.begin - chunkStart, 0LL);
    const long long e = std::min(r.end - chunkStart, static_cast<long long>(out.size()));
    for (long long i = b; i < e; ++i) out[static_cast<size_t>(i)] = '*';
  }
  return out;
}

std::string XmlParse::traced_input(const char* data, int length) const {
  const std::string masked = masked_input(data, length);
  const std::vector<ByteSpan>& cut = untraced_ranges();
  if (cut.empty()) return masked;
  const long long chunkStart = bytes_fed() - static_cast<long long>(masked.size());
  std::string out;
  long long at = 0;  // in the chunk
  for (const ByteSpan& r : cut) {
    const long long b = std::clamp(r.begin - chunkStart, at, static_cast<long long>(masked.size()));
    const long long e = std::clamp(r.end - chunkStart, b, static_cast<long long>(masked.size()));
    if (e == b) continue;
    out.append(masked, static_cast<size_t>(at), static_cast<size_t>(b - at));
    out += "[... " + std::to_string(e - b) + " bytes not traced]";
    at = e;
  }
  out.append(masked, static_cast<size_t>(at), std::string::npos);
  return out;
}

void XmlParse::start_namespace(const char* prefix, const char* uri) {
  if (traceOn) {
    KLOG(LM_INFO, "[%D]%s  ++NS %s => %s\n", indentation().c_str(), or_null(prefix), or_null(uri));
  }
  state = uri ? namespace_state(uri) : NS_INT_UNSUPPORTED;
  nsStack.push_back(state);
}

void XmlParse::end_namespace(const char* prefix) {
  if (traceOn) {
    KLOG(LM_INFO, "[%D]%s  --NS %s\n", indentation().c_str(), or_null(prefix));
  }
  if (!nsStack.empty()) nsStack.pop_back();
  if (!nsStack.empty()) state = nsStack.back();
}

void XmlParse::start_element(const char* name, const char** attributes) {
  if (traceOn) trace_state();
  // Elements are told apart by their own namespace, whatever order the
  // declarations came in.
  const Kind kind = classify(name);
  if (depth == 0) {
    streamOpen = kind == Kind::StreamRoot;
    if (streamOpen) stream_element(attributes);
  } else if (!streamOpen) {
    // Not a Jabber stream: nothing in it is an answer.
  } else if (depth == 1) {
    stanza_element(kind, attributes);
  } else if (kind != Kind::Other) {
    inner_element(kind);
  }
  if (kind != Kind::Other && watchDepth < 0) watch_secrets(kind);
  if (traceOn && depth <= kTraceLevels) trace_start(name, attributes);
  ++depth;
}

void XmlParse::trace_start(const char* name, const char** attributes) const {
  const std::string indent = indentation();
  if (depth < kTraceLevels) {
    KLOG(LM_INFO, "[%D]%s%s:\n", indent.c_str(), name);
    for (const char** a = attributes; a && a[0] && a[1]; a += 2) {
      KLOG(LM_INFO, "[%D]%s-Attr: %s = %s\n", indent.c_str(), a[0], a[1]);
    }
  } else {
    KLOG(LM_INFO, "[%D]%s  ****\n", indent.c_str());
  }
}

void XmlParse::trace_end(const char* name) const {
  KLOG(LM_INFO, "[%D]%s--%s:\n", indentation().c_str(), name);
}

void XmlParse::end_element(const char* name) {
  --depth;
  if (traceOn && depth < kTraceLevels) trace_end(name);
  if (captureArmed && depth == captureDepth) deliver_answer();
  if (depth == watchDepth) {
    if (watchSecrecy == Secrecy::Undecided) decide_secrecy();
    watchDepth = -1;
    watchSecrecy = Secrecy::Clear;
  }
  if (depth == 1) {
    // The stanza is over: its sender speaks for nothing that follows.
    attrFrom.clear();
    stanzaIsIq = false;
    iqError = 0;
  } else if (depth == 0 && streamOpen) {
    streamOpen = false;
    queue_data("55,0,0");
  }
}

void XmlParse::character_data(const char* text, int length) {
  if (watchSecrecy == Secrecy::Undecided && watchHead.size() < kHeadLength) {
    const size_t before = watchHead.size();
    watchHead.append(text, std::min(static_cast<size_t>(length), kHeadLength - before));
    // Only the new part is searched: the text may arrive a character at a time.
    if (watchHead.find(',', before) != std::string::npos || watchHead.size() == kHeadLength) {
      decide_secrecy();
    }
  }
  // Once decided, this text's bytes are masked or not as the string's are.
  watch_text(length);
  if (traceOn) {
    std::string shown(text, static_cast<size_t>(length));
    if (watchSecrecy != Secrecy::Clear) shown.assign(shown.size(), '*');
    KLOG(LM_INFO, "[%D]Data== %s\n", shown);
  }
  if (!captureArmed || captureOverflow) return;
  if (answer.size() + static_cast<size_t>(length) > kMaxAnswer) {
    captureOverflow = true;
    answer.clear();
    return;
  }
  answer.append(text, static_cast<size_t>(length));
}

XmlParse::Kind XmlParse::classify(const char* name) {
  // expat writes namespace name, "|", local name; a local name holds no "|".
  // The last character picks the one local name that may match.
  const size_t n = std::strlen(name);
  if (n == 0) return Kind::Other;
  switch (name[n - 1]) {
    case 'q':
      return local_is(name, n, "iq") && space_is(name, n, 2, TXT_NS_CLIENT) ? Kind::ClientIq : Kind::Other;
    case 'r':
      return local_is(name, n, "error") && space_is(name, n, 5, TXT_NS_CLIENT) ? Kind::ClientError
                                                                               : Kind::Other;
    case 'm':
      return local_is(name, n, TXT_STREAM) && space_is(name, n, 6, TXT_NS_STREAMS) ? Kind::StreamRoot
                                                                                   : Kind::Other;
    case 'g':
      return local_is(name, n, "string") && space_is(name, n, 6, TXT_NS_IQ_RPC) ? Kind::RpcString
                                                                                : Kind::Other;
    case 't':  // in any namespace
      return local_is(name, n, "digest") ? Kind::Secret : Kind::Other;
    case 'd':
      return local_is(name, n, "password") ? Kind::Secret : Kind::Other;
    default:
      return Kind::Other;
  }
}

void XmlParse::watch_secrets(Kind kind) {
  if (watchDepth >= 0) return;  // inside a watched element already
  if (kind == Kind::Secret) {
    watchDepth = depth;
    watchSecrecy = Secrecy::Secret;
  } else if (kind == Kind::RpcString) {
    watchDepth = depth;
    watchSecrecy = Secrecy::Undecided;
    watchHead.clear();
  }
}

void XmlParse::watch_text(int length) {
  if (watchSecrecy == Secrecy::Clear) return;
  const long long begin = current_byte_index();
  if (begin < 0) return;
  // The bytes of the text as it stood in the stream (entities included).
  const int count = current_byte_count();
  maskedRanges.push_back({begin, begin + (count > 0 ? count : length), watchSecrecy == Secrecy::Undecided});
}

void XmlParse::decide_secrecy() {
  const std::string_view field0 = std::string_view(watchHead).substr(0, watchHead.find(','));
  watchSecrecy = has_secret_fields(field0) ? Secrecy::Secret : Secrecy::Clear;
  if (watchSecrecy == Secrecy::Clear) {
    std::erase_if(maskedRanges, [](const ByteRange& r) { return r.pending; });
  } else {
    for (ByteRange& r : maskedRanges) r.pending = false;
  }
}

void XmlParse::stream_element(const char** attributes) {
  const Attributes a = read_attributes(attributes);
  KLOG(LM_INFO, "[%D]client stream\n");
  streamId.assign(a.id);
  streamFrom.assign(a.from);
  attrFrom.assign(a.from);
  queue_data("52,17,25");
}

void XmlParse::stanza_element(Kind kind, const char** attributes) {
  const Attributes a = read_attributes(attributes);
  attrFrom.assign(a.from);
  stanzaIsIq = kind == Kind::ClientIq;
  iqError = 0;
  if (!stanzaIsIq) return;
  if (a.type == "result" && a.id == kAuthId) {
    if (sender() == Sender::Server) {
      queue_data("54,20,25");
    } else {
      drop("log-in answer");
    }
  } else if (a.type == "error") {
    if (a.id != kAuthId) {
      iqError = 1;
    } else if (sender() == Sender::Server) {
      queue_data("54,20,26");
    } else {
      drop("log-in answer");
    }
  }
}

void XmlParse::inner_element(Kind kind) {
  if (kind == Kind::ClientError) {
    if (sender() != Sender::Other) {
      queue_data("1,24,26");
    } else {
      drop("error");
    }
  } else if (kind == Kind::RpcString && !captureArmed && stanzaIsIq && !iqError) {
    if (sender() != Sender::Responder) {
      drop("answer");
      return;
    }
    captureArmed = 1;
    captureDepth = depth;
    captureOverflow = false;
    answer.clear();
  }
}

XmlParse::Attributes XmlParse::read_attributes(const char** attributes) {
  Attributes out;
  for (const char** a = attributes; a && a[0] && a[1]; a += 2) {
    const char* name = a[0];
    if (name[0] == 'i' && name_is(name, "id")) {
      out.id = a[1];
    } else if (name[0] == 'f' && name_is(name, "from")) {
      out.from = a[1];
    } else if (name[0] == 't' && name_is(name, "type")) {
      out.type = a[1];
    }
  }
  return out;
}

XmlParse::Sender XmlParse::sender() const {
  // The server stamps the sender on everything it routes, so a stanza without
  // one was made by the server itself.
  if (attrFrom.empty()) return Sender::Server;
  if (serviceHost.empty()) return Sender::Other;
  if (!responder.empty() && attrFrom == responder) return Sender::Responder;
  if (iequals(attrFrom, serviceHost)) return Sender::Server;
  // node@domain/resource: the domain is compared as the server writes it,
  // without regard to case; user and resource exactly.
  const std::string_view from(attrFrom);
  const size_t at = from.find('@');
  const size_t slash = from.find('/');
  if (at == std::string_view::npos || slash == std::string_view::npos || slash < at) {
    return Sender::Other;
  }
  if (from.substr(0, at) == TXT_RPC_USER && from.substr(slash + 1) == TXT_RPC_RESOURCE &&
      iequals(from.substr(at + 1, slash - at - 1), serviceHost)) {
    return Sender::Responder;
  }
  return Sender::Other;
}

void XmlParse::deliver_answer() {
  captureArmed = 0;
  if (captureOverflow) {
    KLOG(LM_ERROR, "[%D]Dropped an answer longer than %d bytes from %s\n", static_cast<int>(kMaxAnswer),
         attrFrom.c_str());
    return;
  }
  answer += ',';
  answer += attrFrom;
  queue_data(answer.c_str());
  answer.clear();
}

void XmlParse::drop(const char* what) {
  KLOG(LM_ERROR, "[%D]Dropped %s from %s\n", what, attrFrom.empty() ? "the server" : attrFrom.c_str());
}

void XmlParse::trace_state() const {
  if (nsStack.empty()) return;  // no declaration in scope: no state in force
  static const char* const kStateNames[] = {"NS_STREAM",  "NS_CLIENT",  "NS_IQ_AUTH",        "NS_IQ_RPC",
                                            "NS_X_DELAY", "NS_X_EVENT", "NS_INT_UNSUPPORTED"};
  if (state >= NS_STREAM && state <= NS_INT_UNSUPPORTED) {
    KLOG(LM_INFO, "[%D]%s state\n", kStateNames[state]);
  }
}

std::string XmlParse::indentation() const {
  return std::string(2 * static_cast<size_t>(std::clamp(depth, 0, kTraceLevels)), ' ');
}
