// The session handler over a TLS stream: a direct connection to the server
// (PROXY_DIRECT), or one through the HTTP CONNECT relay. Only this handler
// retries its connects, reconnects after a loss and repeats failed sends.
#pragma once

#include <ace/SSL/SSL_SOCK_Stream.h>

#include <cstdint>

#include "JabberHandler.h"
#include "TlsTrust.h"

class JSH_SSL : public JabberHandler<ACE_SSL_SOCK_Stream> {
 public:
  // The pauses before the retries of a reconnection.
  static constexpr std::uint64_t kRetryPauses[] = {10000, 20000, 30000};
  static constexpr std::uint64_t kReconnectPause = 1000;
  static constexpr std::uint64_t kSendRetryPause = 10000;
  // The longest a request waits, in all, for the session to be accepted
  // again before it gives up: it runs on the caller's thread, in the client
  // the window's.
  static constexpr std::uint64_t kRequestWaitMs = 20000;

  JSH_SSL();

  // The first connect makes one attempt; a reconnection up to four, with
  // the pauses above, before it gives up ("51,14,27").
  int ip_connect() override;
  // Starts a reconnection of a lost stream: 0 when one was started (or is
  // already under way), 1 when refused (never connected, given up, closed).
  int reconnect();
  // Sends once the session is accepted, reconnecting a lost stream and
  // waiting for the log-in, for at most kRequestWaitMs; -1 without sending
  // when that time ran out (errno ETIMEDOUT), the reconnection is refused or
  // given up (ENOTCONN), or the handler closes (ECANCELED).
  int send_retry(const void* data, int length, int flags) override;

  int cancel_timer() override;
  int reset_timer() override;

 protected:
  int connect_transport() override;
  ssize_t read_transport(void* buffer, size_t size) override;
  ssize_t write_transport(const void* data, size_t size, bool& wantRead) override;
  bool transport_pending() override;
  void close_transport() override;

 private:
  int give_up(const char* why, bool cancelTimer);

  TlsTrust trust;
  bool handshakeDone = false;  // under streamLock (or the connect thread's)
};
