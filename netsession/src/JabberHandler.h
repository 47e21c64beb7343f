// The ACE side of a session handler, shared by JSH_SSL (TLS stream) and
// JSH_PLAIN (TCP stream): reactor registration of the connected stream, the
// connect thread (the service handler's own task thread, running
// ip_connect), the heartbeat timer's thread (the heartbeat runs there on the
// installed clock, not on a reactor timer), and closing.
//
// Lifetime: the session creates the handler on the heap, starts it with init
// and ends it with close_session, which destroys it. When the stream dies the
// reactor lets go of the handler (handle_input returns -1, handle_close only
// notes it); the handler lives on until it reconnects or is closed.
#pragma once

#include <ace/Svc_Handler.h>
#include <ace/Synch_Traits.h>

#include <atomic>

#include "JabCon.h"

template <class STREAM>
class JabberHandler : public ACE_Svc_Handler<STREAM, ACE_MT_SYNCH>, public JabCon {
 public:
  int init(SessionPort* session) override;
  int close_session(int flags) override;

  // A connection was made: a fresh parser for its stream, and the reactor
  // watches it.
  int open(void* arg) override;
  int handle_input(ACE_HANDLE handle) override;
  int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;
  // Runs when a connect thread ends; nothing to do.
  int close(u_long flags) override;
  // The connect thread.
  int svc() override;

  // The connect procedure: 0 connected, -1 failed.
  virtual int ip_connect() = 0;

 protected:
  JabberHandler() = default;
  ~JabberHandler() override;

  int transport_handle() const override { return this->peer().get_handle(); }
  void abort_transport() override;
  int start_connect_thread() override;
  // After a successful attempt: Connected, watched, "50,12,25". -1 when
  // the handler is closing or the stream cannot be watched (it is closed).
  int connected();

 private:
  void unwatch_input();

  // close_session has let go of everything: handle_close destroys.
  bool destroyOnClose = false;
};
