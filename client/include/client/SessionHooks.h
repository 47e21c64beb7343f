// What the session client needs of the windows around it, kept narrow so that
// it builds and is tested before those windows exist: the conference panel's
// last-activity time, the main window's status texts and plug-in flag, and
// the route of the library's event records to the main window.
#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>

#include "client/PostedRecords.h"
#include "win32/window.h"

namespace kt::client {

// The conference panel's last-activity time, read by the idle rules.
class ConferenceActivity {
 public:
  virtual ~ConferenceActivity() = default;
  virtual void SetLastActivity(std::time_t when) = 0;
};

// The parts of the main window a log-in touches.
class MainWindowStatus {
 public:
  virtual ~MainWindowStatus() = default;
  virtual void SetCallStatus(const char* text) = 0;
  virtual void SetMiscInfo(const char* text) = 0;
  // The browser plug-in is installed: the client version goes out with "-ZL".
  virtual bool ShowZL() const = 0;
};

struct SessionEvent;

// The way of the library's event records to the main window: its handle
// (installed before the first log-in, cleared before the window goes) and
// the session generation, which a completed log-out ends. Post runs on the
// library's dispatcher thread and never waits for the user-interface thread.
class SessionEventRoute {
 public:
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
  // Posts `event` as WM_SESSION_EVENT to the window; without a window, or
  // when the post fails, the event is freed here.
  void Post(std::unique_ptr<SessionEvent> event);
  // The record a WM_SESSION_EVENT carries, when this route posted it; none
  // for an lParam of another origin (another program may post the message).
  std::unique_ptr<SessionEvent> Take(LPARAM lparam);

 private:
  // Guards the handle across a post, so that clearing it waits for a post
  // under way (a post only queues; it never waits for the window's thread).
  std::mutex window_lock_;
  HWND window_ = nullptr;
  PostedRecords<SessionEvent> posted_;
  std::atomic<unsigned> generation_{1};
};

}  // namespace kt::client
