/*
 * Runs a session over a plain TCP socket with one connect attempt, whose failure marks the link
 * failed and queues "50,12,26". It sends and receives on the raw socket, and keeps the heartbeat
 * going by changing the pending timer's interval instead of rescheduling it.
 */
#include "JSH_PLAIN.h"

#include <sys/socket.h>

#include <cerrno>

#include "LogMask.h"
#include "NetLog.h"

int JSH_PLAIN::ip_connect() {
  KLOG_OWN(LM_TRACE, "[%D]ip_connect() .....\n");
  begin_connect();
  if (resolve_host() == 0 && attempt_connect() == 0 && connected() == 0) return 0;
  if (closing()) return -1;
  KLOG_OWN(LM_ERROR, "[%D]%P|%t, %p\n", "Connection failed");
  // The link is marked failed before the text is queued, so a request made on its report finds no
  // connection.
  set_link(Link::Failed);
  queue_data("50,12,26");
  return -1;
}

int JSH_PLAIN::send_retry(const void*, int, int) { return -1; }

int JSH_PLAIN::cancel_timer() {
  if (timer.set_interval(0) != 0) {
    KLOG(LM_DEBUG, "[%D]Timer #%d failed to reset\n", static_cast<int>(timerId));
  }
  return 0;
}

int JSH_PLAIN::reset_timer() {
  const int result = timer.set_interval(heartbeatSecs.load());
  if (result == 0) {
    KLOG(LM_DEBUG, "[%D]Timer #%d reset successful: ret == %d\n", static_cast<int>(timerId), result);
    return 0;
  }
  KLOG(LM_DEBUG, "[%D]Timer #%d failed to reset\n", static_cast<int>(timerId));
  // set_interval fails only when no heartbeat is pending; a new series then starts at the default
  // interval.
  heartbeatSecs = kDefaultHeartbeatSecs;
  return schedule_heartbeat() == -1 ? -1 : 0;
}

int JSH_PLAIN::connect_transport() {
  ACE_SOCK_Stream tcp;
  if (connect_tcp(tcp) != 0) return -1;
  peer().set_handle(tcp.get_handle());
  return 0;
}

ssize_t JSH_PLAIN::read_transport(void* buffer, size_t size) {
  return ::recv(peer().get_handle(), buffer, size, 0);
}

ssize_t JSH_PLAIN::write_transport(const void* data, size_t size, bool&) {
  // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE.
  return ::send(peer().get_handle(), data, size, MSG_NOSIGNAL);
}

void JSH_PLAIN::close_transport() { peer().close(); }

void JSH_PLAIN::log_queued(size_t size, const char* text) {
  KLOG(LM_DEBUG, "[%D]data_vector.size()=%d [%s]\n", static_cast<int>(size), mask_event_text(text).c_str());
}
