// What the session client needs of the windows around it, kept narrow so that
// it builds and is tested before those windows exist: the conference panel's
// last-activity time, the main window's status texts and plug-in flag, and
// the route of the library's event records to the main window
// (SessionEventRoute.h).
#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>

#include "client/SessionEventRoute.h"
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

}  // namespace kt::client
