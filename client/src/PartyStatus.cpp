/*
 * Maps party status codes to display texts and back. Codes run from 1 to the table's length, so
 * code 1 is "ON" and code 11 is "Timed Out".
 */
#include "client/PartyStatus.h"

namespace kt::client {
namespace {
constexpr const char* kTexts[] = {"ON",   "Dialing", "OFF",  "Dropped", "Hung Up",  "Unavailable",
                                  "Hold", "Mute",    "Busy", "Unknown", "Timed Out"};
constexpr int kCount = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
}  // namespace

PartyStatus PartyStatusFromText(std::string_view text) {
  for (int i = 0; i < kCount; ++i) {
    if (text == kTexts[i]) return static_cast<PartyStatus>(i + 1);
  }
  return kPartyOff;
}

const char* PartyStatusText(int code) {
  // Out-of-range codes such as 0 or 12 show the kPartyOff text, the same fallback the parse uses
  // for unknown text.
  return code >= 1 && code <= kCount ? kTexts[code - 1] : kTexts[kPartyOff - 1];
}

}  // namespace kt::client
