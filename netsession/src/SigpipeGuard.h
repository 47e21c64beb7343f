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
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t old_;
  bool wasPending_ = false;
};
