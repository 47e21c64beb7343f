// The text of a stanza being sent, with builders for single tags and the
// one-way heartbeat. Each builder first empties the text.
#pragma once

#include <string>
#include <string_view>

class StanzaText : public std::string {
 public:
  void clear() { std::string::clear(); }
  // "<" s ">"
  void set_tag(std::string_view s);
  // "<" s "/>"
  void set_empty_tag(std::string_view s);
  // "[NEL]"
  void set_ping();
};
