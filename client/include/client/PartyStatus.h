// The status of a party on the call list, kept as text in its STATUS column.
#pragma once

#include <string_view>

namespace kt::client {

enum PartyStatus : int {
  kPartyOn = 1,
  kPartyDialing = 2,
  kPartyOff = 3,
  kPartyDropped = 4,
  kPartyHungUp = 5,
  kPartyUnavailable = 6,
  kPartyHold = 7,
  kPartyMute = 8,
  kPartyBusy = 9,
  kPartyUnknown = 10,
  kPartyTimedOut = 11,
};

// The code whose text equals `text` exactly; any other text gives kPartyOff.
PartyStatus PartyStatusFromText(std::string_view text);
// The text of `code`; a code outside 1-11 gives "OFF".
const char* PartyStatusText(int code);

}  // namespace kt::client
