/*
 * Adds SIGPIPE to the calling thread's signal mask, leaving other signals unchanged.
 */
#include "SigpipeGuard.h"

#include <pthread.h>
#include <signal.h>

void SigpipeGuard::block_for_this_thread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
