// A person's scrolling, as the messages a window that scrolls takes: a turn
// of the wheel over it (WM_MOUSEWHEEL, which a child that does not scroll
// hands to its parent) and a use of its scroll bar (WM_VSCROLL). Each acts
// only on a window a person could reach and answers false otherwise.
#pragma once

#include "win32/window.h"

class wxMouseEvent;
class wxWindow;

namespace kt::display::input {

// A turn of `delta` (120 a notch, positive away from the person) with the
// pointer at `screen`, `keys` (MK_SHIFT, MK_CONTROL) held.
bool Wheel(HWND hwnd, int delta, POINT screen, WPARAM keys = 0);
// The toolkit's turn of the wheel `event` over `over` as that turn, with
// the keys held; false for a sideways turn, which nothing takes.
bool Wheel(HWND hwnd, const wxWindow& over, const wxMouseEvent& event);
// The bar's request (SB_LINEUP, SB_THUMBTRACK, ...), and for the thumb its
// position in the bar's range.
bool ScrollBar(HWND hwnd, WORD request, int position);

}  // namespace kt::display::input
