/*
 * Splits comma-separated text into views of the caller's text, and parses whole fields as decimal
 * ints.
 */
#include "Fields.h"

#include <charconv>

namespace kqvsim {

std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      // The last field runs to the end of the text, so "a," gives "a" and an empty field.
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

bool parse_int(std::string_view text, int& out) {
  if (text.empty() || text.front() == '+') return false;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

}  // namespace kqvsim
