/*
 * Delivers chosen signals to a callback on a dedicated thread that waits for them with
 * sigwaitinfo. The constructor blocks the signals, plus SIGUSR1, and then starts the thread. The
 * destructor sets stopping_, wakes the thread with SIGUSR1 and joins it.
 */
#include "base/signal_watcher.h"

#include <pthread.h>

#include <cerrno>
#include <utility>

namespace kt::base {

SignalWatcher::SignalWatcher(std::initializer_list<int> signals, std::function<void(int, pid_t)> on_signal,
                             std::function<void(const std::string&)> log)
    : on_signal_(std::move(on_signal)), log_(std::move(log)) {
  sigemptyset(&signals_);
  for (int sig : signals) sigaddset(&signals_, sig);
  sigaddset(&signals_, SIGUSR1);
  // The signals are blocked before the thread starts, so the new thread inherits the mask.
  // sigwaitinfo can only collect blocked signals.
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  thread_ = std::thread([this] { Run(); });
}

SignalWatcher::~SignalWatcher() {
  stopping_.store(true);
  // The signal goes to the watcher thread itself.
  pthread_kill(thread_.native_handle(), SIGUSR1);
  thread_.join();
}

void SignalWatcher::Run() {
  for (;;) {
    siginfo_t info{};
    const int sig = sigwaitinfo(&signals_, &info);
    if (sig < 0) {
      if (errno == EINTR) continue;
      if (log_) log_("@E The signal watcher stops: sigwaitinfo failed (errno " + std::to_string(errno) + ")");
      return;
    }
    if (sig == SIGUSR1) {
      // Once the destructor asked, any SIGUSR1 will do: its own may have
      // merged with one still pending from elsewhere.
      if (stopping_.load()) return;
      if (log_)
        log_("A SIGUSR1 from process " + std::to_string(static_cast<long>(info.si_pid)) + " is ignored");
      continue;
    }
    // The callback runs on the watcher thread and receives the sender's pid.
    on_signal_(sig, info.si_pid);
  }
}

}  // namespace kt::base
