/*
 * Builds the three-hop route of netns_route.h by running iproute2's `ip` as a child process for
 * each step, in the order listed. The first step that fails stops the build and leaves its command
 * in why_; ready_ becomes true only after every step has succeeded. Namespace names are kticmp
 * plus the process id plus a letter, so for pid 4242 they are kticmp4242a, kticmp4242r and
 * kticmp4242t. The destructor deletes all three whether or not the build finished, and RunInClient
 * enters the client namespace on a separate thread, so the caller's namespace never changes.
 */
#include "netns_route.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace kt_test {
namespace {

// Runs `ip` with the words of `command` (split at spaces only), quietly;
// true when it exits 0.
bool RunIp(const std::string& command) {
  std::vector<std::string> words{"ip"};
  std::istringstream in(command);
  // Splitting happens at single spaces and empty words are dropped, so no argument can hold a
  // space; that is why the ping_group_range value uses a tab between 0 and 2147483647.
  for (std::string word; std::getline(in, word, ' ');) {
    if (!word.empty()) words.push_back(word);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "ip", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // waitpid is repeated until it succeeds, so an interrupted wait does not lose the child's
  // status.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by a signal, or one exiting non-zero, counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

NetnsRoute::NetnsRoute() : prefix_("kticmp" + std::to_string(getpid())) {
  // Without root nothing is attempted: why_ explains, ready_ stays false, and the destructor's
  // deletes simply fail.
  if (geteuid() != 0) {
    why_ = "the route's network namespaces need root";
    return;
  }
  const std::string a = prefix_ + "a", r = prefix_ + "r", t = prefix_ + "t";
  // Order matters: the namespaces exist before veth ends are moved into them, and each address is
  // added before the route that goes via it.
  const std::string steps[] = {
      "netns add " + a,
      "netns add " + r,
      "netns add " + t,
      "link add a0 netns " + a + " type veth peer name r0 netns " + r,
      "link add r1 netns " + r + " type veth peer name t0 netns " + t,
      "-n " + a + " addr add " + kClient + "/24 dev a0",
      "-n " + a + " link set a0 up",
      "-n " + a + " link set lo up",
      "-n " + a + " route add 203.0.113.0/24 via " + kRouter,
      "-n " + r + " addr add " + kRouter + "/24 dev r0",
      "-n " + r + " addr add 203.0.113.1/24 dev r1",
      "-n " + r + " link set r0 up",
      "-n " + r + " link set r1 mtu 576 up",
      "-n " + r + " link set lo up",
      "-n " + t + " addr add " + kTarget + "/24 dev t0",
      "-n " + t + " link set t0 mtu 576 up",
      "-n " + t + " link set lo up",
      "-n " + t + " route add 198.51.100.0/24 via 203.0.113.1",
      "netns exec " + r + " sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_ratelimit=0",
      "netns exec " + a + " sysctl -qw net.ipv4.ping_group_range=0\t2147483647",
  };
  for (const std::string& step : steps) {
    if (!Ip(step)) return;
  }
  ready_ = true;
}

NetnsRoute::~NetnsRoute() {
  // Failures are ignored, so a partly built route is still removed as far as it exists.
  for (const char* which : {"a", "r", "t"}) RunIp("netns del " + prefix_ + which);
}

void NetnsRoute::ForgetPathMtu() { RunIp("-n " + prefix_ + "a route flush cache"); }

bool NetnsRoute::Ip(const std::string& command) {
  if (RunIp(command)) return true;
  why_ = "could not make the test route: ip " + command;
  return false;
}

void NetnsRoute::RunInClient(const std::function<void()>& work) const {
  // The lambda may capture by reference because the thread is joined before RunInClient returns;
  // setns moves only this new thread into the client namespace.
  std::thread thread([&] {
    const int fd = open(("/var/run/netns/" + prefix_ + "a").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) {
      if (fd >= 0) close(fd);
      ADD_FAILURE() << "could not enter the test route's client namespace";
      return;
    }
    close(fd);
    work();
  });
  thread.join();
}

}  // namespace kt_test
