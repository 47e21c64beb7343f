/*
 * Checks that party status codes 1 to 11 map to their texts and back, that text matching is
 * case-sensitive, and that unknown texts or out-of-range codes fall back to OFF.
 */
#include "client/PartyStatus.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::client;

TEST(PartyStatus, TextsAndCodesRoundTrip) {
  const char* texts[] = {"ON",   "Dialing", "OFF",  "Dropped", "Hung Up",  "Unavailable",
                         "Hold", "Mute",    "Busy", "Unknown", "Timed Out"};
  for (int code = 1; code <= 11; ++code) {
    EXPECT_STREQ(texts[code - 1], PartyStatusText(code));
    EXPECT_EQ(code, PartyStatusFromText(texts[code - 1]));
  }
  EXPECT_EQ(kPartyOff, PartyStatusFromText("on"));
  EXPECT_EQ(kPartyOff, PartyStatusFromText(""));
  EXPECT_STREQ("OFF", PartyStatusText(0));
  EXPECT_STREQ("OFF", PartyStatusText(12));
}

}  // namespace
