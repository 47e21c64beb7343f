/*
 * Drives a private rig and simulator by running shell scripts as child processes and waiting for
 * each one to exit. start brings up the rig and then the simulator, and marks each as running
 * before its script runs, so stop also tears down a piece that started only partly. stop runs the
 * stop commands in the reverse order and clears both flags. stop_server and start_server act only
 * while the rig is marked running.
 */
#include "PrivateService.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace kqvsim {
namespace {

// Runs "bash <script> <args...>" with KQVSIM_BIN set; true when it exits 0.
bool run_script(const char* script, const std::vector<std::string>& args) {
  std::vector<const char*> argv{"bash", script};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setenv("KQVSIM_BIN", KQVSIM_BIN, 1);
    execvp("bash", const_cast<char* const*>(argv.data()));
    // Reached only when exec fails; the exit code 127 makes the parent's WEXITSTATUS check report
    // a failure.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

PrivateService::~PrivateService() { stop(); }

bool PrivateService::start(const std::string& dir, const std::string& config, std::string* error) {
  stop();
  env_ = dir + "/rig.env";
  config_ = config;
  state_ = dir + "/kqvsim.state";
  log_ = state_ + ".log";
  rig_running_ = true;  // a failed start may have started part of the rig
  if (!run_script(KQVSIM_RIG_SCRIPT, {"start", env_})) {
    if (error) *error = "the private rig did not start";
    stop();
    return false;
  }
  sim_running_ = true;
  if (!run_script(KQVSIM_SIM_SCRIPT, {"start", env_, config_, state_})) {
    if (error) *error = "the private simulator did not start; see " + log_;
    stop();
    return false;
  }
  return true;
}

void PrivateService::stop() {
  if (sim_running_) run_script(KQVSIM_SIM_SCRIPT, {"stop", env_, config_, state_});
  if (rig_running_) run_script(KQVSIM_RIG_SCRIPT, {"stop", env_});
  // Both flags clear even when a stop script fails, so a second stop runs no script.
  sim_running_ = rig_running_ = false;
}

bool PrivateService::stop_server() {
  return rig_running_ && run_script(KQVSIM_RIG_SCRIPT, {"stop-server", env_});
}

bool PrivateService::start_server() {
  return rig_running_ && run_script(KQVSIM_RIG_SCRIPT, {"start-server", env_});
}

}  // namespace kqvsim
