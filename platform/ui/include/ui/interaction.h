// The interaction provider: where every message box and modal loop asks for
// a person.
//
// The window system makes each box as a real (headless) window and runs its
// modal loop; the provider is told when a box opens and closes, and is asked
// whenever a modal loop (a box or a modal dialog) has nothing to do. The
// headless provider (headless_interaction.h) answers from a test script; a
// display driver's provider lets the person click.
#pragma once

#include <chrono>
#include <string>

#include "win32/window.h"

namespace kt::ui {

struct MessageBoxRecord {
  HWND owner = nullptr;
  HWND box = nullptr;  // the box's window while it is open
  std::string text;
  std::string caption;
  UINT type = 0;   // MB_ flags: buttons (MB_TYPEMASK), icon (MB_ICONMASK), modality (MB_MODEMASK)
  int answer = 0;  // set when it closed

  UINT buttons() const { return type & 0x0000000Fu; }
  UINT icon() const { return type & 0x000000F0u; }
  UINT modality() const { return type & 0x00003000u; }
};

class InteractionProvider {
 public:
  virtual ~InteractionProvider() = default;

  // A box's window exists and its loop is about to run.
  virtual void BoxOpened(const MessageBoxRecord& box) = 0;
  // The box closed with `box.answer`.
  virtual void BoxClosed(const MessageBoxRecord& box) = 0;

  // The modal loop of `window` (a box or a modal dialog) has handled every
  // message and waits; `idle_for` is the real time since it last handled one.
  // True when the provider did something (posted a click, ended the dialog),
  // so that the loop looks again at once.
  virtual bool ModalIdle(HWND window, std::chrono::milliseconds idle_for) = 0;

  // How often (real time) an idle modal loop asks again; 0: only after a message.
  virtual std::chrono::milliseconds IdlePoll() const { return std::chrono::milliseconds(0); }
};

// Installs `provider` (nullptr: the default, a headless provider without a
// script that reports every box on standard error and answers it with its
// cancelling button) and returns the one it replaces.
InteractionProvider* SetInteractionProvider(InteractionProvider* provider);
InteractionProvider& GetInteractionProvider();

// The answer that leaves a box as it is: Cancel when it has one, else No,
// else OK (Abort for Abort/Retry/Ignore).
int CancellingAnswer(UINT type);

}  // namespace kt::ui
