// A scripted proxy for the relay's tests: it listens on 127.0.0.1 at a port
// of the system's choosing and runs the test's script on each connection it
// accepts (one thread per connection, joined by the destructor). The script
// reads what the relay sent and answers with exact bytes. Reads give up
// after a real-time limit, so that a broken test fails instead of hanging.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakeproxy {

inline constexpr int kLimitMs = 5000;

// Reads exactly n bytes (fewer at an end of stream or after the limit).
inline std::string read_exact(int fd, size_t n) {
  std::string out;
  while (out.size() < n) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, kLimitMs) != 1) break;
    char buffer[1024];
    const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

// Reads until the text ends with `end` (or the stream ends).
inline std::string read_until(int fd, const std::string& end) {
  std::string out;
  while (out.size() < end.size() || out.compare(out.size() - end.size(), end.size(), end) != 0) {
    const std::string c = read_exact(fd, 1);
    if (c.empty()) break;
    out += c;
  }
  return out;
}

// Everything until the peer closes (or the limit).
inline std::string read_all(int fd) {
  std::string out;
  for (;;) {
    const std::string c = read_exact(fd, 1);
    if (c.empty()) return out;
    out += c;
  }
}

inline void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A blocking TCP connection to 127.0.0.1:port, or -1.
inline int connect_local(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class FakeProxy {
 public:
  // The script gets the connection and its number (0 for the first).
  using Script = std::function<void(int fd, int index)>;

  explicit FakeProxy(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::listen(listener_, 8);
    socklen_t length = sizeof at;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length);
    port_ = ntohs(at.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~FakeProxy() {
    stop_ = true;
    acceptor_.join();
    for (std::thread& t : sessions_) t.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  int connections() const { return count_.load(); }

 private:
  void accept_loop() {
    while (!stop_.load()) {
      pollfd p = {listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      const int index = count_++;
      sessions_.emplace_back([this, fd, index] {
        script_(fd, index);
        ::close(fd);
      });
    }
  }

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> count_{0};
  std::thread acceptor_;
  std::vector<std::thread> sessions_;  // touched by the acceptor only until it is joined
};

}  // namespace fakeproxy
