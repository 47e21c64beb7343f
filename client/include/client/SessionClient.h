// The client's session object: the network library's KelmoMessage with the
// client's event callback. Records go to the installed sink; without one they
// are dropped (deleted).
#pragma once

#include <atomic>

#include "client/SessionApi.h"
#include "client/SessionHooks.h"
#include "kelmo/KelmoMessage.h"

namespace kt::client {

class SessionClient final : public KelmoMessage, public SessionApi {
 public:
  SessionClient() = default;
  // Logs out first, so that no callback reaches a half-destroyed object.
  ~SessionClient() override;

  // Install before Login and remove only after Logout (which returns once no
  // callback runs); null drops records.
  void SetRecordSink(SessionRecordSink* sink) { sink_.store(sink); }

  void USER_CALLBACK(KTMESSAGE_STATUS* status) override;

  // The session requests, each passed to the library's operation of that name.
#define KT_FORWARD_SESSION_REQUEST(name, parameters, arguments) \
  int name parameters override { return KelmoMessage::name arguments; }
  KT_SESSION_REQUESTS(KT_FORWARD_SESSION_REQUEST)
#undef KT_FORWARD_SESSION_REQUEST

 private:
  std::atomic<SessionRecordSink*> sink_{nullptr};
};

}  // namespace kt::client
