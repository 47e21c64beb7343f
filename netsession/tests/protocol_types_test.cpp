// The start values of the two records are a contract with the client, which
// reads every field of a reported record whether or not the event set it.
#include <gtest/gtest.h>

#include "kelmo/ProtocolTypes.h"

namespace {

TEST(ProtocolTypes, NewRecordsStartEmpty) {
  const KTMESSAGE_STATUS* s = new KTMESSAGE_STATUS;
  EXPECT_EQ(-1, s->LegID);
  EXPECT_EQ(KTSTATUS_NOSTATUS, s->CallState);
  EXPECT_EQ(27, s->CallStatus);
  EXPECT_EQ(0, s->UserID + s->ResellerID + s->PinValue6 + s->PinFlag3 + s->EnableINT + s->MandatoryUpdate +
                   s->max_ports);
  EXPECT_TRUE(s->PinText2.empty() && s->Email.empty() && s->Phone.empty() && s->PinText4.empty());
  for (const std::string& v : s->VersionStrings.text) EXPECT_TRUE(v.empty());
  delete s;

  const RpcMsg m;
  EXPECT_EQ(0, m.sessionId + m.callId + m.command + m.userId + m.legId + m.legCount + m.status + m.result +
                   m.serverRef + m.resellerId);
  EXPECT_TRUE(m.passcode.empty() && m.toUser.empty() && m.note.empty() && m.recordName.empty());

  VersionStrings v;
  v.text[2] = "3.0";
  RpcMsg copy;
  copy.VersionStrings = v;
  v.text[2] = "changed";
  EXPECT_EQ("3.0", copy.VersionStrings.text[2]);
}

}  // namespace
