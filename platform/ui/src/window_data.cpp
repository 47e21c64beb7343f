// Window text, long values (styles, procedure, user data, extra bytes),
// properties.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui_lock.h"
#include "win32/messages.h"
#include "window_table.h"

using namespace kt::ui::detail;

// The text goes through WM_SETTEXT, so the window procedure decides where it is kept; null is sent
// as an empty string. IsWindow also accepts handles of other processes.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return InvalidWindow(FALSE);
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// The buffer is emptied first so every failing path leaves an empty string. Liveness is checked
// under the lock, and the lock is dropped before SendMessageA because a procedure must never run
// with it held. The procedure fills the buffer, and the size travels in WPARAM.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  {
    UiGuard g(UiLock());
    if (!LiveWindow(hwnd)) return 0;
  }
  return static_cast<int>(
      SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// This follows the same pattern as GetWindowTextA: the check runs under the lock, the message is
// sent outside it, and the procedure's answer is returned.
int GetWindowTextLengthA(HWND hwnd) {
  {
    UiGuard g(UiLock());
    if (!LiveWindow(hwnd)) return 0;
  }
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

// The buffer is cleared even when the dialog has no item with this id, so a caller never reads
// stale text.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextA(item, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // Sixteen bytes hold any 32-bit value, for example "-2147483648" is 11 characters plus the
  // terminator. In signed mode 0xFFFFFFFF is shown as "-1".
  char text[16];
  if (is_signed) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  } else {
    std::snprintf(text, sizeof text, "%u", value);
  }
  return SetDlgItemTextA(dialog, id, text);
}

// translated is set to FALSE first, so every early return leaves it FALSE. The method reads up to
// 63 characters and skips spaces on both sides. For example, " 42 " gives 42 with translated TRUE.
// "4x", an empty text, or "-5" in unsigned mode give 0 with translated FALSE.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  if (translated) *translated = FALSE;
  char text[64];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '\0' || (!is_signed && *p == '-')) return 0;
  char* end = nullptr;
  errno = 0;
  // Parsing into long long lets the range check below catch values beyond 32 bits instead of
  // letting them wrap. errno is cleared just before, so only this call can set it.
  long long value = std::strtoll(p, &end, 10);
  while (end && *end == ' ') ++end;
  if (errno != 0 || !end || *end != '\0') return 0;
  // In signed mode "-5" passes and comes back as the UINT 0xFFFFFFFB. In unsigned mode
  // "4294967296" is rejected.
  if (is_signed ? (value < INT32_MIN || value > INT32_MAX) : (value < 0 || value > UINT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(value);
}

// Named indexes are served from fields. Any other index addresses the extra-byte slots and must be
// non-negative, a multiple of sizeof(LONG_PTR), and inside the slots. For example, with an 8-byte
// LONG_PTR and window_extra 12 there are 2 slots. Index 8 reads slot 1, while index 4 or 16 fails
// with ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  UiGuard g(UiLock());
  auto w = LiveWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      // The minimised and maximised states live in their own flags and are folded into the style
      // only when it is read.
      return static_cast<LONG_PTR>(w->style | (w->minimized ? WS_MINIMIZE : 0) |
                                   (w->maximized ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA:
      return w->user_data;
    default:
      break;
  }
  if (index < 0 || index % static_cast<int>(sizeof(LONG_PTR)) != 0 ||
      static_cast<std::size_t>(index) / sizeof(LONG_PTR) >= w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return w->extra[static_cast<std::size_t>(index) / sizeof(LONG_PTR)];
}

// On success the old value is returned and the last error is set to ERROR_SUCCESS, so a caller can
// tell a stored 0 from a failure. GWLP_WNDPROC replaces this window's procedure only; its class
// keeps its own.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  UiGuard g(UiLock());
  auto w = LiveWindow(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      // A child's parent is changed only through SetParent; here only a top-level window's owner
      // can be set.
      if (w->IsChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->owner);
      w->owner = reinterpret_cast<HWND>(value);
      break;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      break;
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      // WS_MINIMIZE and WS_MAXIMIZE are dropped because those states are held in the minimized and
      // maximized flags.
      w->style = static_cast<DWORD>(value) & ~(WS_MINIMIZE | WS_MAXIMIZE);
      break;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      break;
    case GWLP_USERDATA:
      old = w->user_data;
      w->user_data = value;
      break;
    default:
      if (index < 0 || index % static_cast<int>(sizeof(LONG_PTR)) != 0 ||
          static_cast<std::size_t>(index) / sizeof(LONG_PTR) >= w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      // std::exchange stores the new slot value and returns the one it replaced.
      old = std::exchange(w->extra[static_cast<std::size_t>(index) / sizeof(LONG_PTR)], value);
      break;
  }
  SetLastError(ERROR_SUCCESS);
  return old;
}

// The result is truncated to 32 bits, so a pointer-sized value may not survive the trip.
LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (index == GWLP_WNDPROC) {
    SetLastError(ERROR_INVALID_INDEX);  // a procedure does not fit: SetWindowLongPtr
    return 0;
  }
  // Styles pass through DWORD so that a high bit such as WS_POPUP is zero-extended into LONG_PTR
  // instead of sign-extended. Other indexes keep the sign of the LONG.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    return static_cast<LONG>(
        SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  }
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

// A null procedure falls back to DefWindowProcA. On the two creation messages, a window of a
// registered class that is handled by a built-in class's procedure records that built-in class
// once, for RealGetWindowClassA and snapshots. The lock is released before the procedure runs.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!proc) return DefWindowProcA(hwnd, msg, wparam, lparam);
  // A superclass's window made through a built-in class's procedure is of
  // that class underneath.
  if (msg == WM_NCCREATE || msg == WM_CREATE) {
    UiGuard g(UiLock());
    auto w = LiveWindow(hwnd);
    if (w && !w->real_class && !w->window_class->built_in)
      w->real_class = WindowTable::Get().FindBuiltInClass(proc);
  }
  return proc(hwnd, msg, wparam, lparam);
}

// This copies and truncates like GetClassNameA, but reports the recorded built-in class when there
// is one.
UINT RealGetWindowClassA(HWND hwnd, LPSTR buffer, UINT size) {
  if (!buffer || size == 0) return 0;
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w) {
    buffer[0] = '\0';
    return InvalidWindow(0u);
  }
  const std::string& name = (w->real_class ? w->real_class : w->window_class)->name;
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

// Property names are compared without case, so "Foo" and "FOO" are one entry and setting it again
// replaces its data. Lookup is a linear walk of the list.
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  if (!name) return FALSE;
  UiGuard g(UiLock());
  auto w = LiveWindow(hwnd);
  if (!w) return FALSE;
  for (auto& [n, d] : w->props) {
    if (EqualNoCase(n, name)) {
      d = data;
      return TRUE;
    }
  }
  w->props.emplace_back(name, data);
  return TRUE;
}

// A missing property and one stored with null data both give nullptr.
HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  if (!name) return nullptr;
  UiGuard g(UiLock());
  auto w = LiveWindow(hwnd);
  if (!w) return nullptr;
  for (const auto& [n, d] : w->props) {
    if (EqualNoCase(n, name)) return d;
  }
  return nullptr;
}

// Only the first entry whose name matches is removed, and its data is returned.
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  if (!name) return nullptr;
  UiGuard g(UiLock());
  auto w = LiveWindow(hwnd);
  if (!w) return nullptr;
  for (auto it = w->props.begin(); it != w->props.end(); ++it) {
    if (EqualNoCase(it->first, name)) {
      HANDLE data = it->second;
      w->props.erase(it);
      return data;
    }
  }
  return nullptr;
}
