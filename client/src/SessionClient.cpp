#include "client/SessionClient.h"

#include <memory>
#include <utility>

#include "client/MainWindowMessages.h"
#include "client/SessionEvent.h"

namespace kt::client {

SessionClient::~SessionClient() {
  // The base destructor would log out too, but only after this object's
  // part is gone; a callback arriving in between would reach a dead object.
  KelmoMessage::Logout();
}

void SessionClient::USER_CALLBACK(KTMESSAGE_STATUS* status) {
  if (status == nullptr) return;
  auto event = std::make_unique<SessionEvent>();
  event->record.reset(status);
  // Nothing to show: freed here, never queued.
  if (!PrepareRecord(*event->record)) return;
  // Later answers overwrite the request record and log-out deletes it: the
  // ids travel with the event as they are now.
  event->session_id = ReportedSessionId();
  event->call_id = ReportedCallId();
  event->generation = route_.Generation();
  route_.Post(std::move(event));
}

void SessionEventRoute::SetWindow(HWND window) {
  std::lock_guard<std::mutex> guard(window_lock_);
  window_ = window;
}

void SessionEventRoute::Post(std::unique_ptr<SessionEvent> event) {
  std::lock_guard<std::mutex> guard(window_lock_);
  if (window_ != nullptr) posted_.Post(window_, WM_SESSION_EVENT, std::move(event));
}

std::unique_ptr<SessionEvent> SessionEventRoute::Take(LPARAM lparam) { return posted_.Take(lparam); }

SessionEventRoute::~SessionEventRoute() = default;

}  // namespace kt::client
