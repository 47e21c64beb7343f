#include "XmlExpat.h"

#include <algorithm>

#include "kelmo/ProtocolStrings.h"

XmlExpat::XmlExpat() = default;

XmlExpat::~XmlExpat() { free_parser(); }

int XmlExpat::create_parser() {
  free_parser();
  memory_.clear_refusal();
  // Qualified names: the namespace name, "|" and the local name.
  static constexpr XML_Char kSeparator[] = {'|', '\0'};
  {
    ParserMemory::Scope counted(memory_);
    parser_ = XML_ParserCreate_MM(nullptr, ParserMemory::suite(), kSeparator);
  }
  if (parser_ == nullptr) return -1;
  bytesFed_ = 0;
  depth_ = 0;
  progress_ = 0;
  stanzaStart_ = 0;
  refusal_.clear();
  watchEvents_ = true;
  chunkStart_ = 0;
  unitStart_ = 0;
  untraced_.clear();
  // A server has no business sending a document type, entity declarations or
  // processing instructions; any of them ends the parse before expat acts on it.
  XML_SetUserData(parser_, this);
  XML_SetStartDoctypeDeclHandler(parser_, on_doctype);
  XML_SetEntityDeclHandler(parser_, on_entity_decl);
  XML_SetProcessingInstructionHandler(parser_, on_processing_instruction);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 6)
  // Every chunk is parsed as it arrives, so that the log knows which of its
  // bytes are secret before it writes the chunk. (Deferring would spare
  // expat its repeated parses of an unfinished token; kMaxToken bounds them
  // instead, with every version of expat.)
  XML_SetReparseDeferralEnabled(parser_, XML_FALSE);
#endif
  return 0;
}

int XmlExpat::namespace_state(std::string_view uri) {
  static constexpr struct {
    std::string_view uri;
    int state;
  } kKnown[] = {{TXT_NS_STREAMS, NS_STREAM},
                {TXT_NS_CLIENT, NS_CLIENT},
                {TXT_NS_IQ_AUTH, NS_IQ_AUTH},
                {TXT_NS_IQ_RPC, NS_IQ_RPC},
                {TXT_NS_X_DELAY, NS_X_DELAY},
                {TXT_NS_X_EVENT, NS_X_EVENT},
                {TXT_NS_UNSUPPORTED, NS_INT_UNSUPPORTED}};
  for (const auto& k : kKnown) {
    if (k.uri == uri) return k.state;  // lengths first
  }
  return NS_INT_UNSUPPORTED;
}

void XmlExpat::set_user_data() {
  if (parser_) XML_SetUserData(parser_, this);
}

void XmlExpat::set_element_handlers() {
  if (parser_) XML_SetElementHandler(parser_, on_start_element, on_end_element);
}

void XmlExpat::set_character_handler() {
  if (parser_) XML_SetCharacterDataHandler(parser_, on_character_data);
}

void XmlExpat::set_namespace_handlers() {
  if (!parser_) return;
  XML_SetNamespaceDeclHandler(parser_, on_start_namespace, on_end_namespace);
  namespaceHandlersSet_ = true;
}

void XmlExpat::free_parser() {
  if (parser_) XML_ParserFree(parser_);
  parser_ = nullptr;
  namespaceHandlersSet_ = false;
}

int XmlExpat::feed(const char* data, int length) {
  if (!parser_ || length < 0 || !refusal_.empty()) return -1;
  chunkStart_ = bytesFed_;
  untraced_.clear();
  // Every event of the chunk starts at or after progress_ and before its
  // end, and a stanza that starts in it starts there too: when the chunk
  // ends within both bounds, no event in it can pass one.
  const long long end = bytesFed_ + length;
  watchEvents_ = end - progress_ > kMaxToken || (depth_ >= 2 && end - stanzaStart_ > kMaxStanza) ||
                 (depth_ <= 1 && end - unitStart_ > kMaxOuterText);
  XML_Status status;
  {
    ParserMemory::Scope counted(memory_);
    status = XML_Parse(parser_, data, length, isFinal_);
  }
  bytesFed_ = end;
  // expat ran out of its budget (its own error says only "out of memory").
  if (memory_.refused()) refuse(memory_exhausted());
  // What the chunk ends in is traced up to its unit's cap.
  const long long from = std::max(chunkStart_, unitStart_ + kRawTraceCap);
  if (bytesFed_ > from) untraced_.push_back({from, bytesFed_});
  if (status != XML_STATUS_OK) return -1;
  if (!watchEvents_) {
    // Outside a callback expat stands just past the last token it read
    // whole: what lies beyond is one unfinished token.
    progress_ = std::max(progress_, static_cast<long long>(XML_GetCurrentByteIndex(parser_)));
  }
  // More than kMaxOuterText read outside the stanzas (what expat has read
  // whole counts: whitespace before the root element is no event), nothing
  // new begun within kMaxToken bytes (a token still unfinished), or a stanza
  // still open after kMaxStanza, ends the stream here: the chunks to come
  // would only make it worse.
  const long long readWhole = std::max(progress_, static_cast<long long>(XML_GetCurrentByteIndex(parser_)));
  if (depth_ <= 1 && readWhole - unitStart_ > kMaxOuterText) {
    refuse(outer_text_too_long());
  } else if (bytesFed_ - progress_ > kMaxToken) {
    refuse("no element or text ends within " + std::to_string(kMaxToken) + " bytes");
  } else if (depth_ >= 2 && bytesFed_ - stanzaStart_ > kMaxStanza) {
    refuse(stanza_too_long());
  }
  return refusal_.empty() ? 0 : -1;
}

