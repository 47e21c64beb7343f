// A test rig and a service simulator of a test's own, for tests that stop the
// Jabber server or must not share the run's peers. Blocking calls that run
// tests/rig/rig.sh and tools/kqvsim/sim.sh.
//
//   kqvsim::PrivateService svc;
//   ASSERT_TRUE(svc.start(dir, config, &error)) << error;
//   setenv("KT_RIG_ENV", svc.env_file().c_str(), 1);   // then ktrig::load()
//   svc.stop_server(); ...; svc.start_server();
#pragma once

#include <string>

namespace kqvsim {

class PrivateService {
 public:
  PrivateService() = default;
  ~PrivateService();  // stops whatever runs
  PrivateService(const PrivateService&) = delete;
  PrivateService& operator=(const PrivateService&) = delete;

  // Starts a rig described by <dir>/rig.env, then a simulator with `config`
  // (its accounts registered, its state and log in <dir>/kqvsim.state*).
  bool start(const std::string& dir, const std::string& config, std::string* error = nullptr);
  // Stops the simulator, then the rig.
  void stop();

  // Stops and restarts only the Jabber server (same ports, spool, accounts).
  bool stop_server();
  bool start_server();

  const std::string& env_file() const { return env_; }
  const std::string& log_file() const { return log_; }  // the simulator's output

 private:
  std::string env_, config_, state_, log_;
  bool rig_running_ = false;
  bool sim_running_ = false;
};

}  // namespace kqvsim
