#include "JabberHandler.h"

#include <ace/Reactor.h>
#include <ace/SOCK_Stream.h>
#include <ace/SSL/SSL_SOCK_Stream.h>
#include <sys/socket.h>

#include "NetLog.h"
#include "SigpipeGuard.h"

template <class STREAM>
JabberHandler<STREAM>::~JabberHandler() {
  // Normally stopped by close_session already; no expiry may reach a handler
  // that is being destroyed.
  timer.stop();
}

template <class STREAM>
int JabberHandler<STREAM>::init(SessionPort* session) {
  KLOG(LM_TRACE, "[%D]JSH::init()\n");
  owner = session;
  this->reactor(session->reactor());
  timer.start([this](long id) { heartbeat_expired(id); }, [this](long id) { answer_overdue(id); });
  schedule_heartbeat();
  start_connect_thread();
  return 0;
}

template <class STREAM>
int JabberHandler<STREAM>::open(void*) {
  create_parser();
  set_user_data();
  set_element_handlers();
  set_character_handler();
  set_namespace_handlers();
  if (this->reactor()->register_handler(this, ACE_Event_Handler::READ_MASK) == -1) {
    KLOG(LM_ERROR, "[%D]%p\n", "unable to watch the connection");
    return -1;
  }
  KLOG_OWN(LM_TRACE, "[%D]Connected: ThreadID:(%t) open\n");
  return 0;
}

template <class STREAM>
int JabberHandler<STREAM>::connected() {
  if (mark_connected() != 0) return -1;
  if (open(nullptr) != 0) {
    // A stream nobody reads is no connection.
    std::lock_guard<std::mutex> g(streamLock);
    close_transport();
    change_link(Link::Connecting);
    return -1;
  }
  queue_data("50,12,25");
  return 0;
}

template <class STREAM>
int JabberHandler<STREAM>::handle_input(ACE_HANDLE) {
  return JabCon::handle_input();
}

template <class STREAM>
int JabberHandler<STREAM>::handle_close(ACE_HANDLE, ACE_Reactor_Mask) {
  // The reactor letting go of a dead stream leaves the handler alive for its
  // reconnection; only close_session's own call destroys it.
  if (!destroyOnClose) return 0;
  delete this;
  return 0;
}

template <class STREAM>
int JabberHandler<STREAM>::close(u_long) {
  return 0;
}

template <class STREAM>
int JabberHandler<STREAM>::svc() {
  SigpipeGuard::block_for_this_thread();
  ip_connect();
  return 0;
}

template <class STREAM>
int JabberHandler<STREAM>::start_connect_thread() {
  // Callers start one only when no connect procedure runs: join the
  // finished thread of the previous one first.
  this->wait();
  const int started = this->activate(THR_NEW_LWP | THR_JOINABLE, 1, 0);
  if (started == -1) KLOG(LM_ERROR, "[%D]%p\n", "connect thread");
  return started;
}

template <class STREAM>
void JabberHandler<STREAM>::abort_transport() {
  const ACE_HANDLE h = this->peer().get_handle();
  if (h != ACE_INVALID_HANDLE) ::shutdown(h, SHUT_RDWR);
}

template <class STREAM>
void JabberHandler<STREAM>::unwatch_input() {
  // Always asked: the reactor's token orders this after any upcall it is
  // making to this handler, so nothing of the reactor touches it afterwards.
  if (this->reactor() != nullptr) {
    this->reactor()->remove_handler(this, ACE_Event_Handler::READ_MASK | ACE_Event_Handler::DONT_CALL);
  }
}

template <class STREAM>
int JabberHandler<STREAM>::close_session(int) {
  begin_close();
  wait_unused();
  this->wait();
  cancel_timer();
  timer.stop();
  unwatch_input();
  const int result = finish_close();
  destroyOnClose = true;
  handle_close(ACE_INVALID_HANDLE, ACE_Event_Handler::ALL_EVENTS_MASK);
  return result;
}

template class JabberHandler<ACE_SSL_SOCK_Stream>;
template class JabberHandler<ACE_SOCK_Stream>;
