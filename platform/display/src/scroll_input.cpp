/*
 * Turns a person's scrolling into posted window messages. The toolkit's wheel event is turned into
 * a turn of whole-notch units at a screen point and passed to the plain Wheel, which moves the
 * system pointer to that point before posting WM_MOUSEWHEEL. ScrollBar posts WM_VSCROLL, first
 * handing a thumb position to the bar itself.
 */
#include "scroll_input.h"

#include <wx/event.h>
#include <wx/window.h>

#include <algorithm>

#include "input.h"
#include "win32/messages.h"
#include "win32/scroll_bar.h"

namespace kt::display::input {

bool Wheel(HWND hwnd, int delta, POINT screen, WPARAM keys) {
  if (!Reachable(hwnd) || delta == 0) return false;
  SetCursorPos(screen.x, screen.y);
  // The turn is clamped to a short so it fits the message's high word as a signed value: 40000
  // goes as 32767.
  const auto turn = static_cast<WORD>(static_cast<short>(std::clamp(delta, -32768, 32767)));
  return PostMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(keys), turn),
                      MAKELPARAM(screen.x, screen.y)) != FALSE;
}

bool Wheel(HWND hwnd, const wxWindow& over, const wxMouseEvent& event) {
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return false;
  const wxPoint at = over.ClientToScreen(event.GetPosition());
  const WPARAM keys = (event.ShiftDown() ? MK_SHIFT : 0) | (event.ControlDown() ? MK_CONTROL : 0);
  // A rotation of 240 with a delta of 120 gives 240 * 120 / 120 = 240, two notches. The max guards
  // against a zero delta.
  return Wheel(hwnd, event.GetWheelRotation() * WHEEL_DELTA / std::max(1, event.GetWheelDelta()),
               POINT{at.x, at.y}, keys);
}

bool ScrollBar(HWND hwnd, WORD request, int position) {
  if (!Reachable(hwnd)) return false;
  // The thumb's whole position is the bar's to give (the message's is cut to 16 bits).
  if (request == SB_THUMBTRACK || request == SB_THUMBPOSITION)
    kt::ui::SetScrollTrackPos(hwnd, SB_VERT, position);
  return PostMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(request, static_cast<WORD>(position)), 0) != FALSE;
}

}  // namespace kt::display::input
