// The two ways the relay asks a proxy for a tunnel to the server: SOCKS5
// CONNECT (with RFC 1929 user name and password) and HTTP CONNECT (with one
// Basic retry after a 407).
#pragma once

#include <string>

#include "RelayIo.h"
#include "RelayShared.h"

struct RelayTarget {
  std::string destHost;
  int destPort = 0;
  std::string proxyHost;
  // SOCKS: the destination was resolved here; its IPv4 address (network order).
  bool resolvedLocally = false;
  unsigned int destAddress = 0;
  // SOCKS: the relay user name.
  std::string user;
};

// The texts of SOCKS5 reply codes and methods.
const char* socks_reply_text(int code);
const char* socks_method_text(int method);

// 0 when the tunnel is open, -1 on failure (logged).
int begin_socks_relay(const RelayIo& io, int fd, const RelayTarget& target);

enum class HttpOutcome { Open, Retry, Failed };

// The status code of an HTTP status line: the number after its first space,
// 999 when it has none.
int http_status(const std::string& line);

HttpOutcome begin_http_relay(const RelayIo& io, int fd, const RelayTarget& target, RelayShared& shared);
