// The reactor thread of a session object: it drives the session's reactor
// (socket input of the session handler) from construction to destruction.
#pragma once

#include <ace/Task.h>

class ACE_Reactor;

class ReactorTask : public ACE_Task<ACE_MT_SYNCH> {
 public:
  explicit ReactorTask(ACE_Reactor* reactor);

  // Starts the thread; 0.
  int start();
  // Ends the reactor's event loop (also one that has not begun yet); 0.
  int stop();
  int svc() override;
};
