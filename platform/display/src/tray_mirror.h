// The notification-area icons the program added (Shell_NotifyIcon), as the
// toolkit's tray icons; a person's clicks on one post its owner's callback
// message. Without a tray host on the screen they show nowhere, while the
// program's icons stay added, as on Windows.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "win32/window.h"

class wxTaskBarIcon;

namespace kt::display {

class TrayMirror {
 public:
  TrayMirror();
  ~TrayMirror();
  TrayMirror(const TrayMirror&) = delete;
  TrayMirror& operator=(const TrayMirror&) = delete;

  // Catches up with the program's icons (UI thread).
  void Sync();

 private:
  struct Shown {
    wxTaskBarIcon* icon = nullptr;
    std::string tip;
    bool set = false;  // its icon and tip are on the toolkit's icon
  };
  std::map<std::pair<HWND, UINT>, Shown> shown_;
};

}  // namespace kt::display
