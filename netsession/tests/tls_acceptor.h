// A TLS server on a loopback port that presents one certificate file
// (certificate, key and chain) to one client, and keeps what it receives up
// to the client's stream header. Given a reply, it then plays a server that
// floods the client: the reply's head once, then its body again and again
// until `total` bytes of it are out or the client hangs up. Given `more`
// too, the body's chunks come from it instead, each once, until it gives an
// empty one. A flood stopped by stop_flood() sends no more and keeps the
// connection until the client hangs up.
#pragma once

#include <fcntl.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "tls_listener.h"

// What a flooding server sends (none when head is empty).
struct TlsReply {
  std::string head;
  std::string body;
  size_t total = 0;
};

class TlsAcceptor {
 public:
  static constexpr int kPatienceMs = TlsListener::kPatienceMs;

  explicit TlsAcceptor(const std::string& pem, TlsReply reply = {},
                       std::function<std::string()> more = nullptr)
      : listener_(pem), reply_(std::move(reply)), more_(std::move(more)) {
    if (listener_.ok()) thread_ = std::thread([this] { serve(); });
  }
  ~TlsAcceptor() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  TlsAcceptor(const TlsAcceptor&) = delete;
  TlsAcceptor& operator=(const TlsAcceptor&) = delete;

  bool ok() const { return listener_.ok(); }
  int port() const { return listener_.port(); }
  // Waits until the one connection is over; what the client sent.
  std::string received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  // The server name the client asked for (after received()).
  const std::string& server_name() const { return serverName_; }
  // After received(): the bytes of the reply's body that went out, and
  // whether the client hung up before all of it did.
  size_t body_written() const { return bodyWritten_; }
  bool client_hung_up() const { return hungUp_; }
  // Ends the flood (from any thread): nothing more is sent.
  void stop_flood() { floodStopped_ = true; }

 private:
  static bool wait(int fd, short events, int ms) { return TlsListener::wait(fd, events, ms); }
  // Writes all of text (a non-blocking stream); false once the client is
  // gone or does not read for kPatienceMs.
  bool write_all(SSL* ssl, int fd, std::string_view text) {
    while (!text.empty() && !stop_ && !floodStopped_) {
      size_t written = 0;
      if (SSL_write_ex(ssl, text.data(), text.size(), &written) == 1) {
        text.remove_prefix(written);
        continue;
      }
      const int error = SSL_get_error(ssl, 0);
      if (error == SSL_ERROR_WANT_WRITE && wait(fd, POLLOUT, kPatienceMs)) continue;
      if (error == SSL_ERROR_WANT_READ && wait(fd, POLLIN, kPatienceMs)) continue;
      hungUp_ = error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ;
      return false;
    }
    return true;
  }
  void serve() {
    // The client hangs up on a certificate it refuses while this side still
    // writes its handshake.
    TlsListener::block_sigpipe();
    // Bounded waits: the test fails rather than hangs when nothing comes.
    const int client = listener_.accept(stop_);
    if (client < 0) return;
    SSL* ssl = SSL_new(listener_.ctx());
    SSL_set_fd(ssl, client);
    if (SSL_accept(ssl) == 1) {
      const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
      serverName_ = name ? name : "";
      char buffer[512];
      while (!stop_ && wait(client, POLLIN, kPatienceMs)) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) break;
        received_.append(buffer, static_cast<size_t>(n));
        if (received_.find("<stream:stream") != std::string::npos) break;
      }
      if (!reply_.head.empty()) flood(ssl, client);
    }
    SSL_free(ssl);
    ::close(client);
  }
  void flood(SSL* ssl, int client) {
    ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
    SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (!write_all(ssl, client, reply_.head)) return;
    while (bodyWritten_ < reply_.total && !floodStopped_) {
      const std::string chunk = more_ ? more_() : reply_.body;
      if (chunk.empty() || !write_all(ssl, client, chunk)) break;
      bodyWritten_ += chunk.size();
    }
    if (floodStopped_) wait_for_hang_up(ssl, client);
  }
  // Reads (and forgets) what the client sends until it hangs up.
  void wait_for_hang_up(SSL* ssl, int client) {
    char buffer[512];
    while (!stop_) {
      if (SSL_read(ssl, buffer, sizeof buffer) > 0) continue;
      const int error = SSL_get_error(ssl, 0);
      if (error == SSL_ERROR_WANT_READ) {
        wait(client, POLLIN, 100);
        continue;
      }
      if (error == SSL_ERROR_WANT_WRITE) {
        wait(client, POLLOUT, 100);
        continue;
      }
      hungUp_ = true;
      return;
    }
  }

  TlsListener listener_;
  TlsReply reply_;
  std::function<std::string()> more_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> floodStopped_{false};
  std::thread thread_;
  std::string received_;
  std::string serverName_;
  size_t bodyWritten_ = 0;
  bool hungUp_ = false;
};
