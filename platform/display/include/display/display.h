// The display: the window system's windows shown on an X11 screen through
// wxWidgets (GTK), and a person's input turned into their messages.
//
//   if (kt::display::DisplayWanted()) {
//     std::string error;
//     display = kt::display::Display::Start(argc, argv, &error);
//     if (!display) ... error says why (no X server), stay headless or stop
//   }
//
// Every window object keeps its state; the display only mirrors it. Our own
// GetMessage loop stays the only loop: the display installs a message wait
// that pumps GLib while the UI thread has nothing to do, an interaction
// provider that lets the person answer message boxes, and a pop-up menu
// presenter. Start it on the UI thread before that thread makes windows; it
// serves that thread only.
#pragma once

#include <memory>
#include <string>

namespace kt::display {

// True when DISPLAY names a screen and TESSAROVAL_HEADLESS is not set to a
// non-empty value other than "0".
bool DisplayWanted();

class Display {
 public:
  // Connects to the X server and installs the wait, provider and presenter;
  // null (and `error` set) when no screen can be opened.
  static std::unique_ptr<Display> Start(int argc, char** argv, std::string* error);
  // Removes the mirrors and the hooks, and shuts the toolkit down.
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  struct Impl;

 private:
  explicit Display(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kt::display
