#include "client/SessionClient.h"

namespace kt::client {

SessionClient::~SessionClient() {
  // The base destructor would log out too, but only after this object's
  // part is gone; a callback arriving in between would reach a dead object.
  KelmoMessage::Logout();
}

void SessionClient::USER_CALLBACK(KTMESSAGE_STATUS* status) {
  if (status == nullptr) return;
  if (SessionRecordSink* sink = sink_.load()) {
    sink->OnSessionRecord(status);
    return;
  }
  delete status;
}

}  // namespace kt::client
