// The way of the library's event records to the main window: its handle
// (installed before the first log-in, cleared before the window goes) and
// the session generation, which a completed log-out ends. Post runs on the
// library's dispatcher thread and never waits for the user-interface thread.
//
// The records wait here in their order. One WM_SESSION_EVENT at a time
// stands for them in the window's queue: the window takes one record for
// it, and the take posts the next one behind whatever the window's queue
// received meanwhile, so that input is handled between two records however
// many wait.
//
// A server can repeat events at will, far faster than the window handles
// them; what waits for the window stays bounded whatever it sends, and what
// the window shows once it has caught up is what the records it was sent
// would have left:
// - a notice (service unavailable, network problem, stream closed, callback
//   rejected) is pending at most once: a repeat takes the place of the one
//   waiting (the one waiting goes and the repeat waits last, so that it
//   overtakes nothing), and a repeat while one is being handled (its box may
//   be up) is not queued;
// - any other record that equals the one posted last, still waiting, is not
//   queued (a conference's states in order are all kept);
// - at most kSessionEventsPendingMax records wait; past that bound a record
//   takes the place of the newest one waiting about the same subject (that
//   one goes, and the newer waits last). A subject is what a record changes:
//   a leg's row with one kind of change (dialling, connected, bad number,
//   hold, busy, its drop, a dial refused by number, an unknown drop, or a
//   report that changes nothing but the log), the conference's end, a
//   recording answer (start or stop, success or failure), or one kind of
//   connection or log-in report. So each leg keeps its newest record of
//   every kind in their order (a connected after its dialling still finds
//   the row dialling), and the conference's end, its start's answer and the
//   recording answers are never lost; the subjects are few, so at most
//   kSessionEventSubjectsMax more records wait.
// The records merged or replaced are counted (CoalescedSoFar); the window
// says how many once the flood is over.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "win32/window.h"

namespace kt::client {

struct SessionEvent;

inline constexpr std::size_t kSessionEventsPendingMax = 1024;
// The legs a record can name (0, the moderator's, to 255).
inline constexpr int kSessionEventLegs = 256;
// The most subjects the records past kSessionEventsPendingMax can be about:
// the nine kinds of change of every leg (a leg outside 0..255 counting as
// one more), the conference's end, the four recording answers and the other
// reports by their state (0 to 31, and one for any other).
inline constexpr std::size_t kSessionEventSubjectsMax = (kSessionEventLegs + 1) * 9 + 1 + 4 + 33;

class SessionEventRoute {
 public:
  // While it lives the event's notice counts as being handled; it ends the
  // count that TakeToHandle began under the route's lock.
  class Handling {
   public:
    ~Handling();
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

   private:
    friend class SessionEventRoute;
    Handling(SessionEventRoute& route, int notice) : route_(route), notice_(notice) {}

    SessionEventRoute& route_;
    int notice_;  // 0: not a notice
  };

  // A record taken for its handler, whose notice counts as being handled
  // from the take on: a repeat that comes before the handler runs is
  // counted, not queued behind the box the handler may show.
  struct Taken {
    std::unique_ptr<SessionEvent> event;
    Handling handling;
  };

  SessionEventRoute() = default;
  SessionEventRoute(const SessionEventRoute&) = delete;
  SessionEventRoute& operator=(const SessionEventRoute&) = delete;
  // Frees the records posted whose handler never ran.
  ~SessionEventRoute();
  // Null: records are freed as they come. Once this returns with null, no
  // record reaches the old window any more.
  void SetWindow(HWND window);
  unsigned Generation() const { return generation_.load(); }
  // Called once the library's log-out returned (no callback runs any more):
  // records still queued belong to an ended session.
  void EndGeneration() { generation_.fetch_add(1); }
  // Queues `event` for the window (posting a WM_SESSION_EVENT for it when
  // none is in the window's queue), or merges it with one waiting (above);
  // without a window, when dropped, or when the post fails, the event is
  // freed here.
  void Post(std::unique_ptr<SessionEvent> event);
  // The record next in turn for a WM_SESSION_EVENT this route posted (the
  // next message is posted when more wait); none for an lParam of another
  // origin (another program may post the message).
  std::unique_ptr<SessionEvent> Take(LPARAM lparam);
  // As Take, for the window's handler: the notice is marked as being
  // handled, in the same step, until the result goes.
  [[nodiscard]] Taken TakeToHandle(LPARAM lparam);

  // Frees the records waiting (the window is going); how many there were.
  std::size_t DropWaiting();

  // Records posted and not taken yet.
  std::size_t Pending() const;
  // Records offered to Post so far, merged and replaced ones included.
  std::uint64_t Offered() const;
  // Records taken for the window so far.
  std::uint64_t TakenSoFar() const;

  // The records not queued as a repeat (merged) and those that a newer one
  // about the same subject took the place of (replaced), since the route
  // was made.
  struct Coalesced {
    std::uint64_t merged = 0;
    std::uint64_t replaced = 0;
    bool operator==(const Coalesced&) const = default;
  };
  Coalesced CoalescedSoFar() const;

  // The record's CallState when it is a notice (above), else 0.
  static int NoticeOf(const SessionEvent& event);

 private:
  // A record waiting, with what it is about.
  struct Waiting {
    std::unique_ptr<SessionEvent> event;
    std::uint32_t subject;
  };
  using Queue = std::list<Waiting>;

  void EndHandling(int notice);
  // Take's step under the lock: the record, when this route posted it.
  std::unique_ptr<SessionEvent> TakeLocked(LPARAM lparam);
  // True when `event` is not to be queued (counted); otherwise the record
  // it takes the place of, if any, is moved to `gone`. Under the lock.
  bool Coalesce(const SessionEvent& event, int notice, std::uint32_t subject,
                std::unique_ptr<SessionEvent>& gone);
  // Takes the record at `at` out of the queue (and out of newest_); under
  // the lock.
  std::unique_ptr<SessionEvent> Remove(Queue::iterator at);
  // Posts the window's next WM_SESSION_EVENT (lock held); false when the
  // post failed.
  bool Kick();

  // Guards everything below, so that clearing the handle waits for a post
  // under way (a post only queues; it never waits for the window's thread).
  mutable std::mutex lock_;
  HWND window_ = nullptr;
  Queue queue_;  // the records waiting, oldest first
  // The newest record waiting about each subject.
  std::unordered_map<std::uint32_t, Queue::iterator> newest_;
  LPARAM kick_ = 0;              // the WM_SESSION_EVENT in the window's queue (0: none)
  LPARAM nextKick_ = 0;          // the last one's lParam
  std::map<int, int> handling_;  // notices being handled (nested), by CallState
  std::uint64_t offered_ = 0;
  std::uint64_t taken_ = 0;
  Coalesced coalesced_;
  std::atomic<unsigned> generation_{1};
};

}  // namespace kt::client
