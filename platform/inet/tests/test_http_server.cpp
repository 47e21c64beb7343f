/*
 * Runs the test server. The constructor binds a loopback socket to port 0, so the kernel picks a
 * free port, which is read back; it then starts an acceptor thread. AcceptLoop starts a Serve
 * thread for each connection and registers its descriptor and thread under mu_. Serve reads one
 * request at a time, records it in exchanges_ before asking the handler, writes the reply in the
 * chosen mode and loops for the next request. The destructor sets stopping_, shuts the listening
 * socket to wake accept, then shuts every live connection so blocked reads return, and joins all
 * threads.
 */
#include "test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

// Linear scan with strcasecmp; a missing header and an empty value both give "".
std::string HttpExchange::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return "";
}

TestHttpServer::TestHttpServer(Handler handler, const std::string& tls_pem) : handler_(std::move(handler)) {
  signal(SIGPIPE, SIG_IGN);  // a client that goes away must not end the test program
  if (!tls_pem.empty()) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx_, tls_pem.c_str());
    SSL_CTX_use_PrivateKey_file(ctx_, tls_pem.c_str(), SSL_FILETYPE_PEM);
  }
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  listen(listen_fd_, 16);
  socklen_t len = sizeof(addr);
  // Reads back the port the kernel chose, since sin_port was left 0 by the value-initialised addr.
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  // stopping_ is set first, so the accept that fails after shutdown ends AcceptLoop instead of
  // being retried.
  stopping_ = true;
  shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  // Threads are swapped out under mu_ but joined outside it, because each Serve takes mu_ at its
  // end to drop its descriptor; joining while holding the lock would deadlock.
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> g(mu_);
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
  close(listen_fd_);
  SSL_CTX_free(ctx_);
}

std::string TestHttpServer::base() const {
  return std::string(ctx_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<HttpExchange> TestHttpServer::exchanges() const {
  std::lock_guard<std::mutex> g(mu_);
  return exchanges_;
}

void TestHttpServer::AcceptLoop() {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (!stopping_ && errno == EINTR) continue;
      return;
    }
    std::lock_guard<std::mutex> g(mu_);
    // A connection accepted after stopping_ is set is closed at once rather than served.
    if (stopping_) {
      close(fd);
      return;
    }
    fds_.push_back(fd);
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

void TestHttpServer::Serve(int fd) {
  SSL* ssl = nullptr;
  auto receive = [&](char* buf, int size) -> int {
    return ssl != nullptr ? SSL_read(ssl, buf, size) : static_cast<int>(recv(fd, buf, size, 0));
  };
  auto send_all = [&](std::string_view data) {
    while (!data.empty()) {
      const int n = ssl != nullptr ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                                   : static_cast<int>(send(fd, data.data(), data.size(), MSG_NOSIGNAL));
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
  // Keeps the connection open without answering, reading until the peer closes or a read fails.
  auto wait_for_close = [&] {
    char sink[512];
    while (receive(sink, sizeof(sink)) > 0) {
    }
  };
  bool ok = true;
  if (ctx_ != nullptr) {
    ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    ok = SSL_accept(ssl) == 1;
  }
  std::string in;
  while (ok) {
    std::size_t end;
    char buf[4096];
    while ((end = in.find("\r\n\r\n")) == std::string::npos && ok) {
      const int n = receive(buf, sizeof(buf));
      // The head may grow to 1 MiB (1 << 20 bytes) at most; past that without a blank line, the
      // connection ends.
      ok = n > 0 && in.size() < (1 << 20);
      if (n > 0) in.append(buf, static_cast<std::size_t>(n));
    }
    if (!ok) break;
    HttpExchange x;
    const std::string head = in.substr(0, end);
    // Drops the head and its 4-byte terminator; what remains is body bytes or the start of the
    // next request.
    in.erase(0, end + 4);
    std::size_t pos = head.find("\r\n");
    const std::string request_line = head.substr(0, pos);
    // For "GET /file HTTP/1.1", sp1 is 3 and sp2 is 9, giving method "GET" and target "/file".
    const std::size_t sp1 = request_line.find(' ');
    const std::size_t sp2 = request_line.find(' ', sp1 + 1);
    x.method = request_line.substr(0, sp1);
    x.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Each turn skips the CRLF at pos and takes the line up to the next CRLF; lines without a
    // colon are ignored, and leading spaces are trimmed from values.
    while (pos != std::string::npos) {
      pos += 2;
      const std::size_t next = head.find("\r\n", pos);
      const std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        x.headers.emplace_back(line.substr(0, colon), value);
      }
      pos = next;
    }
    const std::string length = x.header("Content-Length");
    const std::size_t body_size = length.empty() ? 0 : std::stoul(length);
    while (in.size() < body_size && ok) {
      const int n = receive(buf, sizeof(buf));
      ok = n > 0;
      if (n > 0) in.append(buf, static_cast<std::size_t>(n));
    }
    if (!ok) break;
    x.body = in.substr(0, body_size);
    in.erase(0, body_size);
    {
      std::lock_guard<std::mutex> g(mu_);
      // The request is recorded before the handler runs, so kSilent and kStallBody requests also
      // show up in exchanges().
      exchanges_.push_back(x);
    }
    const HttpReply reply = handler_(x);
    if (reply.mode == HttpReply::Mode::kSilent) {
      wait_for_close();
      break;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    bool has_length = false;
    for (const std::string& h : reply.headers) {
      out += h + "\r\n";
      // A chunked body (the test writes its chunks) carries no length.
      has_length = has_length || strncasecmp(h.c_str(), "Content-Length:", 15) == 0 ||
                   strncasecmp(h.c_str(), "Transfer-Encoding:", 18) == 0;
    }
    // Content-Length is filled in from the body unless the handler gave one or a
    // Transfer-Encoding.
    if (!has_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "\r\n";
    if (reply.mode == HttpReply::Mode::kStallBody) {
      // The head promises the full body length but only stall_after bytes follow, so the client is
      // left waiting.
      send_all(out + reply.body.substr(0, reply.stall_after));
      wait_for_close();
      break;
    }
    if (reply.pacer && reply.chunk_size > 0) {
      ok = send_all(out);
      // For a 10-byte body in chunks of 4: pacer(0), bytes 0-3, pacer(4), bytes 4-7, pacer(8),
      // bytes 8-9; substr clips the last chunk.
      for (std::size_t sent = 0; ok && sent < reply.body.size(); sent += reply.chunk_size) {
        ok = reply.pacer(sent) && send_all(std::string_view(reply.body).substr(sent, reply.chunk_size));
      }
      if (!ok) break;
    } else {
      ok = send_all(out + reply.body);
    }
    if (strcasecmp(x.header("Connection").c_str(), "close") == 0) break;
  }
  if (ssl != nullptr) SSL_free(ssl);
  // The descriptor is removed under mu_ before close, so the destructor never shuts down a number
  // the system has already reused.
  std::lock_guard<std::mutex> g(mu_);
  for (auto it = fds_.begin(); it != fds_.end(); ++it) {
    if (*it == fd) {
      fds_.erase(it);
      break;
    }
  }
  close(fd);
}

// Binds port 0 and reads back the chosen port; after close nothing listens there.
int UnusedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}
