#include "JSH_SSL.h"

#include <ace/SOCK_Stream.h>
#include <openssl/err.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "NetLog.h"
#include "NoSignalSocket.h"
#include "PlatformClock.h"

namespace {
constexpr std::uint64_t kHandshakeTimeoutMs = 20000;
}

JSH_SSL::JSH_SSL() {
  // The first loss window starts with the handler.
  lossWindowStart = clock_now();
}

int JSH_SSL::ip_connect() {
  std::lock_guard<std::mutex> procedure(connectLock);
  KLOG_OWN(LM_TRACE, "[%D]SSL ip_connect() .....\n");
  begin_connect();
  trust.load();
  const bool resolved = resolve_host() == 0;
  if (firstConnect) {
    firstConnect = 0;
    if (resolved && attempt_connect() == 0 && connected() == 0) return 0;
    if (closing()) return -1;
    KLOG_OWN(LM_ERROR, "%P|%t, %p\n", "Connection failed");
    // Failed before the text is queued: a request made on its report is
    // refused at once instead of waiting for a connection.
    set_link(Link::Failed);
    queue_data("50,12,26");
    return -1;
  }
  for (std::size_t retry = 0;; ++retry) {
    if (resolved || retry > 0) {
      if (attempt_connect() == 0 && connected() == 0) return 0;
    }
    if (closing()) return -1;
    KLOG_OWN(LM_ERROR, "%P|%t, %p\n", "Connection failed");
    queue_data("50,12,26");
    if (retry == std::size(kRetryPauses)) {
      return give_up("Network problem - unable to reach server", true);
    }
    if (resolve_host() != 0) return give_up("Network problem - possible DNS issue", false);
    if (pause(kRetryPauses[retry])) return -1;
  }
}

int JSH_SSL::give_up(const char* why, bool cancelTimer) {
  KLOG_OWN(LM_ERROR, "%P|%t, %p\n", why);
  // The state changes (and the timer goes) before the text is queued, so
  // that a request made on its report finds the connection given up.
  set_link(Link::Failed);
  if (cancelTimer) cancel_timer();
  queue_data("51,14,27");
  return -1;
}

int JSH_SSL::reconnect() {
  KLOG_OWN(LM_TRACE, "[%D]JSH::reconnect()\n");
  {
    std::lock_guard<std::mutex> g(streamLock);
    switch (link_.load()) {
      case Link::Lost:
        close_transport();
        change_link(Link::Connecting);
        break;
      case Link::Connecting:
      case Link::Connected:
        // Another caller has reconnected already, or is doing so.
        return 0;
      default:
        return 1;
    }
  }
  sessionReady = 0;
  if (pause(kReconnectPause)) return 1;
  return start_connect_thread() == -1 ? 1 : 0;
}

int JSH_SSL::send_retry(const void* data, int length, int flags) {
  const std::uint64_t deadline = netclock::ticks() + kRequestWaitMs;
  for (;;) {
    if (closing()) {
      errno = ECANCELED;
      return -1;
    }
    if (sessionReady.load() != 0) {
      const int n = send(data, length, flags);
      if (n != -1) return n;
      // send() ended the stream; the reactor reports the loss and the
      // dispatcher reconnects.
      sessionReady = 0;
    } else {
      const Link now = link();
      if (now == Link::Lost) {
        if (reconnect() != 0) {
          errno = closing() ? ECANCELED : ENOTCONN;
          return -1;
        }
      } else if (now != Link::Connecting && now != Link::Connected) {
        KLOG(LM_DEBUG, "[%D]send_retry: no reconnection (%s)\n", link_name(now));
        errno = ENOTCONN;
        return -1;
      }
    }
    const std::uint64_t now = netclock::ticks();
    if (now >= deadline) {
      KLOG_OWN(LM_ERROR, "[%D]send_retry: the session was not accepted again within %d s\n",
               static_cast<int>(kRequestWaitMs / 1000));
      errno = ETIMEDOUT;
      return -1;
    }
    // The pause ends early once the session is accepted or the connection
    // changes (given up, lost, connected again), and at the deadline.
    const Link seen = link();
    wait_for(std::min(kSendRetryPause, deadline - now),
             [&] { return sessionReady.load() != 0 || link() != seen; });
  }
}

