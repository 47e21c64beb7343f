// The client's session object: the network library's KelmoMessage with the
// client's event callback, which hands each record to the main window
// through the session's event route (a posted message; freed when no window
// takes it).
#pragma once

#include "client/SessionApi.h"
#include "client/SessionHooks.h"
#include "kelmo/KelmoMessage.h"

namespace kt::client {

class SessionClient final : public KelmoMessage, public SessionApi {
 public:
  // `route` outlives this object.
  explicit SessionClient(SessionEventRoute& route) : route_(route) {}
  // Logs out first, so that no callback reaches a half-destroyed object.
  ~SessionClient() override;

  // On the library's dispatcher thread: copies the session and call ids of
  // the request record, frees the records that mean nothing to the client
  // (KTSTATUS_NOSTATUS, KTSTATUS_IGNORE) and posts the rest; never waits for
  // the user-interface thread.
  void USER_CALLBACK(KTMESSAGE_STATUS* status) override;

  // The session requests, each passed to the library's operation of that name.
#define KT_FORWARD_SESSION_REQUEST(name, parameters, arguments) \
  int name parameters override { return KelmoMessage::name arguments; }
  KT_SESSION_REQUESTS(KT_FORWARD_SESSION_REQUEST)
#undef KT_FORWARD_SESSION_REQUEST

 private:
  SessionEventRoute& route_;
};

}  // namespace kt::client
