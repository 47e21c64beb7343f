// The animation control: what it is told is recorded; nothing is shown.
#include <string>

#include "controls/control_procs.h"
#include "win32/common_controls.h"

namespace kt::ui::detail {
namespace {

// Each handler reaches this window's AnimationState through this call, and WM_NCDESTROY frees it
// with FreeControlState, so every message after that must not touch the state.
AnimationState* State(HWND hwnd) { return ControlState<AnimationState>(hwnd); }

// The low word of `range` is the first frame and the high word is the last; `repeat` is read as a
// signed count. The call is always recorded, but it returns FALSE and leaves `playing` unchanged
// when no clip is open. A repeat of 0 records the call but leaves `playing` false.
LRESULT Play(HWND hwnd, WPARAM repeat, LPARAM range) {
  AnimationState* s = State(hwnd);
  s->from = LOWORD(range);
  s->to = HIWORD(range);
  s->repeat = static_cast<int>(static_cast<std::intptr_t>(repeat));
  // The last frame is printed as a signed short, so 0xFFFF shows as -1. The autoplay call
  // therefore records "play 0 -1 -1".
  s->calls.push_back("play " + std::to_string(s->from) + " " + std::to_string(static_cast<short>(s->to)) +
                     " " + std::to_string(s->repeat));
  if (!s->open) return FALSE;
  s->playing = s->repeat != 0;
  return TRUE;
}

}  // namespace

LRESULT CALLBACK AnimationProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case ACM_OPENA: {
      AnimationState* s = State(hwnd);
      // Opening and closing both stop playback first, so a reopen never inherits the old play.
      s->playing = false;
      if (!lparam) {
        s->open = false;
        s->clip.clear();
        s->calls.emplace_back("close");
        return TRUE;
      }
      const auto* name = reinterpret_cast<LPCSTR>(lparam);
      // A resource id is recorded as "#" and its number (id 101 gives "#101"); otherwise `lparam`
      // is a file name string.
      s->clip = IS_INTRESOURCE(name) ? "#" + std::to_string(static_cast<WORD>(lparam)) : std::string(name);
      s->open = true;
      s->calls.push_back("open " + s->clip);
      // ACS_AUTOPLAY plays the whole clip, frames 0 to 0xFFFF, repeating without end (repeat -1),
      // right after the open.
      if (GetWindowLongPtrA(hwnd, GWL_STYLE) & ACS_AUTOPLAY)
        return Play(hwnd, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
      return TRUE;
    }
    case ACM_PLAY:
      return Play(hwnd, wparam, lparam);
    case ACM_STOP: {
      AnimationState* s = State(hwnd);
      s->playing = false;
      s->calls.emplace_back("stop");
      return TRUE;
    }
    case ACM_ISPLAYING:
      return State(hwnd)->playing ? TRUE : FALSE;
    case WM_NCDESTROY:
      FreeControlState<AnimationState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail

namespace kt::ui {

bool GetAnimationState(HWND animation, AnimationState* out) {
  char cls[32] = {};
  // The state is copied only for a window whose class name equals ANIMATE_CLASSA; any other
  // window, or a null `out`, gives false.
  if (!out || !GetClassNameA(animation, cls, sizeof cls) || std::string(cls) != ANIMATE_CLASSA) return false;
  *out = *detail::ControlState<AnimationState>(animation);
  return true;
}

}  // namespace kt::ui
