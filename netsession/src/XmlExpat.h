// A thin owner of one namespace-aware expat parser: expat's callbacks are
// forwarded to virtual operations, and qualified names arrive as the
// namespace name, "|" and the local name.
#pragma once

#include <expat.h>

#include <functional>
#include <map>
#include <stack>
#include <string>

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
  // expat reports an error; expat then refuses every later chunk.
  int feed(const char* data, int length);
  bool has_parser() const { return parser_ != nullptr; }
  // Where expat stands, valid inside a callback and after an error.
  long long current_byte_index() const;
  int current_byte_count() const;
  int error_line() const;
  const char* error_text() const;
  // Bytes fed to the current parser before the chunk being parsed.
  long long bytes_fed() const { return bytesFed_; }

  int state = NS_INT_UNSUPPORTED;
  std::map<std::string, int, std::less<>> nsStates;
  std::stack<int> nsStack;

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

  XML_Parser parser_ = nullptr;
  bool namespaceHandlersSet_ = false;
  // Handed to every parse call: the stream never ends from the parser's view.
  const int isFinal_ = 0;
  long long bytesFed_ = 0;
};
