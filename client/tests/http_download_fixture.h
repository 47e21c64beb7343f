// What the download dialog's tests share: a local HTTPS (or plain HTTP)
// server trusted through the test CA, and a gate that holds its body back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "inet_fixture.h"
#include "test_http_server.h"
#include "test_pki.h"

namespace kt_download_test {

using namespace std::chrono_literals;
using kt::inet::testing::ScopedEnv;

// Lets the server send the body up to a mark the test moves, or cut it there.
class Gate {
 public:
  // Before the chunk that starts at `sent`: waits until it may go; false
  // cuts the connection.
  bool Pass(std::size_t sent) {
    std::unique_lock<std::mutex> lock(mu_);
    if (sent >= cut_at_) return false;
    return cv_.wait_for(lock, 20s, [&] { return open_ || sent < allowed_; });
  }
  void Allow(std::size_t bytes) {
    std::lock_guard<std::mutex> g(mu_);
    allowed_ = bytes;
    cv_.notify_all();
  }
  void CutAt(std::size_t bytes) {
    std::lock_guard<std::mutex> g(mu_);
    cut_at_ = bytes;
    open_ = true;
    cv_.notify_all();
  }
  void Open() {
    std::lock_guard<std::mutex> g(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::size_t allowed_ = 0;
  std::size_t cut_at_ = static_cast<std::size_t>(-1);
  bool open_ = false;
};

// The server and what trusts it. The gate opens before the server goes, so
// that no connection thread waits on it then.
struct DownloadServer {
  ~DownloadServer() { gate.Open(); }

  void Serve(TestHttpServer::Handler handler, bool tls = true) {
    server = std::make_unique<TestHttpServer>(std::move(handler), tls ? pem : "");
  }
  // 200 with `body`, in chunks of `chunk` bytes that pass the gate.
  HttpReply Paced(const std::string& body, std::size_t chunk = 512) {
    HttpReply reply{200, "OK", {}, body};
    reply.chunk_size = chunk;
    reply.pacer = [this](std::size_t sent) { return gate.Pass(sent); };
    return reply;
  }

  TestPki pki;
  std::string pem = pki.server("IP:127.0.0.1,DNS:localhost");
  ScopedEnv ca{"TESSAROVAL_CA_FILE", pki.ca_file()};
  ScopedEnv http_proxy{"http_proxy", std::nullopt};
  ScopedEnv https_proxy{"https_proxy", std::nullopt};
  ScopedEnv all_proxy{"all_proxy", std::nullopt};
  Gate gate;
  std::unique_ptr<TestHttpServer> server;
};

}  // namespace kt_download_test
