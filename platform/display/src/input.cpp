/*
 * Turns a person's actions on the toolkit's widgets into the window system's messages for the
 * mirrored windows. Mouse input, keys and characters are posted to their target at client
 * coordinates, and list, combo and menu picks become the clicks or notifications our controls
 * handle. Most entry points first check that the target is reachable or that a key target exists,
 * and answer false otherwise. Actions whose handling would run the program's code at once are
 * queued with Later, and the message loop runs them with RunLater between the toolkit's rounds.
 */
#include "input.h"

#include <string_view>
#include <vector>

#include "ui/menus.h"
#include "win32/controls.h"
#include "win32/list_controls.h"
#include "win32/list_view.h"
#include "win32/menu.h"

namespace kt::display::input {
namespace {

// The UI thread's input waiting for delivery (only the UI thread uses it).
std::vector<std::function<void()>>& Waiting() {
  // A function-local static, built on first use; only the UI thread touches it, so it has no lock.
  static std::vector<std::function<void()>> waiting;
  return waiting;
}

}  // namespace

void Later(std::function<void()> action) { Waiting().push_back(std::move(action)); }

void RunLater() {
  // Delivery may add more (a nested loop's toolkit handlers): taken in rounds.
  while (!Waiting().empty()) {
    // The queue is swapped out before running, so an action that calls Later appends to the
    // emptied queue rather than to the vector being walked; the outer loop runs those next round.
    std::vector<std::function<void()>> now;
    now.swap(Waiting());
    for (auto& action : now) action();
  }
}

bool Reachable(HWND hwnd) {
  if (!hwnd || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return false;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  // A window with no root counts as reachable; a disabled root (its owner under a modal box)
  // refuses input to all its children.
  return !root || IsWindowEnabled(root);
}

bool Mouse(HWND hwnd, UINT msg, int x, int y, WPARAM modifiers) {
  if (!Reachable(hwnd)) return false;
  POINT screen{x, y};
  // The cursor moves to the same screen point, so the pointer position the window system reports
  // agrees with the message's coordinates.
  ClientToScreen(hwnd, &screen);
  SetCursorPos(screen.x, screen.y);
  // The mouse moves given here are those of a drag: the left button is down.
  const WPARAM buttons = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_MOUSEMOVE ? MK_LBUTTON
                         : msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK                      ? MK_RBUTTON
                                                                                                 : 0;
  // The derived button flag is ORed with the caller's modifiers; an up message carries no button.
  return PostMessageA(hwnd, msg, buttons | modifiers, MAKELPARAM(x, y)) != FALSE;
}

bool Click(HWND hwnd) {
  RECT r{};
  // The client rectangle starts at (0, 0), so halving right and bottom gives the centre: 80×24
  // clicks at (40, 12). The up is only posted when the down was.
  GetClientRect(hwnd, &r);
  return Mouse(hwnd, WM_LBUTTONDOWN, r.right / 2, r.bottom / 2) &&
         Mouse(hwnd, WM_LBUTTONUP, r.right / 2, r.bottom / 2);
}

namespace {

// The focus window, else the active one; null when its root is disabled, so keys never reach a
// window under a modal box.
HWND KeyTarget() {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return nullptr;
  HWND root = GetAncestor(target, GA_ROOT);
  return !root || IsWindowEnabled(root) ? target : nullptr;
}

}  // namespace

bool Key(UINT vk) {
  HWND target = KeyTarget();
  if (!target) return false;
  // The down's result is ignored; only posting the up decides the answer.
  PostMessageA(target, WM_KEYDOWN, vk, 1);
  return PostMessageA(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u)) != FALSE;
}

bool SysKey(UINT vk) {
  HWND target = KeyTarget();
  if (!target) return false;
  // The context bit (29): Alt is down.
  PostMessageA(target, WM_SYSKEYDOWN, vk, static_cast<LPARAM>(0x20000001u));
  return PostMessageA(target, WM_SYSKEYUP, vk, static_cast<LPARAM>(0xE0000001u)) != FALSE;
}

bool Char(unsigned char c) {
  HWND target = KeyTarget();
  return target && PostMessageA(target, WM_CHAR, c, 1) != FALSE;
}

bool CancelHeaderDrag() {
  HWND captured = GetCapture();
  char cls[32] = {};
  // A class name longer than the buffer is cut short and does not match the header class, so the
  // function answers false for it.
  if (!captured || !GetClassNameA(captured, cls, sizeof cls) || std::string_view(cls) != WC_HEADERA)
    return false;
  return PostMessageA(captured, WM_CANCELMODE, 0, 0) != FALSE;
}

bool PickListBoxItem(HWND list, int index, bool double_click) {
  const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // The centre of row `index` with no scroll offset: height 16 and index 3 give y = 48 + 8 = 56. A
  // height of 0 or less falls back to y = index.
  const int y = index * (height > 0 ? height : 1) + (height > 0 ? height / 2 : 0);
  if (!Mouse(list, WM_LBUTTONDOWN, 2, y) || !Mouse(list, WM_LBUTTONUP, 2, y)) return false;
  // The double click follows a full click, as a second press arrives after the first.
  return !double_click || Mouse(list, WM_LBUTTONDBLCLK, 2, y);
}

bool PickListViewRow(HWND list, int row, UINT mouse_message) {
  RECT r{};
  // LVIR_BOUNDS in `left` names the rectangle LVM_GETITEMRECT fills; a row the control has no
  // rectangle for answers false.
  r.left = LVIR_BOUNDS;
  if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
    return false;
  const int x = r.left + 2;
  const int y = (r.top + r.bottom) / 2;
  switch (mouse_message) {
    case WM_RBUTTONUP:
      return Mouse(list, WM_RBUTTONDOWN, x, y) && Mouse(list, WM_RBUTTONUP, x, y);
    case WM_LBUTTONDBLCLK:
      // The double click comes with no down of its own, so a row needs a plain click first.
      return Mouse(list, WM_LBUTTONDBLCLK, x, y) && Mouse(list, WM_LBUTTONUP, x, y);
    default:
      return Mouse(list, WM_LBUTTONDOWN, x, y) && Mouse(list, WM_LBUTTONUP, x, y);
  }
}

bool ClickColumn(HWND list, int column) {
  if (!Reachable(list)) return false;
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  RECT r{};
  if (!header ||
      !SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
    return false;
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  // Posted straight to the header, not through Mouse: only the list's reachability is checked, and
  // the down carries MK_LBUTTON.
  PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  return PostMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(x, y)) != FALSE;
}

bool FocusComboEdit(HWND combo) {
  if (!Reachable(combo)) return false;
  if (GetFocus() != combo) SetFocus(combo);
  return true;
}

bool PickComboItem(HWND combo, int index) {
  if (!Reachable(combo)) return false;
  // An open list takes the pick through the shared combo pick, which closes it.
  if (SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) return kt::ui::PickComboItem(combo, index);
  if (GetFocus() != combo) SetFocus(combo);
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  HWND parent = GetAncestor(combo, GA_PARENT);
  const int id = GetDlgCtrlID(combo);
  // The control's id is in the low word, the notification in the high word; SELENDOK is posted
  // before SELCHANGE.
  PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
  return PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo)) !=
         FALSE;
}

bool PressComboArrow(HWND combo) {
  if (!Reachable(combo)) return false;
  // Sent, not posted, so the dropped state can be read straight after; the program's handler may
  // destroy the combo, hence the IsWindow checks.
  SendMessageA(combo, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  if (IsWindow(combo)) SendMessageA(combo, WM_LBUTTONUP, 0, 0);
  return IsWindow(combo) && SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != FALSE;
}

bool CancelComboList(HWND combo) {
  if (!IsWindow(combo) || !SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) return false;
  // What Esc in the open list does.
  SendMessageA(combo, WM_KEYDOWN, VK_ESCAPE, 1);
  return true;
}

bool PickMenuCommand(HWND window, UINT command) {
  HWND root = GetAncestor(window, GA_ROOT);
  // A menu command is refused while the root window is disabled, as a modal box would leave it.
  return (!root || IsWindowEnabled(root)) && kt::ui::PickMenuItem(window, command);
}

bool Close(HWND window) { return kt::ui::PickSystemMenuItem(window, SC_CLOSE); }

}  // namespace kt::display::input
