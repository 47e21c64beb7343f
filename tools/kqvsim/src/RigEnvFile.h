// Server settings from the test rig's description file (tests/rig/rig.sh).
#pragma once

#include <string>

#include "Config.h"

namespace kqvsim {

// Fills every setting that `server` leaves out from the rig env file at
// `path`: host, domain, the TLS or plain port (by `server.tls`), the CA file
// and the password of the rig's "kqvserver" account. False, with a reason,
// when the file cannot be read or lacks a value that is still missing.
bool apply_rig_env(const std::string& path, ServerSettings& server, std::string& error);

}  // namespace kqvsim
