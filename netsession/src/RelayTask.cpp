/*
 * Runs one relay on an ACE thread. The constructor creates a non-blocking wake pipe, configure
 * copies the target, and start launches svc. svc opens a loopback listener, publishes its port
 * through set_listen to wait_listening, accepts one connection, opens the proxy tunnel and
 * forwards bytes. stop writes one byte to the pipe, whose read end every wait and poll in the
 * thread watches, then joins the thread. Calls therefore go configure, start, wait_listening, with
 * stop or the destructor last.
 */
#include "RelayTask.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "LineBudget.h"
#include "NetLog.h"
#include "PlatformClock.h"
#include "RelayCredentials.h"
#include "RelayHandshake.h"
#include "RelayIo.h"
#include "RelayLog.h"
#include "SigpipeGuard.h"

RelayTask::RelayTask(RelayShared& shared) : shared_(shared) {
  // On failure both ends stay -1, which makes start refuse to run.
  if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

RelayTask::~RelayTask() {
  stop();
  for (int fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
  }
}

int RelayTask::configure(int method, const char* destHost, int destPort, const char* proxyHost,
                         int proxyPort) {
  // Only SOCKS and HTTP are accepted; RELAY_DIRECT and RELAY_UNDECIDED return -1.
  if (method != RELAY_SOCKS && method != RELAY_HTTP) return -1;
  if (destHost == nullptr || proxyHost == nullptr) return -1;
  const size_t destLength = std::strlen(destHost);
  const size_t proxyLength = std::strlen(proxyHost);
  // A 63-character host passes and a 64-character one fails; ports are not checked here but in
  // open_tunnel.
  if (destLength == 0 || destLength > kMaxHost || proxyLength == 0 || proxyLength > kMaxHost) {
    return -1;
  }
  method_ = method;
  destHost_ = destHost;
  destPort_ = destPort;
  proxyHost_ = proxyHost;
  proxyPort_ = proxyPort;
  user_ = relaycred::relay_user_name();
  // The resolve choice is fixed here from the shared set, before the thread starts.
  if (method == RELAY_SOCKS) resolve_ = shared_.socks_resolve();
  return 0;
}

int RelayTask::start() {
  if (wakePipe_[0] < 0) return -1;
  // One thread, created joinable so that stop can wait for it.
  const int result = activate(THR_NEW_LWP | THR_JOINABLE, 1);
  KLOG(LM_DEBUG, "[%D]activate<< %d \n", result);
  if (result == -1) return -1;
  // Set only after a successful start, so stop on a relay that never started does nothing.
  started_ = true;
  return 0;
}

int RelayTask::wait_listening(std::uint64_t ms) {
  std::unique_lock<std::mutex> lock(listenLock_);
  // The predicate guards against spurious wake-ups; on timeout the state is still Pending and the
  // result is -1.
  netclock::wait_until(lock, listenChanged_, netclock::ticks() + ms,
                       [this] { return listen_ != Listen::Pending; });
  return listen_ == Listen::Ready ? port_ : -1;
}

void RelayTask::stop() {
  // exchange lets only the first caller signal and join; later calls, the destructor's included,
  // return at once.
  if (!started_.exchange(false)) return;
  const char wake = 1;
  // The write is retried only on EINTR; the byte is never read, so the pipe stays readable for the
  // rest of the thread's life.
  while (::write(wakePipe_[1], &wake, 1) < 0 && errno == EINTR) {
  }
  // ACE_Task's wait joins the relay thread.
  wait();
}

void RelayTask::set_listen(Listen state, int port) {
  std::lock_guard<std::mutex> g(listenLock_);
  listen_ = state;
  port_ = port;
  // The state changes under the lock, so a waiter cannot miss it between its check and its sleep.
  listenChanged_.notify_all();
}

int RelayTask::open_listener() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    relaylog::fatal("socket() failed, errno=%d\n", errno);
    return -1;
  }
  // This machine only, at a port of the system's choosing.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    relaylog::fatal("bind() failed, errno=%d\n", errno);
    ::close(fd);
    return -1;
  }
  // Backlog 1: only the session handler is expected to connect.
  if (::listen(fd, 1) != 0) {
    relaylog::fatal("listen() failed, errno=%d\n", errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int RelayTask::svc() {
  SigpipeGuard::block_for_this_thread();
  const RelayIo io(wakePipe_[0]);
  const int listener = open_listener();
  if (listener < 0) {
    set_listen(Listen::Failed, -1);
    return -1;
  }
  sockaddr_in bound{};
  socklen_t boundLength = sizeof bound;
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
    relaylog::fatal("bind() failed, errno=%d\n", errno);
    ::close(listener);
    set_listen(Listen::Failed, -1);
    return -1;
  }
  // Published before accepting, so wait_listening returns as soon as the handler can connect.
  set_listen(Listen::Ready, ntohs(bound.sin_port));

  // Exactly one connection; the listener closes right after it.
  int local = -1;
  while (local < 0) {
    if (io.wait(listener, POLLIN) != 1) {
      ::close(listener);
      return -1;
    }
    // The accepted socket is non-blocking, as forward and RelayIo require.
    local = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // EAGAIN, EINTR and ECONNABORTED (a client that gave up) loop back to waiting.
    if (local < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
      relaylog::fatal("accept() failed, errno=%d\n", errno);
      ::close(listener);
      return -1;
    }
  }
  ::close(listener);

  // The proxy is contacted only after the handler has connected.
  const int proxy = open_tunnel();
  if (proxy >= 0) {
    forward(local, proxy);
    ::close(proxy);
  }
  ::close(local);
  return -1;
}

int RelayTask::open_tunnel() {
  const RelayIo io(wakePipe_[0]);
  RelayTarget target;
  target.destHost = destHost_;
  target.destPort = destPort_;
  target.proxyHost = proxyHost_;
  target.user = user_;
  if (method_ == RELAY_SOCKS && resolve_ == SocksResolve::Local) {
    // A failed local lookup is logged but does not end the relay: resolvedLocally stays false, so
    // the host name is sent to the proxy instead.
    target.resolvedLocally = resolve_ipv4(destHost_, target.destAddress);
    if (!target.resolvedLocally) relaylog::fatal("Unknown host: %s", destHost_.c_str());
  }
  for (int attempt = 0;; ++attempt) {
    // Checked on each attempt, before connect_to narrows the port to 16 bits.
    if (proxyPort_ <= 0 || proxyPort_ > 65535) {
      relaylog::fatal("Unable to connect to relay host, errno=%d\n", EINVAL);
      return -1;
    }
    const int proxy = io.connect_to(proxyHost_, proxyPort_);
    if (proxy < 0) return -1;
    if (method_ == RELAY_SOCKS) {
      // SOCKS has no retry: a single connection either succeeds or fails.
      if (begin_socks_relay(io, proxy, target) == 0) return proxy;
      if (!io.stopping()) relaylog::fatal("failed to begin relaying via SOCKS.\n");
      ::close(proxy);
      return -1;
    }
    const HttpOutcome outcome = begin_http_relay(io, proxy, target, shared_);
    if (outcome == HttpOutcome::Open) return proxy;
    ::close(proxy);
    // A Retry (after a 302 or a Basic 407) reconnects. Attempts 0 to 4 retry, so at most six
    // connections are made before giving up.
    if (outcome == HttpOutcome::Retry && attempt < kMaxRedirects) continue;
    if (outcome == HttpOutcome::Retry) relaylog::error("Too many 302 answers from the proxy.\n");
    // No failure message is logged when the failure came from a stop.
    if (!io.stopping()) relaylog::fatal("failed to begin relaying via HTTP.\n");
    return -1;
  }
}

void RelayTask::forward(int local, int proxy) {
  // The trace of the relayed bytes is as long as the peers make it: it is
  // kept within a budget, as a connection's input is (LineBudget.h).
  LineBudget budget;
  const netlog::ChargeTo charge(&budget);
  char toProxy[kBufferSize];
  char toLocal[kBufferSize];
  size_t toProxyLength = 0;
  size_t toLocalLength = 0;
  bool localOpen = true;  // the session handler may still send
  bool proxyOpen = true;
  bool proxyShut = false;  // our sending direction towards the proxy is shut
  for (;;) {
    // The handler's end of stream reaches the proxy once its bytes have.
    if (!localOpen && toProxyLength == 0 && !proxyShut) {
      ::shutdown(proxy, SHUT_WR);
      proxyShut = true;
    }
    // The proxy's end closes both directions, once its bytes are delivered.
    if (!proxyOpen && toLocalLength == 0) return;

    short localEvents = 0;
    short proxyEvents = 0;
    // Reading from the handler pauses while its buffer is full and stops once the proxy has
    // closed, since nothing more can reach the proxy.
    if (localOpen && proxyOpen && toProxyLength < kBufferSize) localEvents |= POLLIN;
    if (toLocalLength > 0) localEvents |= POLLOUT;
    if (proxyOpen && toLocalLength < kBufferSize) proxyEvents |= POLLIN;
    if (proxyOpen && !proxyShut && toProxyLength > 0) proxyEvents |= POLLOUT;
    // A negative descriptor makes poll skip the entry, so a side with nothing to wait for is
    // ignored.
    pollfd p[3] = {{localEvents != 0 ? local : -1, localEvents, 0},
                   {proxyEvents != 0 ? proxy : -1, proxyEvents, 0},
                   {wakePipe_[0], POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      relaylog::error("select() failed, %d\n", errno);
      return;
    }
    // A stop ends forwarding at once, and any buffered bytes are dropped.
    if ((p[2].revents & POLLIN) != 0) return;  // stopping

    // POLLHUP and POLLERR also trigger a read, so a close or error shows up in recv's result.
    if ((proxyEvents & POLLIN) != 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::recv(proxy, toLocal + toLocalLength, kBufferSize - toLocalLength, 0);
      if (n > 0) {
        toLocalLength += static_cast<size_t>(n);
      } else if (n == 0) {
        proxyOpen = false;
      } else if (errno == ECONNRESET) {
        return;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        relaylog::fatal("recv() faield, %d\n", errno);
        return;
      }
    }
    if ((localEvents & POLLIN) != 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::recv(local, toProxy + toProxyLength, kBufferSize - toProxyLength, 0);
      if (n > 0) {
        toProxyLength += static_cast<size_t>(n);
      } else if (n == 0) {
        localOpen = false;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        relaylog::fatal("recv() failed, errno = %d\n", errno);
        return;
      }
    }
    // A send is tried on every pass, not only after POLLOUT; EAGAIN just leaves the bytes for the
    // next pass.
    if (proxyOpen && !proxyShut && toProxyLength > 0) {
      const ssize_t n = ::send(proxy, toProxy, toProxyLength, MSG_NOSIGNAL);
      if (n > 0) {
        KLOG(LM_TRACE, "[%D]send %d bytes\n", static_cast<int>(n));
        toProxyLength -= static_cast<size_t>(n);
        // Unsent bytes move to the front: with 1024 buffered and 300 sent, 724 remain at offset 0.
        std::memmove(toProxy, toProxy + n, toProxyLength);
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        relaylog::fatal("send() failed, %d\n", errno);
        return;
      }
    }
    // Bytes from the proxy still go to the handler after the proxy closes, until this buffer is
    // empty.
    if (toLocalLength > 0) {
      const ssize_t n = ::send(local, toLocal, toLocalLength, MSG_NOSIGNAL);
      if (n > 0) {
        toLocalLength -= static_cast<size_t>(n);
        std::memmove(toLocal, toLocal + n, toLocalLength);
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        relaylog::fatal("output (local) failed, errno=%d\n", errno);
        return;
      }
    }
  }
}
