// A thread that takes the signals that end a program (SIGTERM, SIGINT,
// SIGHUP, as its owner names them) and hands each to a callback, so that a
// program with windows ends through its own messages, also while a modal
// loop (a message box, a dialog, a progress loop) runs: the callback
// typically posts WM_QUIT, which ends every modal loop it passes through.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

namespace kt::base {

class SignalWatcher {
 public:
  // `on_signal(sig, sender pid)` runs on the watcher's thread. `log` (may be
  // empty) hears of a stray SIGUSR1 and of a watcher that fails. The signals
  // are blocked in the calling thread: make the watcher before any other
  // thread starts, so that every thread inherits the mask.
  SignalWatcher(std::initializer_list<int> signals, std::function<void(int, pid_t)> on_signal,
                std::function<void(const std::string&)> log = {});
  // Ends on the SIGUSR1 it sends its own thread; before that a SIGUSR1 from
  // elsewhere is ignored, so that the signals it watches still arrive.
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Run();

  sigset_t signals_{};
  std::function<void(int, pid_t)> on_signal_;
  std::function<void(const std::string&)> log_;
  std::atomic<bool> stopping_{false};  // set by the destructor before its SIGUSR1
  std::thread thread_;
};

}  // namespace kt::base
