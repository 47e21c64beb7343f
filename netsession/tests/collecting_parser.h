// A stream parser whose owner only collects the event texts: the stand-in
// for the session handler in the tests, the fuzz target and the benchmark.
#pragma once

#include <string>
#include <vector>

#include "XmlParse.h"

class CollectingParser : public XmlParse {
 public:
  explicit CollectingParser(const std::string& serviceHost = "localhost") {
    set_service_host(serviceHost);
    start();
  }
  // What the session handler does for each new connection.
  void start() {
    create_parser();
    set_user_data();
    set_element_handlers();
    set_character_handler();
    set_namespace_handlers();
  }
  using XmlParse::parser_memory;
  int queue_data(const char* text) override {
    events.emplace_back(text);
    return 0;
  }
  // Feeds the bytes in chunks of the given size (0: all at once) and keeps
  // the input as it may be logged and as it is traced. Stops at the first
  // chunk that fails (kept too): -1.
  int feed_all(const std::string& bytes, size_t chunk = 0) {
    if (chunk == 0) chunk = bytes.size();
    for (size_t at = 0; at < bytes.size(); at += chunk) {
      const std::string part = bytes.substr(at, chunk);
      const int result = XMLCPP_Parse(part.data(), static_cast<int>(part.size()));
      log += masked_input(part.data(), static_cast<int>(part.size()));
      traced += traced_input(part.data(), static_cast<int>(part.size()));
      if (result != 0) return -1;
    }
    return 0;
  }

  std::vector<std::string> events;
  std::string log;
  std::string traced;  // the input as the raw trace shows it
};
