// The default handling of every message a window procedure passes on.
#include <algorithm>
#include <cstring>

#include "ui_lock.h"
#include "win32/messages.h"
#include "win32/scroll_bar.h"
#include "win32/utf8.h"
#include "window_internal.h"
#include "window_table.h"

using namespace kt::ui::detail;

// Each case that reads or changes the window's fields takes the UI lock and looks the handle up,
// returning the case's failure value when the window is unknown; messages with no case here get 0.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT: {
      UiGuard g(UiLock());
      auto w = FindWindowObject(hwnd);
      if (!w) return FALSE;
      // A null lParam clears the text instead of being read.
      w->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      Invalidate(*w, false);
      return TRUE;
    }
    case WM_GETTEXT: {
      // A buffer size of 0 leaves no room even for the terminator, so nothing is written; a size
      // of 4 copies at most 3 bytes plus the null.
      if (wparam == 0 || !lparam) return 0;
      UiGuard g(UiLock());
      auto w = FindWindowObject(hwnd);
      char* out = reinterpret_cast<char*>(lparam);
      if (!w) {
        out[0] = '\0';
        return 0;
      }
      // A short buffer takes whole characters only.
      const std::size_t n = kt::text::Utf8CutLength(w->text, static_cast<std::size_t>(wparam - 1));
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      UiGuard g(UiLock());
      auto w = FindWindowObject(hwnd);
      // The length is counted in bytes of the stored text, not in characters.
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off, so a command with any of them set still matches its SC_
      // value.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          // Closing goes through WM_CLOSE so the window procedure can handle it before the default
          // case destroys the window.
          SendMessageA(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window through its system command.
      if (wparam == VK_F4) SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_PAINT:
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ACTIVATE: {
      // Deactivation and activation while minimized (a nonzero high word) leave the focus alone;
      // otherwise the focus moves to the window unless it already lies within it.
      if (LOWORD(wparam) == WA_INACTIVE || HIWORD(wparam) != 0) return 0;
      HWND focus = GetFocus();
      bool inside;
      {
        UiGuard g(UiLock());
        inside = focus && IsWithin(hwnd, focus);
      }
      if (!inside) SetFocus(hwnd);
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
      // A child that does not take it hands it to its parent.
      HWND parent = GetAncestor(hwnd, GA_PARENT);
      if (parent) return SendMessageA(parent, msg, wparam, lparam);
      return 0;
    }
    case WM_SETFONT: {
      UiGuard g(UiLock());
      if (auto w = FindWindowObject(hwnd)) w->font = reinterpret_cast<HFONT>(wparam);
      return 0;
    }
    case WM_GETFONT: {
      UiGuard g(UiLock());
      auto w = FindWindowObject(hwnd);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_SETICON: {
      UiGuard g(UiLock());
      auto w = FindWindowObject(hwnd);
      if (!w) return 0;
      // Any wParam other than ICON_BIG selects the small icon; the handle it held before is
      // returned.
      HICON& slot = wparam == ICON_BIG ? w->big_icon : w->small_icon;
      return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HICON>(lparam)));
    }
    case WM_GETICON: {
      UiGuard g(UiLock());
      auto w = FindWindowObject(hwnd);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wparam == ICON_BIG ? w->big_icon : w->small_icon);
    }
    default:
      return 0;
  }
}
