#include "client/SessionEventRoute.h"

#include <iterator>
#include <utility>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/SessionEvent.h"
#include "win32/messages.h"

namespace kt::client {
namespace {

bool SameRecord(const KTMESSAGE_STATUS& a, const KTMESSAGE_STATUS& b) {
  for (std::size_t i = 0; i < std::size(a.VersionStrings.text); ++i) {
    if (a.VersionStrings.text[i] != b.VersionStrings.text[i]) return false;
  }
  return a.LegID == b.LegID && a.CallState == b.CallState && a.CallStatus == b.CallStatus &&
         a.UserID == b.UserID && a.ResellerID == b.ResellerID && a.PinValue6 == b.PinValue6 &&
         a.PinText2 == b.PinText2 && a.PinFlag3 == b.PinFlag3 && a.Email == b.Email &&
         a.EnableINT == b.EnableINT && a.Phone == b.Phone && a.PinText4 == b.PinText4 &&
         a.MandatoryUpdate == b.MandatoryUpdate && a.max_ports == b.max_ports &&
         a.RecordSession == b.RecordSession && a.RecordOn == b.RecordOn;
}

bool SameEvent(const SessionEvent& a, const SessionEvent& b) {
  if (a.session_id != b.session_id || a.call_id != b.call_id || a.generation != b.generation) return false;
  if (!a.record || !b.record) return a.record == b.record;
  return SameRecord(*a.record, *b.record);
}

}  // namespace

SessionEventRoute::Handling::~Handling() {
  if (notice_ != 0) route_.EndHandling(notice_);
}

void SessionEventRoute::EndHandling(int notice) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto it = handling_.find(notice);
  if (it != handling_.end() && --it->second <= 0) handling_.erase(it);
}

int SessionEventRoute::NoticeOf(const SessionEvent& event) {
  if (!event.record) return 0;
  switch (event.record->CallState) {
    case KTSTATUS_SERVER_UNAVAILABLE:
    case KTSTATUS_IPCONNECTIONPROBLEM:
    case KTSTATUS_STREAMCLOSED:
    case KTSTATUS_CALLBACKREJECTED:
      return event.record->CallState;
    default:
      return 0;
  }
}

void SessionEventRoute::SetWindow(HWND window) {
  std::lock_guard<std::mutex> guard(lock_);
  window_ = window;
}

bool SessionEventRoute::MergeOrDrop(SessionEvent& event, int notice) {
  if (notice != 0) {
    if (const auto it = waiting_.find(notice); it != waiting_.end()) {
      // The newest replaces the one waiting, in its place.
      *it->second = std::move(event);
      ++merged_;
      return true;
    }
    if (handling_.contains(notice)) {
      ++merged_;
      return true;
    }
  }
  if (last_ != nullptr && SameEvent(*last_, event)) {
    ++merged_;
    return true;
  }
  if (posted_.size() >= kSessionEventsPendingMax) {
    ++dropped_;
    return true;
  }
  return false;
}

void SessionEventRoute::Post(std::unique_ptr<SessionEvent> event) {
  if (!event) return;
  const int notice = NoticeOf(*event);
  // Freed outside the lock, once the record is no longer needed.
  std::unique_ptr<SessionEvent> unused;
  std::lock_guard<std::mutex> guard(lock_);
  ++offered_;
  if (window_ == nullptr || MergeOrDrop(*event, notice)) {
    unused = std::move(event);
    return;
  }
  SessionEvent* record = event.get();
  // Known before the post: the window's thread may take it at once.
  posted_.insert(record);
  if (!PostMessageA(window_, WM_SESSION_EVENT, 0, reinterpret_cast<LPARAM>(record))) {
    posted_.erase(record);
    unused = std::move(event);
    return;
  }
  static_cast<void>(event.release());  // the window's handler takes it
  last_ = record;
  if (notice != 0) waiting_[notice] = record;
}

SessionEvent* SessionEventRoute::TakeLocked(LPARAM lparam) {
  auto* record = reinterpret_cast<SessionEvent*>(lparam);
  if (posted_.erase(record) == 0) return nullptr;
  if (last_ == record) last_ = nullptr;
  std::erase_if(waiting_, [record](const auto& entry) { return entry.second == record; });
  return record;
}

void SessionEventRoute::ReportMerged() {
  std::uint64_t merged = 0;
  std::uint64_t dropped = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::swap(merged, merged_);
    std::swap(dropped, dropped_);
  }
  if (merged != 0 || dropped != 0) {
    LogMessage("%llu repeated event(s) merged, %llu dropped for a full queue (SessionEventRoute::Take())",
               static_cast<unsigned long long>(merged), static_cast<unsigned long long>(dropped));
  }
}

std::unique_ptr<SessionEvent> SessionEventRoute::Take(LPARAM lparam) {
  SessionEvent* record = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    record = TakeLocked(lparam);
  }
  if (record == nullptr) return nullptr;
  ReportMerged();
  return std::unique_ptr<SessionEvent>(record);
}

SessionEventRoute::Taken SessionEventRoute::TakeToHandle(LPARAM lparam) {
  SessionEvent* record = nullptr;
  int notice = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    record = TakeLocked(lparam);
    if (record != nullptr) notice = NoticeOf(*record);
    if (notice != 0) ++handling_[notice];
  }
  if (record != nullptr) ReportMerged();
  return Taken{std::unique_ptr<SessionEvent>(record), Handling(*this, notice)};
}

std::size_t SessionEventRoute::Pending() const {
  std::lock_guard<std::mutex> guard(lock_);
  return posted_.size();
}

std::uint64_t SessionEventRoute::Offered() const {
  std::lock_guard<std::mutex> guard(lock_);
  return offered_;
}

SessionEventRoute::~SessionEventRoute() {
  for (SessionEvent* record : posted_) delete record;
}

}  // namespace kt::client
