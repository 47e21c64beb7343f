// One event of the network library on its way from the library's dispatcher
// thread to the main window: the record (owned), the session and call ids
// copied from the session's request record when the event was reported, and
// the session generation it belongs to (a record of an earlier log-in is
// dropped). It waits in the session's route, which posts WM_SESSION_EVENT
// for it; the receiver takes it from there (SessionEventRoute::Take).
#pragma once

#include <memory>

#include "kelmo/ProtocolTypes.h"

namespace kt::client {

struct SessionEvent {
  std::unique_ptr<KTMESSAGE_STATUS> record;
  int session_id = 0;
  int call_id = 0;
  unsigned generation = 0;
};

// A negative state or status reads as KTSTATUS_NOSTATUS. False for a record
// with nothing to report (no state, or a log-in step repeated after the
// first log-in): it is freed without a log line.
inline bool PrepareRecord(KTMESSAGE_STATUS& record) {
  if (record.CallState < 0) record.CallState = KTSTATUS_NOSTATUS;
  if (record.CallStatus < 0) record.CallStatus = KTSTATUS_NOSTATUS;
  return record.CallState != KTSTATUS_NOSTATUS && record.CallState != KTSTATUS_IGNORE;
}

}  // namespace kt::client
