#include "XmlExpat.h"

#include "kelmo/ProtocolStrings.h"

XmlExpat::XmlExpat()
    : nsStates{{TXT_NS_STREAMS, NS_STREAM},
               {TXT_NS_CLIENT, NS_CLIENT},
               {TXT_NS_IQ_AUTH, NS_IQ_AUTH},
               {TXT_NS_IQ_RPC, NS_IQ_RPC},
               {TXT_NS_X_DELAY, NS_X_DELAY},
               {TXT_NS_X_EVENT, NS_X_EVENT},
               {TXT_NS_UNSUPPORTED, NS_INT_UNSUPPORTED}} {}

XmlExpat::~XmlExpat() { free_parser(); }

int XmlExpat::create_parser() {
  free_parser();
  parser_ = XML_ParserCreateNS(nullptr, '|');
  if (parser_ == nullptr) return -1;
  bytesFed_ = 0;
  // A server has no business sending a document type, entity declarations or
  // processing instructions; any of them ends the parse before expat acts on it.
  XML_SetUserData(parser_, this);
  XML_SetStartDoctypeDeclHandler(parser_, on_doctype);
  XML_SetEntityDeclHandler(parser_, on_entity_decl);
  XML_SetProcessingInstructionHandler(parser_, on_processing_instruction);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 6)
  // Every chunk is parsed as it arrives, so that the log knows which of its
  // bytes are secret before it writes the chunk.
  XML_SetReparseDeferralEnabled(parser_, XML_FALSE);
#endif
  return 0;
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
  if (!parser_ || length < 0) return -1;
  const XML_Status status = XML_Parse(parser_, data, length, isFinal_);
  bytesFed_ += length;
  return status == XML_STATUS_OK ? 0 : -1;
}

long long XmlExpat::current_byte_index() const {
  return parser_ ? static_cast<long long>(XML_GetCurrentByteIndex(parser_)) : -1;
}

int XmlExpat::current_byte_count() const { return parser_ ? XML_GetCurrentByteCount(parser_) : 0; }

int XmlExpat::error_line() const { return parser_ ? static_cast<int>(XML_GetCurrentLineNumber(parser_)) : 0; }

const char* XmlExpat::error_text() const {
  if (!parser_) return "no parser";
  const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(parser_));
  return text ? text : "unknown error";
}

void XMLCALL XmlExpat::on_start_element(void* user, const XML_Char* name, const XML_Char** atts) {
  static_cast<XmlExpat*>(user)->start_element(name, atts);
}

void XMLCALL XmlExpat::on_end_element(void* user, const XML_Char* name) {
  static_cast<XmlExpat*>(user)->end_element(name);
}

void XMLCALL XmlExpat::on_character_data(void* user, const XML_Char* s, int len) {
  static_cast<XmlExpat*>(user)->character_data(s, len);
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
