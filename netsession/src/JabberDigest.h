// The Jabber digest log-in's proof of the password.
#pragma once

#include <string>
#include <string_view>

// SHA-1 of the stream id immediately followed by the password, as 40
// lowercase hexadecimal digits; empty when the digest cannot be computed.
std::string jabber_digest(std::string_view streamId, std::string_view password);
