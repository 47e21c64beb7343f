// The Jabber stream parser: turns the server's bytes into the library's
// comma-separated event texts, handed to queue_data.
//
//   "52,17,25"            the server's stream header (its id is kept as the stream id)
//   "54,20,25" / "54,20,26"  the server accepted / refused the digest log-in
//   "1,24,26"             an error element in a stanza from the server or its responder
//   "55,0,0"              the end of the root stream element
//   <text>,<sender>       the text of an XML-RPC answer's string from the responder
//
// Stanzas are the children of the root element. An answer counts only when
// its stanza comes from the service's responder, kqvserver@<host>/kqvserver;
// the log-in answer only from the server itself (no sender, or the host).
// Anything else is logged and dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "XmlExpat.h"

class XmlParse : public XmlExpat {
 public:
  // Longest answer text delivered; a longer one is dropped and logged.
  static constexpr size_t kMaxAnswer = 64 * 1024;

  XmlParse();
  ~XmlParse() override;

  // Also starts a new stream: nesting, namespace scopes and a half-read
  // answer of the previous connection are forgotten.
  int create_parser() override;

  void start_element(const char* name, const char** attributes) override;
  void end_element(const char* name) override;
  void character_data(const char* text, int length) override;
  void start_namespace(const char* prefix, const char* uri) override;
  void end_namespace(const char* prefix) override;

  // Receives every event text; implemented by the session handler.
  virtual int queue_data(const char* text) = 0;

  // Parses one chunk of the stream. 0, or -1 when the stream is not well
  // formed (or holds a document type or processing instruction): the error is
  // logged, and every later chunk of this connection is refused the same way,
  // so the owner must treat the connection as lost.
  int XMLCPP_Parse(const char* data, int length);

  // Whether XMLCPP_Parse traces the chunks that follow (its own lines and,
  // at the info priority, their elements); on unless the owner's budget for
  // the trace is spent. Errors are logged either way.
  void set_trace_reads(bool on) { traceReads = on; }

  // The service's Jabber domain, whose responder and server are trusted.
  void set_service_host(const std::string& host);
  const std::string& stream_id() const { return streamId; }
  const std::string& stream_from() const { return streamFrom; }

  // The chunk last given to XMLCPP_Parse as it may be logged, every secret
  // byte replaced by "*": the text of a <digest> or <password> element
  // wherever it stands, and the text of an XML-RPC string that carries
  // account details (LogMask.h), from any sender, in an answer or in an
  // error that echoes a request (also a string whose command number has not
  // fully arrived by the end of the chunk).
  std::string masked_input(const char* data, int length) const;
  // masked_input as the raw trace writes it: of each stanza, and of the text
  // between two stanzas, the first kRawTraceCap bytes; each run of bytes
  // beyond that is replaced by "[... <count> bytes not traced]".
  std::string traced_input(const char* data, int length) const;

 private:
  enum class Sender { Server, Responder, Other };
  // What the element being watched for secrets holds.
  enum class Secrecy { Undecided, Secret, Clear };
  struct ByteRange {
    long long begin, end;
    bool pending;  // in a string whose command number is not known yet
  };

  // The attributes of a stanza that matter, as expat hands them over: valid
  // inside the element's start callback only.
  struct Attributes {
    std::string_view id, from, type;
  };
  static Attributes read_attributes(const char** attributes);

  // What an element is to the parser, told once from its qualified name.
  enum class Kind : unsigned char { Other, StreamRoot, ClientIq, ClientError, RpcString, Secret };
  static Kind classify(const char* name);

  void stream_element(const char** attributes);
  void stanza_element(Kind kind, const char** attributes);
  void inner_element(Kind kind);
  Sender sender() const;
  void watch_secrets(Kind kind);
  void watch_text(int length);
  void decide_secrecy();
  void deliver_answer();
  void drop(const char* what);
  void trace_state() const;
  void trace_start(const char* name, const char** attributes) const;
  void trace_end(const char* name) const;
  std::string indentation() const;

  std::string serviceHost;
  // The responder's address as the server writes it (the usual case, told
  // by one comparison).
  std::string responder;
  std::string streamId;
  std::string streamFrom;
  // The sender of the current stanza (or of the stream header), which its
  // answers and errors are judged by; empty between stanzas. A stanza's
  // other attributes are read where it starts and not kept.
  std::string attrFrom;
  bool stanzaIsIq = false;  // the current stanza is an iq
  int iqError = 0;
  int depth = 0;
  bool streamOpen = false;  // the root element is the stream

  // The answer being read: armed at a string element of the responder's
  // answer, joined over every callback up to the element's end.
  int captureArmed = 0;
  int captureDepth = 0;
  bool captureOverflow = false;
  std::string answer;

  // The element whose text is kept out of the log (-1: none), and the start
  // of a string's text up to its first comma, which decides.
  int watchDepth = -1;
  Secrecy watchSecrecy = Secrecy::Clear;
  std::string watchHead;
  std::vector<ByteRange> maskedRanges;  // of the chunk being parsed

  bool traceReads = true;  // set_trace_reads
  bool traceOn = false;    // the chunk is traced and the info priority passes the logger
};
