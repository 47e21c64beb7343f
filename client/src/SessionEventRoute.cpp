#include "client/SessionEventRoute.h"

#include <algorithm>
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

// A leg's state as a status report gives it (its handling changes what the
// leg's row shows, and nothing else).
bool IsLegState(const SessionEvent& event) {
  if (!event.record) return false;
  const KTMESSAGE_STATUS& r = *event.record;
  if (r.LegID < 0 || r.LegID >= kSessionEventLegs || r.CallStatus != KTSTATUS_OK) return false;
  switch (r.CallState) {
    case KTSTATUS_CONNECTED:
    case KTSTATUS_LISTENONLY:
    case KTSTATUS_HOLD:
    case KTSTATUS_BUSY:
    case KTSTATUS_RINGING:
    case KTSTATUS_CALLERROR:
      return true;
    default:
      return false;
  }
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
  const bool other = window != window_;
  window_ = window;
  // Records waiting for another window get a message in this one's queue (a
  // message already posted still takes its record when it comes).
  if (other && window_ != nullptr && !queue_.empty()) Kick();
}

bool SessionEventRoute::MergeOrDrop(SessionEvent& event, int notice) {
  if (notice != 0) {
    if (const auto it = waiting_.find(notice); it != waiting_.end()) {
      ++merged_;
      SessionEvent* waiting = it->second;
      if (waiting == queue_.back().get()) {
        // The newest replaces the one waiting, in its place.
        *waiting = std::move(event);
        return true;
      }
      // Records came after the one waiting: it goes, and the newest waits
      // behind them.
      waiting_.erase(it);
      std::erase_if(queue_, [waiting](const auto& record) { return record.get() == waiting; });
      return false;
    }
    if (handling_.contains(notice)) {
      ++merged_;
      return true;
    }
    // One of each kind waits at most: past the bound too.
    return false;
  }
  if (!queue_.empty() && SameEvent(*queue_.back(), event)) {
    ++merged_;
    return true;
  }
  if (queue_.size() < kSessionEventsPendingMax) return false;
  if (IsLegState(event)) {
    // The newest record of the leg: a state is replaced by this newer one;
    // anything else stays before it.
    const auto newest = std::find_if(queue_.rbegin(), queue_.rend(), [&](const auto& waiting) {
      return waiting->record && waiting->record->LegID == event.record->LegID &&
             waiting->generation == event.generation;
    });
    if (newest != queue_.rend() && IsLegState(**newest)) {
      **newest = std::move(event);
      ++replaced_;
      return true;
    }
    return false;
  }
  ++dropped_;
  return true;
}

bool SessionEventRoute::Kick() {
  if (++nextKick_ == 0) nextKick_ = 1;
  kick_ = PostMessageA(window_, WM_SESSION_EVENT, 0, nextKick_) ? nextKick_ : 0;
  return kick_ != 0;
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
  if (notice != 0) waiting_[notice] = event.get();
  queue_.push_back(std::move(event));
  if (kick_ == 0 && !Kick()) {
    // The window is gone: the record goes with its message.
    unused = std::move(queue_.back());
    queue_.pop_back();
    if (notice != 0) waiting_.erase(notice);
  }
}

std::unique_ptr<SessionEvent> SessionEventRoute::TakeLocked(LPARAM lparam) {
  if (kick_ == 0 || lparam != kick_) return nullptr;
  kick_ = 0;
  if (queue_.empty()) return nullptr;
  std::unique_ptr<SessionEvent> record = std::move(queue_.front());
  queue_.pop_front();
  std::erase_if(waiting_, [&record](const auto& entry) { return entry.second == record.get(); });
  // The next record's message goes behind what came meanwhile (input too).
  if (!queue_.empty() && window_ != nullptr) Kick();
  return record;
}

void SessionEventRoute::ReportMerged() {
  std::uint64_t merged = 0;
  std::uint64_t replaced = 0;
  std::uint64_t dropped = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::swap(merged, merged_);
    std::swap(replaced, replaced_);
    std::swap(dropped, dropped_);
  }
  if (merged != 0 || dropped != 0 || replaced != 0) {
    LogMessage(
        "%llu repeated event(s) merged, %llu dropped for a full queue, %llu leg state(s) replaced by a newer "
        "one (SessionEventRoute::Take())",
        static_cast<unsigned long long>(merged), static_cast<unsigned long long>(dropped),
        static_cast<unsigned long long>(replaced));
  }
}

std::unique_ptr<SessionEvent> SessionEventRoute::Take(LPARAM lparam) {
  std::unique_ptr<SessionEvent> record;
  {
    std::lock_guard<std::mutex> guard(lock_);
    record = TakeLocked(lparam);
  }
  if (record == nullptr) return nullptr;
  ReportMerged();
  return record;
}

SessionEventRoute::Taken SessionEventRoute::TakeToHandle(LPARAM lparam) {
  std::unique_ptr<SessionEvent> record;
  int notice = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    record = TakeLocked(lparam);
    if (record != nullptr) notice = NoticeOf(*record);
    if (notice != 0) ++handling_[notice];
  }
  if (record != nullptr) ReportMerged();
  return Taken{std::move(record), Handling(*this, notice)};
}

std::size_t SessionEventRoute::DropWaiting() {
  // Freed outside the lock.
  std::deque<std::unique_ptr<SessionEvent>> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    dropped.swap(queue_);
    waiting_.clear();
    kick_ = 0;
  }
  return dropped.size();
}

std::size_t SessionEventRoute::Pending() const {
  std::lock_guard<std::mutex> guard(lock_);
  return queue_.size();
}

std::uint64_t SessionEventRoute::Offered() const {
  std::lock_guard<std::mutex> guard(lock_);
  return offered_;
}

SessionEventRoute::~SessionEventRoute() = default;

}  // namespace kt::client
