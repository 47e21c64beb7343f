// A thin owner of one namespace-aware expat parser: expat's callbacks are
// forwarded to virtual operations, and qualified names arrive as the
// namespace name, "|" and the local name.
//
// What a server sends is bounded here, before anything else sees it: an
// element nested deeper than kMaxDepth, a token (a tag with its attributes,
// a comment, an entity reference: what expat must hold whole) longer than
// kMaxToken, a stanza (a child of the root, with all it holds) longer than
// kMaxStanza, or a run of text outside the stanzas (the whitespace a server
// may send to keep the connection open, before, between and after them)
// longer than kMaxOuterText ends the parse like malformed XML; that run starts
// anew with each stanza. Without the bounds the
// parser's memory grows with the nesting, and its time with the square of an
// unfinished token's size (expat parses such a token again from its start
// with every chunk that adds to it). The sizes are checked once a chunk
// against where expat stands after it; an event's own position is read only
// in a chunk long enough that the event may pass a bound.
//
// The memory the parser holds is bounded too (ParserMemory.h): expat keeps
// every name it has seen, and a server that sends ever-new element names,
// attribute names or namespace prefixes in otherwise small stanzas would
// grow it without end. Past kMaxParserMemory the parse ends like malformed
// XML. An ordinary stream uses the same few names over and over and stays
// far below it: expat's names, and its buffer for a read and the token left
// unfinished by the one before (kMaxToken).
//
// The raw input may be traced: of each stanza, and of the text between two
// stanzas, only the first kRawTraceCap bytes (untraced_ranges).
#pragma once

#include <expat.h>

#include <string>
#include <string_view>
#include <vector>

#include "ParserMemory.h"

class XmlExpat {
 public:
  // Namespace states, one per namespace name the library knows.
  enum {
    NS_STREAM = 0,
    NS_CLIENT = 1,
    NS_IQ_AUTH = 2,
    NS_IQ_RPC = 3,
    NS_X_DELAY = 4,
    NS_X_EVENT = 5,
    NS_INT_UNSUPPORTED = 6,
  };

  static constexpr int kMaxDepth = 32;
  static constexpr long long kMaxToken = 32 * 1024;
  static constexpr long long kMaxStanza = 1024 * 1024;
  static constexpr long long kMaxOuterText = 1024 * 1024;
  static constexpr long long kRawTraceCap = 4096;
  // Beside an ordinary stream's names (some KiB), room for expat's copy of a
  // chunk of a few MiB fed whole; a flood of new names reaches it after
  // about 100,000 of them.
  static constexpr std::size_t kMaxParserMemory = 8u << 20;

  // Bytes of the stream, [begin, end) counted from the stream's first byte.
  struct ByteSpan {
    long long begin, end;
  };

  XmlExpat();
  virtual ~XmlExpat();
  XmlExpat(const XmlExpat&) = delete;
  XmlExpat& operator=(const XmlExpat&) = delete;

  virtual void start_element(const char* name, const char** attributes) = 0;
  virtual void end_element(const char* name) = 0;
  virtual void character_data(const char* text, int length) = 0;
  virtual void start_namespace(const char* prefix, const char* uri) = 0;
  virtual void end_namespace(const char* prefix) = 0;

  // A fresh parser for a new stream; the previous one, if any, is freed.
  // Never called from inside one of the parser's own callbacks, where expat
  // still uses the parser being replaced. 0, or -1 when expat has no memory.
  virtual int create_parser();
  void set_user_data();
  void set_element_handlers();
  void set_character_handler();
  void set_namespace_handlers();
  void free_parser();

 protected:
  // Feeds bytes (never the final chunk: the stream stays open). 0, or -1 when
  // expat reports an error or a bound is passed; every later chunk is then
  // refused.
  int feed(const char* data, int length);
  bool has_parser() const { return parser_ != nullptr; }
  // Where expat stands, valid inside a callback and after an error.
  long long current_byte_index() const;
  int current_byte_count() const;
  int error_line() const;
  const char* error_text() const;
  // The bytes the current parser holds (ParserMemory::held).
  std::size_t parser_memory() const { return memory_.held(); }
  // Bytes fed to the current parser before the chunk being parsed.
  long long bytes_fed() const { return bytesFed_; }
  // The bytes of the chunk last fed that are beyond the trace's cap of their
  // stanza (or of the text between stanzas), in stream order.
  const std::vector<ByteSpan>& untraced_ranges() const { return untraced_; }

  // The state of a namespace name (NS_INT_UNSUPPORTED for any the library
  // does not know).
  static int namespace_state(std::string_view uri);

  int state = NS_INT_UNSUPPORTED;
  std::vector<int> nsStack;

 private:
  static void XMLCALL on_start_element(void* user, const XML_Char* name, const XML_Char** atts);
  static void XMLCALL on_end_element(void* user, const XML_Char* name);
  static void XMLCALL on_character_data(void* user, const XML_Char* s, int len);
  static void XMLCALL on_start_namespace(void* user, const XML_Char* prefix, const XML_Char* uri);
  static void XMLCALL on_end_namespace(void* user, const XML_Char* prefix);
  static void XMLCALL on_doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int);
  static void XMLCALL on_entity_decl(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                     const XML_Char*, const XML_Char*, const XML_Char*);
  static void XMLCALL on_processing_instruction(void* user, const XML_Char*, const XML_Char*);

  // The parse was stopped for good. (expat still reports the end of an empty
  // element whose start was refused.)
  bool refused() const { return !refusal_.empty(); }
  // In a chunk where an event may pass a bound: notes the event at the
  // parser's position, read as far as its start (or, for text, its end);
  // false (the parse stopped) when what led up to it passes a bound.
  bool progress(bool toEnd);
  // Ends the parse for good: its error text becomes `why`.
  void refuse(std::string why);
  // refuse for nesting past kMaxDepth (out of line: the callbacks stay lean).
  [[gnu::noinline, gnu::cold]] void refuse_nesting();
  // The refusals' texts.
  static std::string stanza_too_long();
  static std::string outer_text_too_long();
  static std::string memory_exhausted();
  // The trace's unit (a stanza, or the text between two) changes at `at`.
  void close_unit(long long at);

  // What the current parser holds, against kMaxParserMemory.
  ParserMemory memory_{kMaxParserMemory};
  XML_Parser parser_ = nullptr;
  bool namespaceHandlersSet_ = false;
  // Handed to every parse call: the stream never ends from the parser's view.
  const int isFinal_ = 0;
  long long bytesFed_ = 0;
  // The bounds: elements open, the start of the last event, the start of the
  // current stanza, and why the parse was refused (empty: it was not).
  int depth_ = 0;
  long long progress_ = 0;
  long long stanzaStart_ = 0;
  std::string refusal_;
  // Whether the chunk being parsed reaches far enough past progress_ (or
  // past the start of the open stanza, or the end of the last one) that one
  // of its events may pass a bound: only then is each event's position read
  // and checked.
  bool watchEvents_ = true;
  // The trace's cap: the start of the current unit (outside the stanzas,
  // where the text outside them began), and the chunk's bytes beyond the cap
  // of their unit.
  long long chunkStart_ = 0;
  long long unitStart_ = 0;
  std::vector<ByteSpan> untraced_;
};
