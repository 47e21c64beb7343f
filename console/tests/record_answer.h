// The event the session client posts for the service's answer to a record
// request: `on` 1 answers a start, 0 a stop, for conference `session`.
#pragma once

#include <memory>

#include "client/Message.h"
#include "client/SessionEvent.h"

inline void PostRecordAnswer(kt::client::Message& session, int on, int conference, int status = KTSTATUS_OK) {
  auto event = std::make_unique<kt::client::SessionEvent>();
  event->record = std::make_unique<KTMESSAGE_STATUS>();
  event->record->CallState = KTSTATUS_RECORDRESULT;
  event->record->CallStatus = status;
  event->record->RecordOn = on;
  event->record->RecordSession = conference;
  event->session_id = conference;
  event->generation = session.SessionGeneration();
  session.PostEvent(std::move(event));
}
