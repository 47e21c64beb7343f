// A small HTTP/1.1 server on 127.0.0.1 for the internet client's tests,
// plain or TLS, answering each request as the test's handler says: a
// status with headers and body, nothing at all, or headers and part of the
// body and then nothing. Each connection has its own thread; the destructor
// shuts every socket down and joins them all.
//
//   TestHttpServer server([](const HttpExchange& x) { return HttpReply{200, "OK", {}, "hello"}; },
//                         pki.server("IP:127.0.0.1"));
//   ... connect to 127.0.0.1:server.port() ...
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpExchange {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The first header of that name (case-insensitive), or "".
  std::string header(const std::string& name) const;
};

struct HttpReply {
  enum class Mode {
    kAnswer,     // the whole answer
    kSilent,     // nothing: the request is read and never answered
    kStallBody,  // the headers and the first `stall_after` bytes of the body, then nothing
  };
  int status = 200;
  std::string reason = "OK";
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  Mode mode = Mode::kAnswer;
  std::size_t stall_after = 0;
  // kAnswer with a pacer: the body goes in chunks of `chunk_size` bytes, and
  // before each the pacer is called with the bytes sent so far; it may wait,
  // and false ends the connection there (a cut).
  std::size_t chunk_size = 0;
  std::function<bool(std::size_t sent)> pacer = nullptr;
};

class TestHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpExchange&)>;

  // `tls_pem`: the server's certificate, chain and key in one PEM file;
  // empty for plain HTTP.
  explicit TestHttpServer(Handler handler, const std::string& tls_pem = "");
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" or "https://...".
  std::string base() const;
  std::vector<HttpExchange> exchanges() const;

 private:
  void AcceptLoop();
  void Serve(int fd);

  Handler handler_;
  SSL_CTX* ctx_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;  // guards fds_, threads_, exchanges_
  std::vector<int> fds_;
  std::vector<std::thread> threads_;
  std::vector<HttpExchange> exchanges_;
  std::thread acceptor_;
};

// A TCP port on 127.0.0.1 where nothing listens (bound once, then closed).
int UnusedLoopbackPort();
