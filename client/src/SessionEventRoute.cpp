#include "client/SessionEventRoute.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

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

// What a record is about (SessionEventRoute.h): the kind of subject in the
// high bits, which one in the low bits.
enum SubjectKind : std::uint32_t { kOtherReport = 1, kConferenceEnd = 2, kRecordAnswer = 3, kLegChange = 4 };

constexpr std::uint32_t Subject(SubjectKind kind, std::uint32_t which) { return kind << 16 | which; }

// The kinds of change a leg's record makes to its row and the buttons.
enum LegChange : std::uint32_t {
  kDial,
  kConnect,
  kBadNumber,
  kHold,
  kBusy,
  kDrop,
  kDropBadNumber,
  kDropOther,
  kLogOnly,  // a report that changes nothing but the log
  kLegChanges
};

// The leg change a record makes; none for a record of another kind.
std::optional<LegChange> LegChangeOf(const KTMESSAGE_STATUS& r) {
  switch (r.CallState) {
    case KTSTATUS_DIALING:
      return kDial;
    case KTSTATUS_CONNECTED:
      return kConnect;
    case KTSTATUS_BADNUMBER:
      return kBadNumber;
    case KTSTATUS_HOLD:
      return kHold;
    case KTSTATUS_BUSY:
      return kBusy;
    case KTSTATUS_IDLE:
    case KTSTATUS_WAITINGTODIAL:
    case KTSTATUS_LISTENONLY:
    case KTSTATUS_RINGING:
    case KTSTATUS_CALLERROR:
      return kLogOnly;
    case KTSTATUS_LEGDROPPED:
      switch (r.CallStatus) {
        case KTSTATUS_CALLENDED:
        case KTSTATUS_LEGDROPPED:
          return kDrop;
        case KTSTATUS_BADNUMBER:
          return kDropBadNumber;
        case KTSTATUS_MSGACK:
          return kLogOnly;
        default:
          return kDropOther;
      }
    default:
      return std::nullopt;
  }
}

std::uint32_t SubjectOf(const SessionEvent& event) {
  constexpr std::uint32_t kOtherStates = 32;
  if (!event.record) return Subject(kOtherReport, kOtherStates);
  const KTMESSAGE_STATUS& r = *event.record;
  // The handling takes a negative leg for the moderator's (0).
  const bool conference_leg = r.LegID <= 0;
  if (r.CallState == KTSTATUS_CALLENDED ||
      (r.CallState == KTSTATUS_LEGDROPPED && conference_leg && r.CallStatus == KTSTATUS_CALLENDED)) {
    return Subject(kConferenceEnd, 0);
  }
  if (r.CallState == KTSTATUS_RECORDRESULT) {
    return Subject(kRecordAnswer, (r.RecordOn == 1 ? 2u : 0u) | (r.CallStatus == KTSTATUS_OK ? 1u : 0u));
  }
  if (const std::optional<LegChange> change = LegChangeOf(r)) {
    // Legs the records cannot name share one subject per change.
    const int leg = conference_leg ? 0 : std::min(r.LegID, kSessionEventLegs);
    return Subject(kLegChange, static_cast<std::uint32_t>(leg) * kLegChanges + *change);
  }
  return Subject(kOtherReport, r.CallState >= 0 && static_cast<std::uint32_t>(r.CallState) < kOtherStates
                                   ? static_cast<std::uint32_t>(r.CallState)
                                   : kOtherStates);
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

bool SessionEventRoute::Coalesce(const SessionEvent& event, int notice, std::uint32_t subject,
                                 std::unique_ptr<SessionEvent>& gone) {
  const auto newest = newest_.find(subject);
  if (notice != 0) {
    if (newest != newest_.end()) {
      // The repeat waits last, in place of the one waiting: it overtakes
      // nothing that came after that one.
      ++coalesced_.merged;
      gone = Remove(newest->second);
      return false;
    }
    if (handling_.contains(notice)) {
      ++coalesced_.merged;
      return true;
    }
    // One of each kind waits at most: past the bound too.
    return false;
  }
  if (!queue_.empty() && SameEvent(*queue_.back().event, event)) {
    ++coalesced_.merged;
    return true;
  }
  if (queue_.size() < kSessionEventsPendingMax || newest == newest_.end()) return false;
  // Past the bound: the newer record about the subject waits last, in place
  // of the one waiting.
  ++coalesced_.replaced;
  gone = Remove(newest->second);
  return false;
}

std::unique_ptr<SessionEvent> SessionEventRoute::Remove(Queue::iterator at) {
  if (const auto newest = newest_.find(at->subject); newest != newest_.end() && newest->second == at) {
    newest_.erase(newest);
  }
  std::unique_ptr<SessionEvent> event = std::move(at->event);
  queue_.erase(at);
  return event;
}

bool SessionEventRoute::Kick() {
  if (++nextKick_ == 0) nextKick_ = 1;
  kick_ = PostMessageA(window_, WM_SESSION_EVENT, 0, nextKick_) ? nextKick_ : 0;
  return kick_ != 0;
}

void SessionEventRoute::Post(std::unique_ptr<SessionEvent> event) {
  if (!event) return;
  const int notice = NoticeOf(*event);
  const std::uint32_t subject = SubjectOf(*event);
  // Freed outside the lock, once the records are no longer needed.
  std::unique_ptr<SessionEvent> unused;
  std::unique_ptr<SessionEvent> gone;
  std::lock_guard<std::mutex> guard(lock_);
  ++offered_;
  if (window_ == nullptr || Coalesce(*event, notice, subject, gone)) {
    unused = std::move(event);
    return;
  }
  queue_.push_back(Waiting{std::move(event), subject});
  newest_[subject] = std::prev(queue_.end());
  // The window is gone when the post fails: the record goes with its message.
  if (kick_ == 0 && !Kick()) unused = Remove(std::prev(queue_.end()));
}

std::unique_ptr<SessionEvent> SessionEventRoute::TakeLocked(LPARAM lparam) {
  if (kick_ == 0 || lparam != kick_) return nullptr;
  kick_ = 0;
  if (queue_.empty()) return nullptr;
  std::unique_ptr<SessionEvent> record = Remove(queue_.begin());
  ++taken_;
  // The next record's message goes behind what came meanwhile (input too).
  if (!queue_.empty() && window_ != nullptr) Kick();
  return record;
}

std::unique_ptr<SessionEvent> SessionEventRoute::Take(LPARAM lparam) {
  std::lock_guard<std::mutex> guard(lock_);
  return TakeLocked(lparam);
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
  return Taken{std::move(record), Handling(*this, notice)};
}

std::size_t SessionEventRoute::DropWaiting() {
  // Freed outside the lock.
  Queue dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    dropped.swap(queue_);
    newest_.clear();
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

std::uint64_t SessionEventRoute::TakenSoFar() const {
  std::lock_guard<std::mutex> guard(lock_);
  return taken_;
}

SessionEventRoute::Coalesced SessionEventRoute::CoalescedSoFar() const {
  std::lock_guard<std::mutex> guard(lock_);
  return coalesced_;
}

SessionEventRoute::~SessionEventRoute() = default;

}  // namespace kt::client
