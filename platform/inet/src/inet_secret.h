// The one way the internet client drops a secret (a password, a request's
// body that may hold a PIN): its bytes are overwritten before the string lets
// them go.
#pragma once

#include <string>

namespace kt::inet {

// Overwrites the bytes of `secret` and empties it.
void Wipe(std::string& secret);

}  // namespace kt::inet
