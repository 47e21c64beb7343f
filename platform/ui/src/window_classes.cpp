// Window classes: registration, look-up and the built-in classes.
#include <algorithm>
#include <cstring>

#include "controls/control_procs.h"
#include "ui_lock.h"
#include "win32/dialog.h"
#include "window_table.h"

namespace kt::ui::detail {

// Each built-in control class is added with CS_GLOBALCLASS | CS_DBLCLKS and built_in set. The
// built_in flag makes UnregisterClassA refuse the class. It also lets CallWindowProcA match the
// class by its procedure. This function takes no lock itself; it works on the table it is given.
void RegisterBuiltInClasses(WindowTable& table) {
  auto add = [&](const char* name, WNDPROC proc, int extra) {
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->proc = proc;
    c->window_extra = extra;
    c->style = CS_GLOBALCLASS | CS_DBLCLKS;
    c->built_in = true;
    table.AddClass(std::move(c));
  };
  // The dialog class keeps DLGWINDOWEXTRA extra bytes, which CreateWindowExA rounds up to whole
  // LONG_PTR slots for each dialog window.
  add(WC_DIALOG, DefDlgProcA, DLGWINDOWEXTRA);
  add("Button", ButtonProc, kControlExtra);
  add("Edit", EditProc, kControlExtra);
  add("Static", StaticProc, kControlExtra);
  // The list view and its header.
  add("SysListView32", ListViewProc, kControlExtra);
  add("SysHeader32", HeaderProc, kControlExtra);
  // The list and common controls.
  add("ComboBox", ComboBoxProc, kControlExtra);
  add("ListBox", ListBoxProc, kControlExtra);
  add("SysTabControl32", TabControlProc, kControlExtra);
  add("msctls_progress32", ProgressBarProc, kControlExtra);
  add("SysAnimate32", AnimationProc, kControlExtra);
  add("tooltips_class32", ToolTipProc, kControlExtra);
  add("ToolbarWindow32", ToolbarProc, kControlExtra);
}

}  // namespace kt::ui::detail

using namespace kt::ui::detail;

namespace {

// Both registration entry points share this. It checks the fields and copies them into a new class
// object, then takes the lock only for the insert. A refusal from the table's AddClass (the name
// is already held) yields ERROR_CLASS_ALREADY_EXISTS and 0.
ATOM AddClass(const WNDCLASSEXA& wc) {
  // An empty or missing name, a missing procedure or a negative extra-byte count is rejected
  // before anything is built.
  if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc || wc.cbWndExtra < 0 || wc.cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc.lpszClassName;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->class_extra = wc.cbClsExtra;
  c->window_extra = wc.cbWndExtra;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->small_icon = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  // A null menu name is stored as an empty string; GetClassInfoExA never hands it back.
  c->menu_name = wc.lpszMenuName ? wc.lpszMenuName : "";
  UiGuard g(UiLock());
  WindowTable& table = WindowTable::Get();
  if (!table.AddClass(c)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // Callers only tell an atom apart from zero.
  static ATOM next_atom = 0xC000;
  // next_atom is changed under the lock still held here. For example, the first registration gets
  // 0xC000 and the second 0xC001. Once the counter reaches 0xFFFF it stays there, so every later
  // class gets 0xFFFF and never wraps to 0.
  return next_atom < 0xFFFF ? next_atom++ : next_atom;
}

}  // namespace

// The narrow structure is widened with no small icon, then goes through the same checks as
// RegisterClassExA.
ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                 wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                 wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
  return AddClass(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // cbSize must equal sizeof(WNDCLASSEXA) exactly; any other value is refused.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return AddClass(*wc);
}

// The instance is ignored and classes are found by name alone. Built-in classes are reported as
// not found. A class still counting live windows is refused; that count rises in CreateWindowExA
// and falls in FinishDestroy.
BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
  if (!class_name) return FALSE;
  UiGuard g(UiLock());
  WindowTable& table = WindowTable::Get();
  auto c = table.FindClass(class_name);
  if (!c || c->built_in) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  table.RemoveClass(class_name);
  return TRUE;
}

// The instance is ignored. lpszMenuName is set to null whatever was registered. lpszClassName
// points at the caller's own string, not at the stored name.
BOOL GetClassInfoExA(HINSTANCE, LPCSTR class_name, WNDCLASSEXA* wc) {
  if (!class_name || !wc) return FALSE;
  UiGuard g(UiLock());
  auto c = WindowTable::Get().FindClass(class_name);
  if (!c) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->class_extra;
  wc->cbWndExtra = c->window_extra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hIconSm = c->small_icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = class_name;
  return TRUE;
}

// The information is fetched through GetClassInfoExA; the small icon is dropped.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR class_name, WNDCLASSA* wc) {
  if (!wc) return FALSE;
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  if (!GetClassInfoExA(instance, class_name, &ex)) return FALSE;
  *wc = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                  ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

// At most size-1 characters are copied, then a terminator is added; the count returned leaves out
// the terminator. For example, "Button" with size 4 gives "But" and returns 3. An unknown handle
// empties the buffer and returns through InvalidWindow(0).
int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  if (!w) {
    buffer[0] = '\0';
    return InvalidWindow(0);
  }
  const std::string& name = w->window_class->name;
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
