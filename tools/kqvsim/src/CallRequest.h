// The call-request endpoint: POST /kelmodial with the urlencoded form
// number, dialnumber, pin and resellid. The service checks the form and the
// PIN of the account whose phone is `number`, calls the moderator back on
// that number and connects the dialled number, as the [numbers] line kinds
// say, and answers 200 with one of the phrases. [callrequest] can force
// another answer (format: tools/kqvsim/README.md).
#pragma once

#include <string>
#include <string_view>

#include "Config.h"
#include "HttpsServer.h"

namespace kqvsim {

inline constexpr char kCallRequestPath[] = "/kelmodial";

// The answer to one request body.
HttpReply answer_call_request(const Config& config, std::string_view body);

// Adds POST /kelmodial to `server`; `config` must outlive it.
void add_call_request_route(const Config& config, HttpsServer& server);

}  // namespace kqvsim
