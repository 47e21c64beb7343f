// The call-request endpoint: POST /kelmodial with the urlencoded form
// number, dialnumber, pin and resellid. The service checks the form and the
// PIN of the account whose phone is `number`, calls the moderator back on
// that number and connects the dialled number, as the [numbers] line kinds
// say, and answers 200 with one of the phrases. Wrong PINs are limited per
// account and per peer (PinAttempts.h): a locked one is answered as a wrong
// PIN. [callrequest] can force another answer (format: tools/kqvsim/README.md).
#pragma once

#include "Config.h"
#include "HttpsServer.h"
#include "PinAttempts.h"
#include "Service.h"

namespace kqvsim {

inline constexpr char kCallRequestPath[] = "/kelmodial";

class CallRequestEndpoint {
 public:
  // `config` must outlive the endpoint.
  explicit CallRequestEndpoint(const Config& config) : config_(config) {}

  // The answer to one request at `now`.
  HttpReply answer(const HttpRequest& request, SimTime now);

 private:
  const char* call_back(const std::string& number, const std::string& dial_number, const std::string& pin,
                        const std::string& peer, SimTime now);

  const Config& config_;
  PinAttempts attempts_;
};

// Adds POST /kelmodial to `server`; `endpoint` must outlive it.
void add_call_request_route(CallRequestEndpoint& endpoint, HttpsServer& server);

}  // namespace kqvsim
