// The operations of the network library's session object that the client
// calls (listed in SessionRequests.h). SessionClient provides them from the
// library; tests put a scripted session in its place to drive every result
// code.
#pragma once

#include "client/SessionRequests.h"

namespace kt::client {

class SessionApi {
 public:
  virtual ~SessionApi() = default;

#define KT_DECLARE_SESSION_REQUEST(name, parameters, arguments) virtual int name parameters = 0;
  KT_SESSION_REQUESTS(KT_DECLARE_SESSION_REQUEST)
#undef KT_DECLARE_SESSION_REQUEST
};

}  // namespace kt::client
