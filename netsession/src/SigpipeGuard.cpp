#include "SigpipeGuard.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace {

sigset_t pipe_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool pending_pipe() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

thread_local bool t_blocked = false;

}  // namespace

void SigpipeGuard::block_for_this_thread() {
  const sigset_t set = pipe_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  t_blocked = true;
}

SigpipeGuard::SigpipeGuard() {
  if (t_blocked) return;
  active_ = true;
  // A SIGPIPE that was already pending belongs to someone else: leave it.
  wasPending_ = pending_pipe();
  const sigset_t set = pipe_set();
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SigpipeGuard::~SigpipeGuard() {
  if (!active_) return;
  if (!wasPending_ && pending_pipe()) {
    const sigset_t set = pipe_set();
    const timespec zero{0, 0};
    const int saved = errno;
    while (sigtimedwait(&set, nullptr, &zero) == -1 && errno == EINTR) {
    }
    errno = saved;
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}
