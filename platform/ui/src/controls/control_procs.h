// The procedures of the built-in controls. Each keeps its state in a heap
// record whose address is the first extra slot of its window.
#pragma once

#include <string>

#include "win32/messages.h"

namespace kt::ui::detail {

inline constexpr int kControlExtra = static_cast<int>(sizeof(LONG_PTR));

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// The list view and its header.
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// The list and common controls.
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ProgressBarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK AnimationProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// The property under which a window that enabled tooltips for its children
// keeps its tooltip control.
inline constexpr const char* kEnabledToolTipProp = "KtEnabledToolTip";

// Sends WM_COMMAND with `code` from control `hwnd` to its parent.
void NotifyParent(HWND hwnd, WORD code);

// The window text as the window itself keeps it, read and written through
// the default handling (WM_GETTEXT and WM_SETTEXT may be answered by a
// subclass).
std::string StoredText(HWND hwnd);

// Typing into an edit field: WM_CHAR in the ANSI page (UTF-8) brings a
// character of several bytes one byte at a time. `pending` gathers them;
// answers the bytes to insert, whole (bytes that form no character come as
// they are), or nothing while the character is not complete.
std::string TakeTypedByte(std::string& pending, char c);
// Where the character that ends at `end` starts (Backspace takes it whole).
std::size_t CharacterStartBefore(const std::string& text, std::size_t end);
void StoreTextDirectly(HWND hwnd, const std::string& text);

// The control's state record, made on first use and freed at WM_NCDESTROY.
template <class State>
State* ControlState(HWND hwnd) {
  auto* state = reinterpret_cast<State*>(GetWindowLongPtrA(hwnd, 0));
  if (!state && IsWindow(hwnd)) {
    state = new State;
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
  }
  return state;
}

template <class State>
void FreeControlState(HWND hwnd) {
  delete reinterpret_cast<State*>(SetWindowLongPtrA(hwnd, 0, 0));
}

}  // namespace kt::ui::detail
