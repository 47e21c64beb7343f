/*
 * Hides the fields after the command number in texts of commands 60 and 61 before they are logged:
 * has_secret_fields reads field 0, and mask_event_text keeps that field and replaces each
 * non-empty field after it with "*".
 */
#include "LogMask.h"

#include <cctype>

#include "kelmo/ProtocolTypes.h"

bool has_secret_fields(std::string_view field0) {
  size_t i = 0;
  while (i < field0.size() && std::isspace(static_cast<unsigned char>(field0[i]))) ++i;
  bool negative = false;
  if (i < field0.size() && (field0[i] == '+' || field0[i] == '-')) negative = field0[i++] == '-';
  long value = 0;
  for (; i < field0.size() && std::isdigit(static_cast<unsigned char>(field0[i])); ++i) {
    value = value * 10 + (field0[i] - '0');
    // Stops once the value is past the larger command number, so a long run of digits cannot
    // overflow.
    if (value > CMD_CONF_INSERT) return false;
  }
  return !negative && (value == CMD_VALIDATE_PIN || value == CMD_CONF_INSERT);
}

std::string mask_event_text(std::string_view text) {
  const size_t comma = text.find(',');
  if (!has_secret_fields(text.substr(0, comma))) return std::string(text);
  std::string out(text.substr(0, comma));
  size_t start = comma;
  while (start != std::string_view::npos) {
    const size_t next = text.find(',', start + 1);
    const size_t length = (next == std::string_view::npos ? text.size() : next) - start - 1;
    // Example: "60,12,,ab" gives "60,*,,*"; with no comma, start is npos and only field 0 is kept.
    out += length ? ",*" : ",";
    start = next;
  }
  return out;
}
