#include "client/SessionClient.h"

#include <memory>
#include <utility>

#include "client/MainWindowMessages.h"
#include "client/SessionEvent.h"

namespace kt::client {

SessionClient::~SessionClient() {
  // The base destructor would log out too, but only after this object's
  // part is gone; a callback arriving in between would reach a dead object.
  KelmoMessage::Logout();
}

void SessionClient::USER_CALLBACK(KTMESSAGE_STATUS* status) {
  if (status == nullptr) return;
  auto event = std::make_unique<SessionEvent>();
  event->record.reset(status);
  // Nothing to show: freed here, never queued.
  if (!PrepareRecord(*event->record)) return;
  // Later answers overwrite the request record and log-out deletes it: the
  // ids travel with the event as they are now.
  event->session_id = ReportedSessionId();
  event->call_id = ReportedCallId();
  event->generation = route_.Generation();
  route_.Post(std::move(event));
}

}  // namespace kt::client
