// The progress bar: a range, a position inside it and a step.
#include <algorithm>

#include "controls/control_procs.h"
#include "message_wait_impl.h"
#include "win32/common_controls.h"

namespace kt::ui::detail {
namespace {

struct ProgressState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
};

ProgressState* State(HWND hwnd) { return ControlState<ProgressState>(hwnd); }

int Clamp(const ProgressState* s, int value) {
  if (s->low > s->high) return value;  // an inverted range keeps what it is given
  return std::clamp(value, s->low, s->high);
}

// Sets the position and answers the one before. A bar that moves shows it
// at once: the long work it stands for keeps the thread from its loop.
LRESULT Move(HWND hwnd, int pos) {
  ProgressState* s = State(hwnd);
  const int old = s->pos;
  s->pos = Clamp(s, pos);
  if (s->pos != old) {
    InvalidateRect(hwnd, nullptr, FALSE);
    if (IsWindowVisible(hwnd)) ActiveMessageWait().Refresh();
  }
  return old;
}

LRESULT SetRange(HWND hwnd, int low, int high) {
  ProgressState* s = State(hwnd);
  const LRESULT old = MAKELRESULT(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
  s->low = low;
  s->high = high;
  s->pos = Clamp(s, s->pos);
  InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

}  // namespace

LRESULT CALLBACK ProgressBarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case PBM_SETRANGE:
      // The 16-bit form: two unsigned halves.
      return SetRange(hwnd, LOWORD(lparam), HIWORD(lparam));
    case PBM_SETRANGE32:
      return SetRange(hwnd, static_cast<int>(wparam), static_cast<int>(lparam));
    case PBM_GETRANGE: {
      ProgressState* s = State(hwnd);
      if (lparam) *reinterpret_cast<PBRANGE*>(lparam) = PBRANGE{s->low, s->high};
      return wparam ? s->low : s->high;
    }
    case PBM_SETPOS:
      return Move(hwnd, static_cast<int>(wparam));
    case PBM_DELTAPOS:
      return Move(hwnd, State(hwnd)->pos + static_cast<int>(wparam));
    case PBM_GETPOS:
      return State(hwnd)->pos;
    case PBM_SETSTEP: {
      ProgressState* s = State(hwnd);
      const int old = s->step;
      s->step = static_cast<int>(wparam);
      return old;
    }
    case PBM_STEPIT: {
      ProgressState* s = State(hwnd);
      long long next = static_cast<long long>(s->pos) + s->step;
      // Past the end the bar starts again from the beginning.
      if (s->low <= s->high && (next > s->high || next < s->low)) {
        next = s->step >= 0 ? s->low + (next - s->high) : s->high - (s->low - next);
      }
      return Move(hwnd, static_cast<int>(next));
    }
    case WM_NCDESTROY:
      FreeControlState<ProgressState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail
