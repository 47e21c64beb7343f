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
  KTMESSAGE_STATUS& record = *event->record;
  if (record.CallState < 0) record.CallState = KTSTATUS_NOSTATUS;
  if (record.CallStatus < 0) record.CallStatus = KTSTATUS_NOSTATUS;
  // Nothing to show: freed here, unlogged.
  if (record.CallState == KTSTATUS_NOSTATUS || record.CallState == KTSTATUS_IGNORE) return;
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

HWND SessionEventRoute::Window() const {
  std::lock_guard<std::mutex> guard(window_lock_);
  return window_;
}

void SessionEventRoute::Post(std::unique_ptr<SessionEvent> event) {
  std::lock_guard<std::mutex> guard(window_lock_);
  if (window_ == nullptr) return;
  posted_.insert(event.get());
  if (PostMessage(window_, WM_SESSION_EVENT, 0, reinterpret_cast<LPARAM>(event.get()))) {
    // The window's handler takes it.
    static_cast<void>(event.release());
  } else {
    posted_.erase(event.get());
  }
}

std::unique_ptr<SessionEvent> SessionEventRoute::Take(LPARAM lparam) {
  auto* event = reinterpret_cast<SessionEvent*>(lparam);
  std::lock_guard<std::mutex> guard(window_lock_);
  if (posted_.erase(event) == 0) return nullptr;
  return std::unique_ptr<SessionEvent>(event);
}

SessionEventRoute::~SessionEventRoute() {
  for (SessionEvent* event : posted_) delete event;
}

}  // namespace kt::client
