/*
 * Implements RelayIo's loops over non-blocking sockets. Each operation retries its system call
 * and, on EAGAIN or EINTR, blocks in wait(). wait() also watches the wake descriptor, so a stop
 * ends the operation with -1. Also resolves IPv4 host names and opens the proxy connection.
 */
#include "RelayIo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "RelayLog.h"

int RelayIo::wait(int fd, short events) const {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
    // With no wake descriptor only the target is polled. The timeout is infinite, so only
    // readiness, a stop or a poll error ends the wait.
    const int r = ::poll(p, wakeFd_ >= 0 ? 2 : 1, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // The stop is checked first, so it wins when both are ready. Nothing here reads the wake byte,
    // so every later wait also fails.
    if (wakeFd_ >= 0 && (p[1].revents & POLLIN) != 0) return -1;
    // Any revents value, POLLHUP or POLLERR included, returns 1; the caller's next send or recv
    // then reports the condition.
    if (p[0].revents != 0) return 1;
  }
}

bool RelayIo::stopping() const {
  if (wakeFd_ < 0) return false;
  pollfd p = {wakeFd_, POLLIN, 0};
  // A zero timeout makes this a check that never blocks.
  return ::poll(&p, 1, 0) == 1;
}

int RelayIo::atomic_out(int fd, const void* data, size_t size) const {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a signal.
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (wait(fd, POLLOUT) == 1) continue;
      return -1;
    }
    relaylog::fatal("atomic_out() failed to send(), %d\n", errno);
    return -1;
  }
  return 0;
}

int RelayIo::atomic_in(int fd, void* data, size_t size) const {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, bytes, size, 0);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    // An end of stream before all size bytes arrive is a failure; bytes already received stay in
    // the buffer.
    if (n == 0) {
      relaylog::fatal("Connection closed by peer.\n");
      return -1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (wait(fd, POLLIN) == 1) continue;
      return -1;
    }
    relaylog::fatal("atomic_in() failed to recv(), %d\n", errno);
    return -1;
  }
  return 0;
}

int RelayIo::read_line(int fd, std::string& line, size_t max) const {
  line.clear();
  // One byte at a time: what follows the line stays for the tunnel.
  while (line.size() < max) {
    char c;
    const ssize_t n = ::recv(fd, &c, 1, 0);
    if (n == 1) {
      line.push_back(c);
      if (c == '\n') break;
      continue;
    }
    // An end of stream returns what was gathered: 0 before any byte, otherwise a partial line
    // without a line feed.
    if (n == 0) break;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (wait(fd, POLLIN) == 1) continue;
      return -1;
    }
    relaylog::error("recv() error\n");
    return -1;
  }
  return static_cast<int>(line.size());
}

int RelayIo::drain(int fd) const {
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) continue;
    // Only the peer's close counts as success; everything read before it is discarded.
    if (n == 0) return 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (wait(fd, POLLIN) == 1) continue;
      return -1;
    }
    return -1;
  }
}

bool resolve_ipv4(const std::string& host, unsigned int& address) {
  in_addr parsed{};
  // Strings of only digits and dots skip name lookup; "1.2.3" fails inet_pton here and is not
  // retried as a name.
  if (!host.empty() && host.find_first_not_of("0123456789.") == std::string::npos) {
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  // The first IPv4 result is used.
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}

int RelayIo::connect_to(const std::string& host, int port) const {
  unsigned int address = 0;
  if (!resolve_ipv4(host, address)) {
    relaylog::error("can't resolve hostname: %s\n", host.c_str());
    return -1;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    relaylog::fatal("Unable to connect to relay host, errno=%d\n", errno);
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = address;
  int error = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    error = errno;
    // A non-blocking connect normally reports EINPROGRESS; the outcome is then read from SO_ERROR
    // once the socket becomes writable.
    if (error == EINPROGRESS) {
      socklen_t len = sizeof error;
      if (wait(fd, POLLOUT) != 1) {
        ::close(fd);
        return -1;  // stopping
      }
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    }
  }
  if (error != 0) {
    relaylog::fatal("Unable to connect to relay host, errno=%d\n", error);
    ::close(fd);
    return -1;
  }
  int one = 1;
  // The result is ignored; when the call succeeds, small handshake messages are sent without
  // delay.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}
