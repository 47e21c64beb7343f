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
// them; what waits for the window stays bounded whatever it sends:
// - a notice (service unavailable, network problem, stream closed, callback
//   rejected) is pending at most once: a repeat replaces the waiting one (in
//   its place when nothing came after it, else the waiting one goes and the
//   repeat waits last, so that it overtakes nothing), and a repeat while one
//   is being handled (its box may be up) is dropped;
// - any other record that equals the one posted last, still waiting, is
//   dropped (a conference's states in order are all kept);
// - at most kSessionEventsPendingMax records wait. Past that bound a leg's
//   state (connected, listen-only, hold, busy, ringing, call error) replaces
//   the newest record of its leg when that is a state, and otherwise waits
//   too (one a leg, so at most kSessionEventLegs more); notices wait as
//   ever; anything else is dropped.
// Repeats, replacements and drops are counted and logged when the window
// takes the next.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "win32/window.h"

namespace kt::client {

struct SessionEvent;

inline constexpr std::size_t kSessionEventsPendingMax = 1024;
// The legs a record can name (0, the moderator's, to 255).
inline constexpr int kSessionEventLegs = 256;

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
  // Records offered to Post so far, merged and dropped ones included.
  std::uint64_t Offered() const;

  // The record's CallState when it is a notice (above), else 0.
  static int NoticeOf(const SessionEvent& event);

 private:
  void EndHandling(int notice);
  // Take's step under the lock: the record, when this route posted it.
  std::unique_ptr<SessionEvent> TakeLocked(LPARAM lparam);
  // Logs the repeats and drops counted since the last record was taken.
  void ReportMerged();
  // True when `event` was merged with a record waiting or is to be dropped
  // (counted either way); under the lock.
  bool MergeOrDrop(SessionEvent& event, int notice);
  // Posts the window's next WM_SESSION_EVENT (lock held); false when the
  // post failed.
  bool Kick();

  // Guards everything below, so that clearing the handle waits for a post
  // under way (a post only queues; it never waits for the window's thread).
  mutable std::mutex lock_;
  HWND window_ = nullptr;
  std::deque<std::unique_ptr<SessionEvent>> queue_;  // the records waiting, oldest first
  LPARAM kick_ = 0;                                  // the WM_SESSION_EVENT in the window's queue (0: none)
  LPARAM nextKick_ = 0;                              // the last one's lParam
  std::map<int, SessionEvent*> waiting_;             // notices waiting, by CallState
  std::map<int, int> handling_;                      // notices being handled (nested), by CallState
  std::uint64_t offered_ = 0;
  std::uint64_t merged_ = 0;    // repeats since the last report
  std::uint64_t replaced_ = 0;  // leg states replaced past the bound since then
  std::uint64_t dropped_ = 0;   // drops for a full queue since then
  std::atomic<unsigned> generation_{1};
};

}  // namespace kt::client
