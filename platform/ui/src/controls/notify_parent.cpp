/*
 * Sends a control's parent a WM_COMMAND carrying the control's ID and a notification code; without
 * a parent nothing is sent.
 */
#include "control_procs.h"

namespace kt::ui::detail {

void NotifyParent(HWND hwnd, WORD code) {
  HWND parent = GetAncestor(hwnd, GA_PARENT);
  if (!parent) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace kt::ui::detail
