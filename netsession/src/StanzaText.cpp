/*
 * Each builder assembles its stanza from the shared protocol string constants, so
 * set_empty_tag("x") gives "<x/>".
 */
#include "StanzaText.h"

#include "kelmo/ProtocolStrings.h"

void StanzaText::set_tag(std::string_view s) {
  clear();
  append(TXT_LT).append(s).append(TXT_GT);
}

void StanzaText::set_empty_tag(std::string_view s) {
  clear();
  append(TXT_LT).append(s).append(TXT_SLASH).append(TXT_GT);
}

void StanzaText::set_ping() {
  clear();
  append(TXT_PING);
}
