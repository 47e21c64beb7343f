// Keeps a write to a peer that has gone away from killing the process: the
// calling thread blocks SIGPIPE for the guard's life, and a SIGPIPE raised in
// the meantime is discarded (the write reports EPIPE instead). OpenSSL writes
// to its socket without MSG_NOSIGNAL, so every TLS call that may write is made
// under a guard.
#pragma once

#include <signal.h>

class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  // For the library's own threads: SIGPIPE stays blocked for the thread's
  // life (a pending one is never delivered), and guards on it cost nothing.
  static void block_for_this_thread();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t old_;
  bool wasPending_ = false;
  bool active_ = false;
};
