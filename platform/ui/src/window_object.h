// A window and its class, as the window table holds them. Every field is
// under UiLock().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win32/messages.h"

namespace kt::ui::detail {

class ThreadQueue;

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int class_extra = 0;
  int window_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON small_icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menu_name;
  bool built_in = false;
  int windows = 0;  // live windows of this class
};

// A window's vertical scroll bar (SetScrollInfo).
struct ScrollBarState {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  int track_pos = 0;
  bool shown = false;
};

struct WindowObject {
  HWND hwnd = nullptr;
  std::uint64_t sequence = 0;  // creation order
  std::shared_ptr<ThreadQueue> queue;
  DWORD thread_id = 0;
  std::shared_ptr<WindowClass> window_class;
  // A superclass's window: the built-in class whose procedure made it (see RealGetWindowClassA).
  std::shared_ptr<WindowClass> real_class;
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD ex_style = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;
  RECT rect{};         // parent's client co-ordinates for a child, else screen
  RECT normal_rect{};  // the rectangle to restore to from minimised or maximised
  bool minimized = false;
  bool maximized = false;
  std::vector<std::pair<std::string, HANDLE>> props;
  LONG_PTR user_data = 0;
  std::vector<LONG_PTR> extra;  // the class's extra bytes, one slot per LONG_PTR
  bool invalid = false;
  int invalidations = 0;
  int paints = 0;
  bool destroying = false;
  HFONT font = nullptr;
  HICON big_icon = nullptr;
  HICON small_icon = nullptr;
  HMENU menu = nullptr;  // a top-level window's menu bar
  HWND last_active_popup = nullptr;
  // Top-level windows: when it last came to the top of the others (shown,
  // activated, brought to the top); later is higher.
  std::uint64_t raised = 0;
  // Top-level windows: when the program last made it the foreground window
  // (SetForegroundWindow); 0: never.
  std::uint64_t foregrounded = 0;
  // Dialogs.
  bool is_dialog = false;
  bool dialog_ended = false;
  INT_PTR dialog_result = 0;
  HWND saved_focus = nullptr;
  // Made, or hidden since it last had the focus: the focus it next gives
  // on activation selects an edit's text, as a tab to it does.
  bool shows_afresh = false;
  int default_id = 0;    // set by DM_SETDEFID; 0: the BS_DEFPUSHBUTTON child
  UINT template_id = 0;  // the template it was made from
  bool in_modal_loop = false;
  ScrollBarState vscroll;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

// Non-client sizes of the headless frame model.
inline constexpr int kCaptionHeight = 23;
inline constexpr int kFrameWidth = 3;
inline constexpr int kBorderWidth = 1;
inline constexpr int kScrollBarWidth = 17;  // SM_CXVSCROLL
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

// The client area of `w` in its window rectangle's co-ordinates.
RECT ClientArea(const WindowObject& w);

}  // namespace kt::ui::detail
