// A route of three hops for the ICMP and trace-route tests, in network
// namespaces of its own (nothing leaves the machine):
//
//   client 198.51.100.1 --- 198.51.100.2 router 203.0.113.1 --- 203.0.113.2 target
//
// The router forwards and answers "time exceeded" without rate limit; the
// client namespace allows datagram ICMP sockets to every group. The far link
// carries packets of 576 bytes at most: a larger one that may not be
// fragmented gets "fragmentation needed" from the router. There is no
// default route: anything else (the name servers) is unreachable at once.
// Made with `ip` (iproute2) and removed by the destructor. Needs root: where
// it cannot be made, Ready() is false and Why() says what failed.
#pragma once

#include <functional>
#include <string>

namespace kt_test {

class NetnsRoute {
 public:
  static constexpr char kClient[] = "198.51.100.1";
  static constexpr char kRouter[] = "198.51.100.2";
  static constexpr char kTarget[] = "203.0.113.2";
  // On the router's far link, but no host answers to it.
  static constexpr char kBeyondRouter[] = "203.0.113.99";
  // On the client's own link, but no host answers to it.
  static constexpr char kNextToClient[] = "198.51.100.77";

  NetnsRoute();
  ~NetnsRoute();
  NetnsRoute(const NetnsRoute&) = delete;
  NetnsRoute& operator=(const NetnsRoute&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }

  // Runs `work` on a thread of its own that is in the client's namespace,
  // and waits for it.
  void RunInClient(const std::function<void()>& work) const;

  // Makes the client forget the path MTU it learnt from the router.
  void ForgetPathMtu();

 private:
  bool Ip(const std::string& command);

  std::string prefix_;
  bool ready_ = false;
  std::string why_;
};

}  // namespace kt_test
