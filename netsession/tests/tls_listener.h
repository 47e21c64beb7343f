// The listening side of the tests' TLS servers: a TCP socket on a free
// loopback port and a server context presenting one certificate file
// (certificate, key and chain), and the bounded wait for a client.
//
//   TlsListener listener(pem);
//   int client = listener.accept(stop);   // -1: stopped, or nobody came
//   SSL* ssl = SSL_new(listener.ctx());
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

class TlsListener {
 public:
  // How long a server waits for a client: a bound that only ends a broken
  // test (under heavy load a client may take long to come).
  static constexpr int kPatienceMs = 120000;

  explicit TlsListener(const std::string& pem, int backlog = 1) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    ok_ = ctx_ && SSL_CTX_use_certificate_chain_file(ctx_, pem.c_str()) == 1 &&
          SSL_CTX_use_PrivateKey_file(ctx_, pem.c_str(), SSL_FILETYPE_PEM) == 1;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ok_ = ok_ && fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          ::listen(fd_, backlog) == 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    port_ = ntohs(addr.sin_port);
  }
  ~TlsListener() {
    if (fd_ >= 0) ::close(fd_);
    SSL_CTX_free(ctx_);
  }
  TlsListener(const TlsListener&) = delete;
  TlsListener& operator=(const TlsListener&) = delete;

  bool ok() const { return ok_; }
  int port() const { return port_; }
  SSL_CTX* ctx() const { return ctx_; }

  // The next client's connection; -1 once `stop` is set or when none came
  // within the patience.
  int accept(const std::atomic<bool>& stop) const {
    for (int waited = 0; !stop && !wait(fd_, POLLIN, 100);) {
      if ((waited += 100) >= kPatienceMs) return -1;
    }
    return stop ? -1 : ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

  static bool wait(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, ms) == 1;
  }
  // A client that hangs up while the calling server thread writes (on a
  // certificate it refuses, say): that SIGPIPE is the thread's, and ends
  // with it.
  static void block_sigpipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  }

 private:
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  bool ok_ = false;
};
