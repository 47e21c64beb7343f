// Accelerator translation: a key press matching an entry becomes WM_COMMAND.
#include "menus/menu_table.h"

using namespace kt::ui::detail;

namespace {

// The high bit of GetKeyState marks a key as down. While a key message is handled, this reads the
// state taken when that message was posted.
bool Down(UINT vk) { return (GetKeyState(static_cast<int>(vk)) & 0x8000) != 0; }

}  // namespace

// Returns 0 when nothing happens: for messages other than key-down and character ones, for a gone
// window or an unknown table, and when no entry matches.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg || !IsWindow(hwnd)) return 0;
  const bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  const bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  BYTE held = 0;
  if (Down(VK_SHIFT)) held |= FSHIFT;
  if (Down(VK_CONTROL)) held |= FCONTROL;
  // A system key or system character message counts as Alt held, even if the Alt key state does
  // not show it.
  if (Down(VK_MENU) || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR) held |= FALT;
  WORD command = 0;
  bool matched = false;
  {
    MenuGuard g(MenuLock());
    AcceleratorTable* t = MenuTable::Get().FindAccelerators(table);
    if (!t) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    for (const ACCEL& a : t->entries) {
      if (a.fVirt & FVIRTKEY) {
        // Virtual-key entries match only key-down messages whose Shift, Ctrl and Alt set is
        // exactly the same, so an entry for Ctrl+S does not fire on Ctrl+Shift+S.
        if (!key || a.key != msg->wParam || (a.fVirt & (FSHIFT | FCONTROL | FALT)) != held) continue;
      } else {
        // A character entry: the character itself, with Alt when the entry says so.
        if (!chr || a.key != msg->wParam || ((a.fVirt & FALT) != 0) != ((held & FALT) != 0)) continue;
      }
      command = a.cmd;
      matched = true;
      break;
    }
  }
  // WM_COMMAND is sent after the menu lock is released, because the window procedure may call menu
  // functions. The 1 in the high word marks the command as coming from an accelerator.
  if (!matched) return 0;
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
  return 1;
}
