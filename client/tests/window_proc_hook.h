// Puts a function in front of a window's own procedure while it lives: the
// function sees each message first and answers it itself (a value) or
// passes it on (nullopt). Tests use it to count or hold back what the window
// is given.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "win32/window.h"

namespace kt::client::testing {

class WindowProcHook {
 public:
  using Filter = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  WindowProcHook(HWND window, Filter filter) : window_(window), filter_(std::move(filter)) {
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcHook::Proc)));
    hooks_.push_back(this);
  }
  ~WindowProcHook() { Remove(); }
  WindowProcHook(const WindowProcHook&) = delete;
  WindowProcHook& operator=(const WindowProcHook&) = delete;

  // The window's own procedure back; whether the window is still there.
  bool Remove() {
    if (!previous_) return false;
    const bool there = ::IsWindow(window_);
    if (there) SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    previous_ = nullptr;
    std::erase(hooks_, this);
    return there;
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto hook = std::find_if(hooks_.begin(), hooks_.end(),
                                   [&](const WindowProcHook* h) { return h->window_ == window; });
    if (hook == hooks_.end()) return 0;
    WindowProcHook& h = **hook;
    if (const std::optional<LRESULT> answer = h.filter_(window, message, wparam, lparam)) return *answer;
    return CallWindowProcA(h.previous_, window, message, wparam, lparam);
  }

  HWND window_;
  Filter filter_;
  WNDPROC previous_ = nullptr;
  static inline std::vector<WindowProcHook*> hooks_;
};

}  // namespace kt::client::testing
