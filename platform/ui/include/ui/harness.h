// A test harness over the headless window system: drives windows the way a
// person would and reads them back, on a fake clock.
//
//   kt::ui::Harness ui([](const std::string& m) { ADD_FAILURE() << m; });
//   CLoginDlg dlg;
//   dlg.Create(137);
//   ui.SetText(dlg, 1048, "moderator");
//   ui.script().ExpectBox("Log In", "Please enter your passcode", IDOK);
//   ui.Click(dlg, IDOK);
//   EXPECT_EQ(dlg.GetDlgItem(1046)->m_hWnd, ui.Focus());
//   ui.Advance(10000);          // timers fire as the clock passes them
//
// The harness installs its fake clock and its script (a HeadlessInteraction
// with a stuck limit of 10 s) for its lifetime, on the thread that makes it, which is the UI thread of
// the windows it drives. At its end it reports unused script entries,
// destroys the windows made on its thread meanwhile, empties the thread's
// queue, forgets the pop-up menus shown, the picks not taken and the tray
// icons (ui/menus.h, win32/shellapi.h), and restores the clock and the provider.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/headless_interaction.h"
#include "win32/clock.h"
#include "win32/fake_clock.h"
#include "win32/messages.h"

namespace kt::ui {

class Harness {
 public:
  explicit Harness(HeadlessInteraction::FailureSink on_failure = nullptr);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  kt::clock::FakeClock& clock() { return clock_; }
  HeadlessInteraction& script() { return script_; }

  // Moves the clock `ms` forward, stopping at each timer of this thread that
  // falls due on the way and running the queue there, as a loop that waits
  // for its timers would.
  void Advance(std::uint64_t ms);
  // Handles everything this thread's queue holds now (sent and posted
  // messages, painting, due timers), including what that handling adds.
  void RunUntilIdle();
  // Runs the queue until `done` answers true (messages from other threads
  // are waited for); false when `limit` of real time passed first.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(120));

  // Input. Each acts only on a window a person could use (visible and
  // enabled) and answers false otherwise; it then runs the queue.
  bool Click(HWND window);
  bool Click(HWND dialog, int id);
  // A command from a menu or an accelerator.
  bool Command(HWND window, int id);
  // Focuses the control and types `text` at the end of its text.
  bool Type(HWND control, std::string_view text);
  // Focuses the control, selects all its text and types `text` over it.
  bool SetText(HWND dialog, int id, std::string_view text);
  // A key press (down and up) to the focus window, with modifiers held
  // (VK_SHIFT, VK_CONTROL, VK_MENU).
  bool PressKey(UINT vk, std::initializer_list<UINT> modifiers = {});

  // State.
  std::string Text(HWND window) const;
  std::string Text(HWND dialog, int id) const;
  bool IsEnabled(HWND dialog, int id) const;
  bool IsVisible(HWND dialog, int id) const;
  UINT Checked(HWND dialog, int id) const;
  HWND Focus() const;
  WindowSnapshot State(HWND window) const;

 private:
  // Offers a message to the class library's objects and the dialog manager,
  // then dispatches it.
  void Deliver(MSG& msg);

  kt::clock::FakeClock clock_;
  kt::clock::ScopedClock use_clock_;
  HeadlessInteraction script_;
  InteractionProvider* previous_provider_;
  std::vector<HWND> windows_before_;
};

}  // namespace kt::ui
