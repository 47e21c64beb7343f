// Every text the library writes on the Jabber stream, built without a socket
// so that the session handler and the tests share one definition. Values are
// escaped (& < > ' become entities) so that none can change a stanza's
// structure; the fixed protocol texts are written as they stand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kelmo/ProtocolTypes.h"
#include "kelmo/SecretText.h"

namespace stanza {

// A stanza longer than this is refused rather than sent.
constexpr size_t kMaxStanza = 64 * 1024;

std::string xml_escape(std::string_view value);

// The stream header, to='serverHost'. A recipient text, when given, takes
// the place of the quoted host as it stands. 0, or -1 when too long.
int stream_header(std::string_view serverHost, const char* recipient, std::string& out);

// The log-in query (its answer is not looked at). 0, or -1 when too long.
int auth_query(std::string_view username, std::string& out);

// The digest log-in with resource "kqv"; logText is the same stanza with the
// digest left out. 0, or -1 for an empty digest or when too long.
int auth_digest(std::string_view username, std::string_view digest, SecretText& out, std::string& logText);

// "<presence/>"
std::string presence();

// The request's recipient, "toUser@serverHost/toResource", unescaped.
std::string rpc_recipient(const RpcMsg& msg, std::string_view serverHost);

// The XML-RPC request stanza carrying msg's payload (pingCounter for
// CMD_PING); logText is the same stanza as it may be logged (the payload's
// log form, RpcPayload.h). -1 when the command has no payload form, a text
// field holds "," or the stanza is too long; nothing may then be sent.
int rpc_request(const RpcMsg& msg, std::string_view serverHost, int pingCounter, SecretText& out,
                std::string& logText);

}  // namespace stanza
