// The keyboard as the window system knows it. The input side (the display,
// the test harness) sets which keys are down now (kt::ui::SetKeyDown); a
// keyboard message takes a copy of them as it is posted, and GetKeyState
// answers that copy while the message is handled, so that a key handled late
// still sees the Shift or Ctrl that was down when it was pressed.
#pragma once

#include <bitset>

#include "win32/messages.h"

namespace kt::ui::detail {

using KeyboardState = std::bitset<256>;

// The keys down now.
KeyboardState KeyboardNow();

inline bool IsKeyboardMessage(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }

}  // namespace kt::ui::detail
