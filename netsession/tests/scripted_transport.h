// A scripted network under the session handlers: the real handler code
// (connect procedure, loss policy, locks, reactor registration) runs on a
// socketpair instead of TCP and TLS. The test plays the server: it decides
// whether each name resolution and connect attempt succeeds, writes the
// server's bytes into the connection, and reads back every text the handler
// wrote, one entry per write.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "HandlerFactory.h"
#include "JSH_PLAIN.h"
#include "JSH_SSL.h"
#include "PlatformClock.h"

class TransportScript {
 public:
  ~TransportScript() {
    std::lock_guard<std::mutex> g(m_);
    if (server_ >= 0) ::close(server_);
  }

  // Outcomes of the next connect attempts and name resolutions (true:
  // success); once a list is used up every further one succeeds.
  void script_connects(std::initializer_list<bool> outcomes) {
    std::lock_guard<std::mutex> g(m_);
    connects_.insert(connects_.end(), outcomes);
  }
  void script_resolves(std::initializer_list<bool> outcomes) {
    std::lock_guard<std::mutex> g(m_);
    resolves_.insert(resolves_.end(), outcomes);
  }

  // The server writes into the current connection: all of `bytes`, after
  // whatever the handler has not read yet (a flood before it may still fill
  // the connection on a loaded machine; a test waits for what follows).
  void server_send(const std::string& bytes) { static_cast<void>(server_send_all(bytes)); }
  // The server writes all of `bytes` into the current connection, waiting
  // while the handler has not read enough of it (real time, bounded as
  // wait_sent); false when the connection went or stayed full.
  bool server_send_all(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    int fd;
    {
      std::lock_guard<std::mutex> g(m_);
      fd = server_;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (fd >= 0 && !bytes.empty() && std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
      } else {
        return false;
      }
    }
    return bytes.empty();
  }
  // The server drops the current connection.
  void server_close() {
    std::lock_guard<std::mutex> g(m_);
    if (server_ >= 0) ::close(server_);
    server_ = -1;
  }

  // Waits (real time, bounded as wait_sent) until the handler has closed its
  // end of the current connection; what it still sends is read and dropped.
  bool wait_client_closed(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    int fd;
    {
      std::lock_guard<std::mutex> g(m_);
      fd = server_;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (fd >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) != 1) continue;
      char buffer[512];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return true;
    }
    return false;
  }

  // Every text the handler wrote, and the clock's ticks at each attempt.
  std::vector<std::string> sent() {
    std::lock_guard<std::mutex> g(m_);
    return sent_;
  }
  std::vector<std::uint64_t> attempts() {
    std::lock_guard<std::mutex> g(m_);
    return attempts_;
  }
  // Waits (real time, bounded generously: load alone must fail no test)
  // until n texts were written / n attempts made.
  bool wait_sent(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, limit, [&] { return sent_.size() >= n; });
  }
  bool wait_attempts(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, limit, [&] { return attempts_.size() >= n; });
  }

  // The transport's side.
  bool next_resolve() { return next(resolves_); }
  // A new connection: the handler's end, or -1 for a failed attempt.
  int connect() {
    const bool ok = next(connects_);
    std::lock_guard<std::mutex> g(m_);
    attempts_.push_back(netclock::ticks());
    changed_.notify_all();
    if (!ok) return -1;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return -1;
    if (server_ >= 0) ::close(server_);
    server_ = fds[1];
    return fds[0];
  }
  void record(const void* data, size_t size) {
    std::lock_guard<std::mutex> g(m_);
    sent_.emplace_back(static_cast<const char*>(data), size);
    changed_.notify_all();
  }

 private:
  bool next(std::deque<bool>& list) {
    std::lock_guard<std::mutex> g(m_);
    if (list.empty()) return true;
    const bool ok = list.front();
    list.pop_front();
    return ok;
  }

  std::mutex m_;
  std::condition_variable changed_;
  std::deque<bool> connects_;
  std::deque<bool> resolves_;
  std::vector<std::string> sent_;
  std::vector<std::uint64_t> attempts_;
  int server_ = -1;
};

// The handlers with the script in place of the network.
template <class Base>
class Scripted : public Base {
 public:
  explicit Scripted(TransportScript& script) : script_(script) {}

  using Base::connectHost;
  using Base::connectPort;
  using Base::lossCount;
  // The most event texts that were pending for the dispatcher at once.
  size_t most_pending() const { return mostPending_.load(); }
  bool heartbeat_pending() const { return this->timer.pending(); }
  // The session's side, for a handler used without a session.
  void set_owner(SessionPort* port) { this->owner = port; }
  // Waits (real time, bounded as TransportScript's waits) until the
  // handler's connection stands as `l`.
  bool wait_link(JabCon::Link l, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    std::unique_lock<std::mutex> g(this->waitLock);
    return this->waitChanged.wait_for(g, limit, [&] { return this->link() == l; });
  }
  // What init does for the heartbeat, for a handler used without a session.
  void start_heartbeat() {
    this->timer.start([this](long id) { this->heartbeat_expired(id); });
    this->schedule_heartbeat();
  }

 protected:
  int resolve_host() override { return script_.next_resolve() ? 0 : -1; }
  int connect_transport() override {
    const int fd = script_.connect();
    if (fd < 0) return -1;
    this->peer().set_handle(fd);
    return 0;
  }
  ssize_t read_transport(void* buffer, size_t size) override {
    return ::recv(this->peer().get_handle(), buffer, size, 0);
  }
  ssize_t write_transport(const void* data, size_t size, bool&) override {
    script_.record(data, size);
    return static_cast<ssize_t>(size);
  }
  bool transport_pending() override { return false; }
  void log_queued(size_t size, const char* text) override {
    Base::log_queued(size, text);
    size_t most = mostPending_.load();
    while (size > most && !mostPending_.compare_exchange_weak(most, size)) {
    }
  }
  void close_transport() override {
    if constexpr (std::is_same_v<Base, JSH_SSL>) {
      this->peer().peer().close();
      this->peer().set_handle(ACE_INVALID_HANDLE);
    } else {
      this->peer().close();
    }
  }

 private:
  TransportScript& script_;
  std::atomic<size_t> mostPending_{0};
};

using ScriptedSSL = Scripted<JSH_SSL>;
using ScriptedPlain = Scripted<JSH_PLAIN>;

class ScriptedFactory : public HandlerFactory {
 public:
  explicit ScriptedFactory(TransportScript& script) : script_(script) {}
  JSH_SSL* make_ssl() override {
    last = new ScriptedSSL(script_);
    return last;
  }
  JSH_PLAIN* make_plain() override { return new ScriptedPlain(script_); }

  // The handler of the current log-in (valid until Logout).
  ScriptedSSL* last = nullptr;

 private:
  TransportScript& script_;
};
