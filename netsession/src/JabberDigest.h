// The Jabber digest log-in's proof of the password.
#pragma once

#include <string_view>

#include "kelmo/SecretText.h"

// SHA-1 of the stream id immediately followed by the password, as 40
// lowercase hexadecimal digits; empty when the digest cannot be computed.
SecretText jabber_digest(std::string_view streamId, std::string_view password);
