// A TLS server on a loopback port that plays a Jabber server and the
// service's responder for one client, connection after connection. The
// first connection answers the whole log-in (stream header, digest log-in,
// account check, versions) and is kept until drop(); every later one takes
// the client's stream header and never answers it, keeping the connection
// until the client hangs up. What each connection received is kept.
//
//   TlsJabberServer server(pem);
//   session.Login(...);            // accepted: the versions are reported
//   server.drop();                 // the first connection goes away
//   server.wait_stalled_headers(1) // the reconnection's header, unanswered
#pragma once

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tls_listener.h"

class TlsJabberServer {
 public:
  // How long the server waits for a client, and a test for the server: a
  // bound that only ends a broken test.
  static constexpr int kPatienceMs = TlsListener::kPatienceMs;

  explicit TlsJabberServer(const std::string& pem,
                           std::string account = "60,4711,t2,1,t4,7,6,a@b.c,1,5551234,15")
      : listener_(pem, 4), account_(std::move(account)) {
    if (listener_.ok()) thread_ = std::thread([this] { serve(); });
  }
  ~TlsJabberServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  TlsJabberServer(const TlsJabberServer&) = delete;
  TlsJabberServer& operator=(const TlsJabberServer&) = delete;

  bool ok() const { return listener_.ok(); }
  int port() const { return listener_.port(); }
  // Ends the first connection without a word (from any thread).
  void drop() { drop_ = true; }
  // Waits until `n` connections after the first have sent their stream
  // header (and got no answer); false after the patience.
  bool wait_stalled_headers(int n) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, std::chrono::milliseconds(kPatienceMs), [&] { return stalled_ >= n; });
  }
  // Everything the client sent, over all connections.
  std::string received() {
    std::lock_guard<std::mutex> g(m_);
    return received_;
  }

 private:
  static std::string answer(const std::string& text) {
    return "<iq type='result' from='kqvserver@localhost/kqvserver' to='4711@localhost/kqv' id='1'>"
           "<query xmlns='jabber:iq:rpc'><methodResponse><params><param><value><string>" +
           text + "</string></value></param></params></methodResponse></query></iq>";
  }

  // One connection: its TLS session and what it received not yet matched.
  struct Peer {
    SSL* ssl = nullptr;
    int fd = -1;
    std::string pending;
  };

  // Reads until `marker` has come (what came up to it is consumed); false
  // when the client hangs up, the server stops or the first connection is
  // dropped meanwhile.
  bool read_past(Peer& p, const std::string& marker, bool first) {
    for (;;) {
      const size_t at = p.pending.find(marker);
      if (at != std::string::npos) {
        p.pending.erase(0, at + marker.size());
        return true;
      }
      if (stop_ || (first && drop_)) return false;
      if (!TlsListener::wait(p.fd, POLLIN, 100) && SSL_pending(p.ssl) == 0) continue;
      char buffer[1024];
      const int n = SSL_read(p.ssl, buffer, sizeof buffer);
      if (n <= 0) {
        const int error = SSL_get_error(p.ssl, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
        return false;
      }
      p.pending.append(buffer, static_cast<size_t>(n));
      std::lock_guard<std::mutex> g(m_);
      received_.append(buffer, static_cast<size_t>(n));
    }
  }
  static bool write(Peer& p, const std::string& text) {
    return SSL_write(p.ssl, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
  }

  void log_in(Peer& p) {
    const bool ok = read_past(p, "<stream:stream", true) && read_past(p, ">", true) &&
                    write(p,
                          "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/"
                          "streams' xmlns='jabber:client' id='tls1' from='localhost'>") &&
                    read_past(p, "id='j_auth_2'", true) && read_past(p, "</iq>", true) &&
                    write(p, "<iq type='result' id='j_auth_2'/>") && read_past(p, "<string>60,", true) &&
                    read_past(p, "</iq>", true) && write(p, answer(account_)) &&
                    read_past(p, "<string>62", true) && read_past(p, "</iq>", true) &&
                    write(p, answer("62,a,b,c,d,0"));
    // Kept, reading what comes, until it is dropped.
    if (ok) read_past(p, std::string(1, '\0'), true);
  }
  void stall(Peer& p) {
    if (!read_past(p, "<stream:stream", false) || !read_past(p, ">", false)) return;
    {
      std::lock_guard<std::mutex> g(m_);
      ++stalled_;
      changed_.notify_all();
    }
    // Nothing is answered; what comes is read until the client hangs up.
    read_past(p, std::string(1, '\0'), false);
  }

  void serve() {
    TlsListener::block_sigpipe();
    for (bool first = true; !stop_; first = false) {
      Peer p;
      p.fd = listener_.accept(stop_);
      if (p.fd < 0) return;
      // A client that stops halfway through its handshake ends no test.
      timeval patience{TlsListener::kPatienceMs / 1000, 0};
      ::setsockopt(p.fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
      p.ssl = SSL_new(listener_.ctx());
      SSL_set_fd(p.ssl, p.fd);
      if (SSL_accept(p.ssl) == 1) {
        if (first) {
          log_in(p);
        } else {
          stall(p);
        }
      }
      SSL_free(p.ssl);
      ::close(p.fd);
    }
  }

  TlsListener listener_;
  const std::string account_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_{false};
  std::thread thread_;
  std::mutex m_;
  std::condition_variable changed_;
  int stalled_ = 0;
  std::string received_;
};
