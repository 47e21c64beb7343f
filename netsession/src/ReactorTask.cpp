/*
 * Runs one joinable thread that takes ownership of the session's reactor and runs its event loop
 * until stop ends it.
 */
#include "ReactorTask.h"

#include <ace/Reactor.h>
#include <ace/Thread.h>

#include "NetLog.h"
#include "SigpipeGuard.h"

ReactorTask::ReactorTask(ACE_Reactor* reactor) { this->reactor(reactor); }

int ReactorTask::start() {
  // The result of activate is only logged; start returns 0 either way.
  const int result = activate(THR_NEW_LWP | THR_JOINABLE, 1);
  KLOG(LM_DEBUG, "[%D]activate<< %d \n", result);
  return 0;
}

int ReactorTask::stop() {
  reactor()->end_reactor_event_loop();
  return 0;
}

int ReactorTask::svc() {
  SigpipeGuard::block_for_this_thread();
  KLOG(LM_TRACE, "[%D]reactor svc()\n");
  reactor()->owner(ACE_Thread::self());
  reactor()->run_reactor_event_loop();
  KLOG(LM_TRACE, "[%D]moving out of svc()\n");
  return 0;
}
