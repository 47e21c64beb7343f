// A request the client was asked to carry out when it started (its command
// line) or later by a companion; the main window keeps it until the conference
// panel can act on it.
#pragma once

#include <cstddef>
#include <string_view>

#include "qvshared/QvContracts.h"
#include "win32/utf8.h"

namespace kt::client {

enum ExternalRequestKind : int {
  kNoRequest = 0,
  kDialContact = 20,      // load an Outlook contact and dial one of its numbers
  kAddContact = 30,       // add an Outlook contact to the call list
  kActSelection = 99,     // the contacts selected in ACT!'s current view
  kViewRecordings = 101,  // open the recordings page
  kDialNumber = 102,      // dial the number of a dial link
};

struct PendingRequest {
  int kind = kNoRequest;
  char number[QV_DIAL_LINK_NUMBER_MAX + 1] = {};
  char eid[QV_COMMAND_LINE_EID_MAX + 1] = {};
  char sid[QV_COMMAND_LINE_SID_MAX + 1] = {};
  int number_type = QV_PHONE_NONE;
};

// Copies `text` into `field`, cut to fit (never inside a character), always
// NUL-terminated; the rest of the field is zeroed. True when nothing was cut.
template <std::size_t N>
bool CopyField(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  const std::size_t n = kt::text::Utf8CutLength(text, N - 1);
  for (std::size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : '\0';
  return n == text.size();
}

}  // namespace kt::client