bool XmlExpat::progress(bool toEnd) {
  const long long at = XML_GetCurrentByteIndex(parser_);
  if (at < 0) return true;
  if (at - progress_ > kMaxToken) {
    refuse("a token longer than " + std::to_string(kMaxToken) + " bytes");
    return false;
  }
  if (depth_ >= 2 && at - stanzaStart_ > kMaxStanza) {
    refuse(stanza_too_long());
    return false;
  }
  const long long reached = toEnd ? at + XML_GetCurrentByteCount(parser_) : at;
  if (depth_ <= 1 && reached - unitStart_ > kMaxOuterText) {
    refuse(outer_text_too_long());
    return false;
  }
  progress_ = std::max(progress_, reached);
  return true;
}

std::string XmlExpat::stanza_too_long() {
  return "a stanza longer than " + std::to_string(kMaxStanza) + " bytes";
}

std::string XmlExpat::outer_text_too_long() {
  return "text outside the stanzas longer than " + std::to_string(kMaxOuterText) + " bytes";
}

std::string XmlExpat::memory_exhausted() {
  return "the parser's memory reached its bound of " + std::to_string(kMaxParserMemory) + " bytes";
}

void XmlExpat::refuse(std::string why) {
  if (refusal_.empty()) refusal_ = std::move(why);
  // Inside a callback this ends the parse call; outside one it does nothing,
  // and feed refuses every later chunk.
  if (parser_) XML_StopParser(parser_, XML_FALSE);
}

void XmlExpat::refuse_nesting() {
  refuse("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
}

void XmlExpat::close_unit(long long at) {
  const long long from = std::max(chunkStart_, unitStart_ + kRawTraceCap);
  if (at > from) untraced_.push_back({from, at});
  unitStart_ = at;
}

long long XmlExpat::current_byte_index() const {
  return parser_ ? static_cast<long long>(XML_GetCurrentByteIndex(parser_)) : -1;
}

int XmlExpat::current_byte_count() const { return parser_ ? XML_GetCurrentByteCount(parser_) : 0; }

int XmlExpat::error_line() const { return parser_ ? static_cast<int>(XML_GetCurrentLineNumber(parser_)) : 0; }

const char* XmlExpat::error_text() const {
  if (!refusal_.empty()) return refusal_.c_str();
  if (!parser_) return "no parser";
  const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(parser_));
  return text ? text : "unknown error";
}

void XMLCALL XmlExpat::on_start_element(void* user, const XML_Char* name, const XML_Char** atts) {
  auto* self = static_cast<XmlExpat*>(user);
  if (self->refused()) return;
  if (self->depth_ >= kMaxDepth) {
    self->refuse_nesting();
    return;
  }
  if (self->watchEvents_ && !self->progress(false)) return;
  if (self->depth_ == 1) {
    // A stanza starts: its size counts from here, and so does its trace.
    const long long at = XML_GetCurrentByteIndex(self->parser_);
    self->stanzaStart_ = at;
    self->close_unit(at);
  }
  ++self->depth_;
  self->start_element(name, atts);
}

void XMLCALL XmlExpat::on_end_element(void* user, const XML_Char* name) {
  auto* self = static_cast<XmlExpat*>(user);
  if (self->refused()) return;
  if (self->watchEvents_ && !self->progress(false)) return;
  // A stanza ends with its end tag.
  if (--self->depth_ == 1) {
    self->close_unit(XML_GetCurrentByteIndex(self->parser_) + XML_GetCurrentByteCount(self->parser_));
  }
  self->end_element(name);
}

void XMLCALL XmlExpat::on_character_data(void* user, const XML_Char* s, int len) {
  auto* self = static_cast<XmlExpat*>(user);
  if (self->refused()) return;
  // Text is handed over as it arrives, however long it runs: it counts as
  // read up to its end.
  if (self->watchEvents_ && !self->progress(true)) return;
  self->character_data(s, len);
}

void XMLCALL XmlExpat::on_start_namespace(void* user, const XML_Char* prefix, const XML_Char* uri) {
  static_cast<XmlExpat*>(user)->start_namespace(prefix, uri);
}

void XMLCALL XmlExpat::on_end_namespace(void* user, const XML_Char* prefix) {
  static_cast<XmlExpat*>(user)->end_namespace(prefix);
}

void XMLCALL XmlExpat::on_doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  XML_StopParser(static_cast<XmlExpat*>(user)->parser_, XML_FALSE);
}

void XMLCALL XmlExpat::on_entity_decl(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                      const XML_Char*, const XML_Char*, const XML_Char*) {
  XML_StopParser(static_cast<XmlExpat*>(user)->parser_, XML_FALSE);
}

void XMLCALL XmlExpat::on_processing_instruction(void* user, const XML_Char*, const XML_Char*) {
  XML_StopParser(static_cast<XmlExpat*>(user)->parser_, XML_FALSE);
}
