// Small text helpers for addresses and response headers.
#pragma once

#include <string>
#include <string_view>

namespace kt::inet {

// Equal ignoring ASCII case.
bool IEquals(std::string_view a, std::string_view b);

// The scheme of "scheme://...", in lower case ("" when there is none).
std::string SchemeOf(std::string_view url);
// The host of "scheme://[user@]host[:port]/..." (brackets of an IPv6
// address removed).
std::string HostOf(std::string_view url);
// "scheme://host:port" in lower case, with the scheme's default port filled
// in; two addresses with the same origin reach the same server.
std::string OriginOf(std::string_view url);

// "HTTP/1.1 200 OK" -> 200, "OK". False unless a version and a three-digit
// status code are there.
bool ParseStatusLine(std::string_view line, int& status, std::string& reason);

// The value of the first header line named `name` in a block of
// CRLF-terminated lines whose first line is the status line.
bool FindHeader(std::string_view raw, std::string_view name, std::string& value);

}  // namespace kt::inet

namespace kt::inet {

// The parts of "scheme://[user[:password]@]host[:port][path][?query][#fragment]",
// each a view into the address. `port` is 0 when the address names none.
struct UrlParts {
  std::string_view scheme, user, password, host, path, extra;
  int port = 0;
};

// False when the address has no scheme, no host, a bad port, or a space or
// control character anywhere.
bool SplitUrl(std::string_view url, UrlParts& parts);

// The well-known port of "http" and "https"; 0 for any other scheme.
int DefaultPort(std::string_view scheme);

}  // namespace kt::inet
