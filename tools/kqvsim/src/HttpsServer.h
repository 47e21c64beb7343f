// A small HTTPS server on the loopback interface: a table of routes (method
// and path) whose handlers make the replies. One request per connection;
// requests are bounded (8 KiB of headers, 64 KiB of body, 10 s to arrive) and
// a malformed or oversized one is dropped without an answer. Runs on a thread
// of its own from start() until stop().
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace kqvsim {

struct HttpRequest {
  std::string method;
  std::string path;  // the target without its query
  std::string body;
  std::string peer;  // the client's address
};

struct HttpReply {
  enum class Delivery {
    Whole,   // the whole body, then the connection is closed
    Cut,     // Content-Length of the whole body, half of it, then the connection is closed
    Stall,   // Content-Length of the whole body, half of it, then nothing until the client goes
    Silent,  // no answer at all: nothing is sent until the client goes
  };
  int status = 200;
  std::string content_type = "application/octet-stream";
  std::string location;                     // set for redirects
  std::shared_ptr<const std::string> body;  // may be null: no body
  Delivery delivery = Delivery::Whole;
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

class HttpsServer {
 public:
  HttpsServer();
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Adds a route; only before start(). A path with routes but none for the
  // request's method answers 405, a path without routes 404.
  void route(const std::string& method, const std::string& path, HttpHandler handler);

  // Listens on 127.0.0.1:`port` (0: a free port) with the certificate, its
  // key and chain from the PEM file `cert_file`. False, with a reason, when
  // the certificate cannot be used or the port cannot be bound.
  bool start(const std::string& cert_file, int port, std::string& error);
  int port() const { return port_; }
  // Closes every connection and ends the thread; also done by the destructor.
  void stop();

 private:
  struct Impl;
  std::map<std::pair<std::string, std::string>, HttpHandler> routes_;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace kqvsim
