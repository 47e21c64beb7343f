// The local proxy relay of one log-in through a proxy. Its thread listens on
// 127.0.0.1 at a port the system chooses, accepts exactly one connection (the
// session handler's), connects to the proxy, asks it for a tunnel to the
// server (SOCKS5 or HTTP CONNECT) and then copies bytes both ways until
// either side ends. The session learns the port through wait_listening.
//
//   RelayTask relay;
//   relay.configure(RELAY_HTTP, "conf.example.com", 5223, "proxy.lan", 3128);
//   relay.start();
//   int port = relay.wait_listening(2000);     // -1: no listener
//   ... connect the handler to 127.0.0.1:port ...
//
// Diagnostics go to standard error ("ERROR: ", "FATAL: "); each chunk
// forwarded to the proxy is reported on standard output.
#pragma once

#include <ace/Task.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "RelayShared.h"

enum RELAY_METHOD { RELAY_UNDECIDED = 0, RELAY_DIRECT = 1, RELAY_SOCKS = 2, RELAY_HTTP = 3 };

class RelayTask : public ACE_Task<ACE_MT_SYNCH> {
 public:
  static constexpr size_t kMaxHost = 63;
  static constexpr size_t kBufferSize = 1024;
  // Consecutive 302 answers the relay follows before it gives up.
  static constexpr int kMaxRedirects = 5;

  explicit RelayTask(RelayShared& shared = RelayShared::process());
  // Stops a relay that still runs and joins its thread.
  ~RelayTask() override;
  RelayTask(const RelayTask&) = delete;
  RelayTask& operator=(const RelayTask&) = delete;

  // Stores the method, destination and proxy, and the working values; 0, or
  // -1 for another method, a null or empty host or one longer than kMaxHost.
  int configure(int method, const char* destHost, int destPort, const char* proxyHost, int proxyPort);
  // Starts the relay thread; 0, or -1 when it cannot start.
  int start();
  // Waits on the installed clock, at most ms, until the relay listens: its
  // port, or -1 when the listener failed or the time ran out.
  int wait_listening(std::uint64_t ms);
  // Ends the relay wherever it is (listening, handshaking, forwarding) and
  // joins its thread.
  void stop();

  int svc() override;

 private:
  enum class Listen { Pending, Ready, Failed };

  int open_listener();
  void set_listen(Listen state, int port);
  // The handshake over a new proxy connection, retried for 302 and 407;
  // the proxy connection with the tunnel open, or -1.
  int open_tunnel();
  void forward(int local, int proxy);

  RelayShared& shared_;
  int method_ = RELAY_UNDECIDED;
  std::string destHost_;
  int destPort_ = 0;
  std::string proxyHost_;
  int proxyPort_ = 0;
  std::string user_;
  SocksResolve resolve_ = SocksResolve::Remote;

  int wakePipe_[2] = {-1, -1};
  std::atomic<bool> started_{false};

  std::mutex listenLock_;
  std::condition_variable_any listenChanged_;
  Listen listen_ = Listen::Pending;  // under listenLock_
  int port_ = -1;                    // under listenLock_
};
