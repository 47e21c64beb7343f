/*
 * Runs the client side of a proxy handshake over an already connected socket. It uses RelayIo for
 * whole-message reads and writes and RelayCredentials for user names and passwords.
 * begin_socks_relay sends a SOCKS5 greeting, an optional RFC 1929 login and a CONNECT request,
 * then consumes the reply so the socket carries only tunnel bytes. begin_http_relay sends CONNECT,
 * adding a Basic Proxy-Authorization header when the shared flag asks for one; a 407 with a Basic
 * challenge sets that flag and asks the caller to reconnect. Header lines are read one byte at a
 * time, so no tunnel data is consumed.
 */
#include "RelayHandshake.h"

#include <openssl/evp.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RelayCredentials.h"
#include "RelayLog.h"

namespace {

// The longest piece read_line may return; a longer header line arrives as several pieces, and each
// piece is treated as a line.
constexpr size_t kMaxLine = 1023;
// The limit for every field sent with a one-byte length: the SOCKS user name, the password and the
// domain name.
constexpr size_t kMaxField = 255;

// The Base64 form (RFC 4648, "=" fill, no line breaks).
SecretText base64(const SecretText& text) {
  SecretText out;
  // Room for the encoded text plus the NUL that EVP_EncodeBlock writes: 5 bytes give 4 * ((5 + 2)
  // / 3) + 1 = 9.
  out.resize(4 * ((text.size() + 2) / 3) + 1);
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data_for_write()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // EVP_EncodeBlock returns the length without the NUL (8 in the example above), so the extra slot
  // is dropped; a negative result leaves the text empty.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// RFC 1929 sub-negotiation; 0 or -1.
int socks_user_pass(const RelayIo& io, int fd, const RelayTarget& target) {
  // The user name comes from configure (LOGNAME, USER or the account name), and it is empty when
  // none of these gives a name.
  if (target.user.empty()) {
    relaylog::fatal("User name cannot be decided.\n");
    return -1;
  }
  SecretText password;
  // Only SOCKS5_PASSWORD is consulted here; if it is unset or empty, the askpass program is tried.
  // The emptiness check below, not ask_password's return value, decides the outcome.
  if (!relaycred::from_environment({"SOCKS5_PASSWORD"}, password)) {
    char prompt[512];
    std::snprintf(prompt, sizeof prompt, "Enter SOCKS5 password for %s@%s: ", target.user.c_str(),
                  target.proxyHost.c_str());
    relaycred::ask_password(prompt, io.wake_fd(), password);
  }
  if (password.empty()) {
    relaylog::fatal("Cannot get password for user: %s\n", target.user.c_str());
    return -1;
  }
  // Each length is sent in one byte, so a value above 255 cannot be encoded.
  if (target.user.size() > kMaxField || password.size() > kMaxField) {
    relaylog::error("Authentication failed.\n");
    return -1;
  }
  SecretText request;
  // Layout: version 1, user length, user, password length, password. For example, user "ann" with
  // password "pw" gives 1,3,'a','n','n',2,'p','w'.
  request.reserve(3 + target.user.size() + password.size());
  request += static_cast<char>(1);
  request += static_cast<char>(target.user.size());
  request += target.user;
  request += static_cast<char>(password.size());
  request += password.view();
  const int sent = io.atomic_out(fd, request.data(), request.size());
  if (sent != 0) return -1;
  unsigned char reply[2];
  if (io.atomic_in(fd, reply, sizeof reply) != 0) return -1;
  // The reply is a version byte and a status byte; only status 0 means the login was accepted.
  return reply[1] == 0 ? 0 : -1;
}

// A header line "Proxy-Authenticate: <scheme> <more>": true when it is
// well formed; `basic` tells whether the scheme is Basic.
bool parse_challenge(const std::string& line, bool& basic) {
  static constexpr char kName[] = "Proxy-Authenticate: ";
  // Precondition: is_challenge has already matched the header name, so the line is at least as
  // long as the prefix skipped here.
  const char* rest = line.c_str() + sizeof kName - 1;
  char scheme[64] = {};
  char more[64] = {};
  // Both a scheme and a following token are required: "Basic realm=x" gives 2 fields, while a bare
  // "Basic" gives 1 and is rejected.
  if (std::sscanf(rest, "%63s %63s", scheme, more) != 2) return false;
  basic = strcasecmp(scheme, "basic") == 0;
  return true;
}

bool is_challenge(const std::string& line) {
  static constexpr char kName[] = "Proxy-Authenticate: ";
  // The match ignores case, so "proxy-authenticate: " also matches; exactly one space after the
  // colon is required.
  return line.size() >= sizeof kName - 1 && strncasecmp(line.c_str(), kName, sizeof kName - 1) == 0;
}

bool is_blank(const std::string& line) { return line == "\r\n" || line == "\n"; }

// Header lines until the empty one; 0, or -1 at an end or error before it.
int skip_headers(const RelayIo& io, int fd) {
  std::string line;
  for (;;) {
    // A stream end or error before the blank line is a failure, because the tunnel would otherwise
    // start in the middle of the headers.
    if (io.read_line(fd, line, kMaxLine) <= 0) return -1;
    if (is_blank(line)) return 0;
  }
}

// The credentials of the Basic scheme, "user:password"; false (logged) when
// either cannot be decided.
bool basic_credentials(const RelayTarget& target, int wakeFd, SecretText& out) {
  std::string user;
  // Lookup order for the user: HTTP_PROXY_USER, then CONNECT_USER, then the process's account
  // name.
  if (!relaycred::from_environment({"HTTP_PROXY_USER", "CONNECT_USER"}, user)) {
    user = relaycred::account_name();
  }
  if (user.empty()) {
    relaylog::fatal("Cannot decide username for proxy authentication.");
    return false;
  }
  SecretText password;
  if (!relaycred::from_environment({"HTTP_PROXY_PASSWORD", "CONNECT_PASSWORD"}, password)) {
    char prompt[512];
    std::snprintf(prompt, sizeof prompt, "Enter proxy authentication password for %s@%s: ", user.c_str(),
                  target.proxyHost.c_str());
    relaycred::ask_password(prompt, wakeFd, password);
  }
  if (password.empty()) {
    relaylog::fatal("Cannot decide password for proxy authentication.");
    return false;
  }
  out.clear();
  out.reserve(user.size() + 1 + password.size());
  out += user;
  out += ':';
  out += password.view();
  return true;
}

}  // namespace

const char* socks_reply_text(int code) {
  static const char* const kTexts[] = {"succeeded",
                                       "general SOCKS server failure",
                                       "connection not allowed by ruleset",
                                       "Network unreachable",
                                       "Host unreachable",
                                       "connection refused",
                                       "TTL expired",
                                       "Command not supported",
                                       "Address not supported",
                                       "Invalid address"};
  // Codes 0 to 9 index the RFC 1928 reply texts; any other value, negative ones included, gives
  // "(unknown)".
  if (code < 0 || code >= static_cast<int>(std::size(kTexts))) return "(unknown)";
  return kTexts[code];
}

const char* socks_method_text(int method) {
  switch (method) {
    case 0:
      return "NO-AUTH";
    case 1:
      return "GSSAPI";
    case 2:
      return "USERPASS";
    case 3:
      return "CHAP";
    case 5:
      return "EAP";
    case 8:
      return "MAF";
    case 255:
      return "REJECTED";
    default:
      return "(unknown)";
  }
}

int begin_socks_relay(const RelayIo& io, int fd, const RelayTarget& target) {
  // Version 5, offering two methods: 0 (no authentication) and 2 (user name and password).
  static const unsigned char kGreeting[] = {5, 2, 0, 2};
  if (io.atomic_out(fd, kGreeting, sizeof kGreeting) != 0) return -1;
  unsigned char choice[2];
  if (io.atomic_in(fd, choice, sizeof choice) != 0) return -1;
  // Method 255 is the server saying that neither offered method is acceptable.
  if (choice[0] != 5 || choice[1] == 255) {
    relaylog::error("No auth method accepted.\n");
    return -1;
  }
  if (choice[1] == 2) {
    if (socks_user_pass(io, fd, target) != 0) {
      relaylog::error("Authentication failed.\n");
      return -1;
    }
  } else if (choice[1] != 0) {
    relaylog::error("Unsupported authentication method: %s\n", socks_method_text(choice[1]));
    return -1;
  }

  // CONNECT request header: version 5, command 1 (CONNECT), reserved 0; the address type and
  // address follow.
  std::vector<unsigned char> request = {5, 1, 0};
  if (target.resolvedLocally) {
    request.push_back(1);
    // destAddress is already in network order, so its four bytes are copied as they lie in memory.
    const auto* a = reinterpret_cast<const unsigned char*>(&target.destAddress);
    request.insert(request.end(), a, a + 4);
  } else {
    // A name too long for its one-byte length is reported with reply code 9's text, even though no
    // request was sent.
    if (target.destHost.size() > kMaxField) {
      relaylog::error("Got error response from SOCKS server: %d (%s).\n", 9, socks_reply_text(9));
      return -1;
    }
    request.push_back(3);
    request.push_back(static_cast<unsigned char>(target.destHost.size()));
    request.insert(request.end(), target.destHost.begin(), target.destHost.end());
  }
  // The port goes out in network order: 5223 is 0x1467 and is sent as 0x14, then 0x67.
  request.push_back(static_cast<unsigned char>((target.destPort >> 8) & 0xff));
  request.push_back(static_cast<unsigned char>(target.destPort & 0xff));
  if (io.atomic_out(fd, request.data(), request.size()) != 0) return -1;

  unsigned char reply[4];
  if (io.atomic_in(fd, reply, sizeof reply) != 0) return -1;
  if (reply[1] != 0) {
    relaylog::error("Got error response from SOCKS server: %d (%s).\n", reply[1], socks_reply_text(reply[1]));
    return -1;
  }
  // The bound address that follows, read and discarded.
  unsigned char bound[257 + 2];
  size_t length = 0;
  // Each bound-address length includes the two port bytes: IPv4 is 4+2, a domain name is its
  // length byte's value plus 2 (at most 257, which fits the buffer), and IPv6 is 16+2.
  switch (reply[3]) {
    case 1:
      length = 6;
      break;
    case 3: {
      unsigned char size = 0;
      if (io.atomic_in(fd, &size, 1) != 0) return -1;
      length = size + 2u;
      break;
    }
    case 4:
      length = 18;
      break;
    default:
      // With an unknown address type the remaining length cannot be known, so the handshake fails
      // with code 8's text.
      relaylog::error("Got error response from SOCKS server: %d (%s).\n", 8, socks_reply_text(8));
      return -1;
  }
  // Reading the bound address leaves the socket positioned at the first tunnel byte.
  return io.atomic_in(fd, bound, length);
}

int http_status(const std::string& line) {
  const size_t space = line.find(' ');
  if (space == std::string::npos) return 999;
  // For example, "HTTP/1.0 200 OK" gives atoi("200 OK") = 200. Non-numeric text after the space
  // gives 0, which reaches the default failure.
  return std::atoi(line.c_str() + space + 1);
}

HttpOutcome begin_http_relay(const RelayIo& io, int fd, const RelayTarget& target, RelayShared& shared) {
  SecretText credentials;
  // The flag is read once, so the request sent and the later 407 handling agree even if another
  // relay sets it in between.
  const bool withCredentials = shared.basicAuthNeeded.load();
  if (withCredentials && !basic_credentials(target, io.wake_fd(), credentials)) {
    return HttpOutcome::Failed;
  }
  // For example, "CONNECT conf.example.com:5223 HTTP/1.0\r\n"; the closing blank line is appended
  // below for both forms of the request.
  const std::string connect =
      "CONNECT " + target.destHost + ":" + std::to_string(target.destPort) + " HTTP/1.0\r\n";
  SecretText request;
  if (withCredentials) {
    const SecretText encoded = base64(credentials);
    static constexpr char kAuthorization[] = "Proxy-Authorization: Basic ";
    request.reserve(connect.size() + sizeof kAuthorization + encoded.size() + 4);
    request += connect;
    request += kAuthorization;
    request += encoded.view();
    request += "\r\n";
  } else {
    request += connect;
  }
  request += "\r\n";
  const int sent = io.atomic_out(fd, request.data(), request.size());
  if (sent != 0) return HttpOutcome::Failed;

  std::string line;
  if (io.read_line(fd, line, kMaxLine) <= 0) return HttpOutcome::Failed;
  const int status = http_status(line);
  switch (status) {
    case 200:
      // The rest of the response header is consumed, so only tunnel bytes remain on the socket.
      return skip_headers(io, fd) == 0 ? HttpOutcome::Open : HttpOutcome::Failed;
    case 302:
      // The 302's location is not used: the response is drained until the proxy closes, and the
      // caller reconnects to the same proxy.
      return io.drain(fd) == 0 ? HttpOutcome::Retry : HttpOutcome::Failed;
    case 407:
      break;
    default:
      return HttpOutcome::Failed;
  }
  // Credentials were already sent, so this 407 means they were refused.
  if (withCredentials) {
    relaylog::error("Authentication failed.\n");
    return HttpOutcome::Failed;
  }
  for (;;) {
    if (io.read_line(fd, line, kMaxLine) <= 0) return HttpOutcome::Failed;
    if (is_blank(line)) break;
    if (!is_challenge(line)) continue;
    bool basic = false;
    // Any malformed or non-Basic challenge fails at once, whatever other challenge lines are
    // present.
    if (!parse_challenge(line, basic) || !basic) return HttpOutcome::Failed;
    shared.basicAuthNeeded = true;
  }
  // The proxy must close this connection first; any retry uses a new connection.
  if (io.drain(fd) != 0) return HttpOutcome::Failed;
  // Retry when the flag is now set, either by a Basic challenge above or by another user of the
  // same shared set; otherwise, as for a 407 with no challenge, fail.
  return shared.basicAuthNeeded.load() ? HttpOutcome::Retry : HttpOutcome::Failed;
}
