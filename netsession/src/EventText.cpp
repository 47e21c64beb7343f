/*
 * Splits an event text at its commas into fields and reads one field as text or as a number. The
 * fields are views into the object's own copy of the text, so they stay valid as long as the
 * object does.
 */
#include "EventText.h"

#include <cctype>
#include <climits>

EventText::EventText(std::string_view text) : storage_(text) {
  std::string_view rest(storage_);
  for (;;) {
    const size_t comma = rest.find(',');
    // Empty pieces count as fields: "a,,b" gives three fields, a trailing comma gives an empty
    // last one, and an empty text gives one empty field.
    fields_.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

std::string EventText::text(int index) const {
  if (index < 0 || index >= count()) return std::string();
  return std::string(fields_[static_cast<size_t>(index)]);
}

int EventText::number(int index) const {
  if (index < 0 || index >= count()) return 0;
  const std::string_view f = fields_[static_cast<size_t>(index)];
  size_t i = 0;
  while (i < f.size() && std::isspace(static_cast<unsigned char>(f[i]))) ++i;
  bool negative = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
  long long value = 0;
  // Reading stops at the first non-digit, so "12x" gives 12. Digits after the value passes INT_MAX
  // are skipped, so "-99999999999" gives INT_MIN.
  for (; i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])); ++i) {
    // Out-of-range numbers saturate instead of overflowing.
    if (value <= INT_MAX) value = value * 10 + (f[i] - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
