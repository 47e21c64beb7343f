// Blocking-style socket operations of the relay thread on non-blocking
// sockets: each waits with poll() and ends early, with failure, once the
// relay's wake-up descriptor becomes readable (the relay is stopping).
#pragma once

#include <cstddef>
#include <string>

class RelayIo {
 public:
  explicit RelayIo(int wakeFd) : wakeFd_(wakeFd) {}

  // Waits until fd has one of the events: 1, or -1 when stopping or on error.
  int wait(int fd, short events) const;
  bool stopping() const;

  // Whole-buffer writes and reads; 0, or -1 after a send error, a receive
  // error or an end of stream (each logged).
  int atomic_out(int fd, const void* data, size_t size) const;
  int atomic_in(int fd, void* data, size_t size) const;
  // Bytes up to and including the first line feed, at most max: the count,
  // 0 at an end of stream before any byte, -1 on error or stop.
  int read_line(int fd, std::string& line, size_t max) const;
  // Reads and discards until the peer closes; 0, or -1 on error or stop.
  int drain(int fd) const;

  // A TCP connection to host:port (digits and dots: an IPv4 address, else
  // resolved by name); the non-blocking socket, or -1 (logged).
  int connect_to(const std::string& host, int port) const;

  int wake_fd() const { return wakeFd_; }

 private:
  int wakeFd_;
};

// The IPv4 address of host (digits and dots taken as they are); false when
// it does not resolve. `address` is in network order.
bool resolve_ipv4(const std::string& host, unsigned int& address);
