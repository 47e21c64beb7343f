// The session handler over a plain TCP stream, used behind the SOCKS relay
// (whose far end speaks plain Jabber). It connects once and is never
// reconnected.
#pragma once

#include <ace/SOCK_Stream.h>

#include "JabberHandler.h"

class JSH_PLAIN : public JabberHandler<ACE_SOCK_Stream> {
 public:
  JSH_PLAIN() = default;

  int ip_connect() override;
  // Never used: relayed requests are sent once. -1 without sending.
  int send_retry(const void* data, int length, int flags) override;

  // The pending heartbeat still comes once; none follows it.
  int cancel_timer() override;
  // Sets the interval that follows the pending heartbeat.
  int reset_timer() override;

 protected:
  int connect_transport() override;
  ssize_t read_transport(void* buffer, size_t size) override;
  ssize_t write_transport(const void* data, size_t size, bool& wantRead) override;
  void close_transport() override;
  void log_queued(size_t size, const char* text) override;
};