int JSH_SSL::cancel_timer() {
  if (timer.cancel() == 0) {
    KLOG(LM_DEBUG, "[%D]Timer #%d cancelled\n", static_cast<int>(timerId));
  } else {
    KLOG(LM_DEBUG, "[%D]Timer #%d failed to cancel\n", static_cast<int>(timerId));
  }
  return 0;
}

int JSH_SSL::reset_timer() {
  // The next heartbeat comes a full interval after the last request.
  cancel_timer();
  return schedule_heartbeat() == -1 ? -1 : 0;
}

int JSH_SSL::connect_transport() {
  ACE_SOCK_Stream tcp;
  if (connect_tcp(tcp) != 0) return -1;
  const ACE_HANDLE fd = tcp.get_handle();
  peer().set_handle(fd);
  SSL* ssl = peer().ssl();
  if (use_nosignal_socket(ssl, fd) != 0 || trust.configure(ssl, serverHost) != 0) {
    KLOG(LM_ERROR, "[%D]TLS set-up failed for %s\n", serverHost.c_str());
    close_transport();
    return -1;
  }
  // Whole records in one read; what is buffered beyond them is reported by
  // transport_pending, so the reactor never waits on bytes already here.
  SSL_set_read_ahead(ssl, 1);
  SSL_set_connect_state(ssl);
  const std::uint64_t deadline = now_ms() + kHandshakeTimeoutMs;
  for (;;) {
    ERR_clear_error();
    const int r = SSL_connect(ssl);
    if (r == 1) break;
    const int error = SSL_get_error(ssl, r);
    const short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (events != 0 && wait_io(fd, events, deadline) == 1) continue;
    KLOG(LM_ERROR, "[%D]TLS handshake with %s refused: %s\n", serverHost.c_str(),
         TlsTrust::failure_reason(ssl).c_str());
    close_transport();
    return -1;
  }
  if (SSL_get_verify_result(ssl) != X509_V_OK || SSL_get0_peer_certificate(ssl) == nullptr) {
    KLOG(LM_ERROR, "[%D]TLS peer %s not verified\n", serverHost.c_str());
    close_transport();
    return -1;
  }
  handshakeDone = true;
  return 0;
}

ssize_t JSH_SSL::read_transport(void* buffer, size_t size) {
  SSL* ssl = peer().ssl();
  size_t got = 0;
  ERR_clear_error();
  if (SSL_read_ex(ssl, buffer, size, &got) == 1) return static_cast<ssize_t>(got);
  switch (SSL_get_error(ssl, 0)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      errno = EWOULDBLOCK;
      return -1;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    case SSL_ERROR_SYSCALL:
      if (errno == 0) return 0;  // the peer closed without a TLS close
      return -1;
    default:
      errno = EPROTO;
      return -1;
  }
}

ssize_t JSH_SSL::write_transport(const void* data, size_t size, bool& wantRead) {
  SSL* ssl = peer().ssl();
  size_t written = 0;
  ERR_clear_error();
  if (SSL_write_ex(ssl, data, size, &written) == 1) return static_cast<ssize_t>(written);
  switch (SSL_get_error(ssl, 0)) {
    case SSL_ERROR_WANT_READ:
      wantRead = true;
      errno = EWOULDBLOCK;
      return -1;
    case SSL_ERROR_WANT_WRITE:
      errno = EWOULDBLOCK;
      return -1;
    case SSL_ERROR_SYSCALL:
      if (errno == 0) errno = EPIPE;
      return -1;
    default:
      errno = EPROTO;
      return -1;
  }
}

bool JSH_SSL::transport_pending() {
  SSL* ssl = peer().ssl();
  return ssl != nullptr && (SSL_pending(ssl) > 0 || SSL_has_pending(ssl) == 1);
}

void JSH_SSL::close_transport() {
  SSL* ssl = peer().ssl();
  if (ssl != nullptr) {
    if (handshakeDone) {
      ERR_clear_error();
      SSL_shutdown(ssl);
    }
    // Ready for the next connection's handshake.
    SSL_clear(ssl);
    ERR_clear_error();
  }
  handshakeDone = false;
  peer().peer().close();
  peer().set_handle(ACE_INVALID_HANDLE);
}
