// Small well-formed stanzas of a hostile server, each bringing a name the
// parser has not seen before: an element name, an attribute name or a
// namespace prefix. expat keeps every name for the parser's life.
#pragma once

#include <cstddef>
#include <string>

namespace new_names {

struct Kind {
  const char* name;
  std::string (*stanza)(std::size_t i);  // the i-th stanza, its name new
};

inline constexpr Kind kKinds[] = {
    {"element names", [](std::size_t i) { return "<message><e" + std::to_string(i) + "/></message>"; }},
    {"attribute names", [](std::size_t i) { return "<presence a" + std::to_string(i) + "='v'/>"; }},
    {"namespace prefixes", [](std::size_t i) { return "<presence xmlns:p" + std::to_string(i) + "='u'/>"; }},
};

// Stanzas of `kind` from the next index on, at least `size` bytes of them.
inline std::string flood(const Kind& kind, std::size_t& next, std::size_t size) {
  std::string out;
  while (out.size() < size) out += kind.stanza(next++);
  return out;
}

}  // namespace new_names
