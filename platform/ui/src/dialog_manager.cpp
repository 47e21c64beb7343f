// The dialog manager: dialogs from templates, the dialog keys, the default
// dialog procedure, modal dialogs.
#include <algorithm>
#include <utility>
#include <vector>

#include "modal_loop.h"
#include "ui_lock.h"
#include "win32/dialog.h"
#include "window_internal.h"
#include "window_table.h"

using namespace kt::ui::detail;

namespace {

// Messages whose dialog-procedure return value is itself the message result; for every other
// handled message DefDlgProcA returns the value stored at DWLP_MSGRESULT.
bool IsSpecialDialogResult(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return true;
    default:
      return false;
  }
}

// The id of the default push button: the one DM_SETDEFID named, else the
// first child with BS_DEFPUSHBUTTON; 0 when none.
int DefaultButtonId(HWND dialog) {
  std::vector<HWND> children;
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(dialog);
    if (!w) return 0;
    if (w->default_id) return w->default_id;
    // The child list is copied so the scan below runs without the lock held.
    children = w->children;
  }
  char cls[16];
  for (HWND child : children) {
    // Class names longer than the 16-byte buffer come back cut off and so never equal "Button".
    GetClassNameA(child, cls, sizeof cls);
    if (EqualNoCase(cls, "Button") &&
        (static_cast<UINT>(GetWindowLongPtrA(child, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      return GetDlgCtrlID(child);
    }
  }
  return 0;
}

void SetDefaultButton(HWND dialog, int id) {
  // The old id must be read before the new one is stored, since once default_id is set
  // DefaultButtonId returns it: going from 1 to 2 restyles button 1 as a plain push button and
  // button 2 as the default.
  int old = DefaultButtonId(dialog);
  {
    UiGuard g(UiLock());
    if (auto w = FindWindowObject(dialog)) w->default_id = id;
  }
  if (old && old != id) {
    if (HWND h = GetDlgItem(dialog, old)) SendMessageA(h, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  if (HWND h = GetDlgItem(dialog, id)) SendMessageA(h, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Gives the focus to `control`, selecting an edit's whole text as the dialog
// manager does when it moves the focus.
void FocusControl(HWND control) {
  if (!control) return;
  SetFocus(control);
  // EM_SETSEL with 0 and -1 selects from the start to the end of the text.
  if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
}

// Restores the focus a dialog had when it was last active (its selection
// kept), or gives it to its first tab stop. A dialog that shows afresh (made,
// or shown again after it was hidden: opened again) starts at its first tab
// stop as a tab to it does, an edit's whole text selected, so that the text
// a person sees selected on opening is the text typing replaces.
void RestoreFocus(HWND dialog) {
  HWND saved;
  bool afresh;
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(dialog);
    if (!w) return;
    saved = w->saved_focus;
    // A saved control that was destroyed or no longer lies within the dialog is dropped, so the
    // focus falls to the first tab stop.
    if (saved && (!FindWindowObject(saved) || !IsWithin(dialog, saved))) saved = nullptr;
    // Clearing the flag here means only the first restore after a showing counts as fresh; later
    // activations return to the saved control.
    afresh = std::exchange(w->shows_afresh, false);
  }
  if (saved && !afresh) {
    SetFocus(saved);
  } else if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE)) {
    FocusControl(first);
  }
}

void SaveFocus(HWND dialog, bool hidden) {
  HWND focus = GetFocus();
  UiGuard g(UiLock());
  auto w = FindWindowObject(dialog);
  if (!w) return;
  // Only a control within the dialog, not the dialog itself, is remembered; a focus elsewhere
  // keeps the earlier saved control.
  if (focus && IsWithin(dialog, focus) && focus != dialog) w->saved_focus = focus;
  if (hidden) w->shows_afresh = true;
}

bool FocusIsInActiveWindow(HWND dialog) {
  HWND active = GetActiveWindow();
  UiGuard g(UiLock());
  // The dialog counts as active when its top-level root is the active window, so a child dialog
  // inside an active window qualifies.
  return active && RootOf(dialog) == active;
}

void PressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // A disabled button ignores the key; a missing one still sends the command to the dialog, with a
  // null lParam.
  if (button && !IsWindowEnabled(button)) return;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace

namespace kt::ui {

UINT DialogTemplateOf(HWND dialog) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(dialog);
  return w ? w->template_id : 0;
}

}  // namespace kt::ui

HWND CreateDialogIndirectParamA(HINSTANCE instance, const kt::ui::DialogTemplate* t, HWND parent,
                                DLGPROC proc, LPARAM init_param) {
  using kt::ui::DialogUnitsToPixelsX;
  using kt::ui::DialogUnitsToPixelsY;
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // WS_VISIBLE is stripped so the dialog stays hidden while its controls are built and
  // WM_INITDIALOG runs; the template's flag is honoured only at the end.
  const DWORD style = t->style & ~WS_VISIBLE;
  const SIZE frame = NonClientSize(style);
  const int width = DialogUnitsToPixelsX(t->cx) + frame.cx;
  // Template sizes are for the client area, so the frame for this style is added on top.
  const int height = DialogUnitsToPixelsY(t->cy) + frame.cy;
  int x = DialogUnitsToPixelsX(t->x);
  int y = DialogUnitsToPixelsY(t->y);
  // A child dialog keeps its template position in parent coordinates; a top-level one is centred
  // under DS_CENTER (screen 1920 wide, dialog 400 wide gives x 760), or else offset by the
  // parent's client origin in screen coordinates.
  if (!(style & WS_CHILD)) {
    if (t->style & DS_CENTER) {
      x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    } else if (parent) {
      POINT origin{0, 0};
      ClientToScreen(parent, &origin);
      x += origin.x;
      y += origin.y;
    }
  }
  HWND dialog = CreateWindowExA(t->ex_style, t->class_name ? t->class_name : WC_DIALOG, t->caption, style, x,
                                y, width, height, parent, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(dialog);
    w->is_dialog = true;
    w->template_id = t->id;
  }
  // The procedure is installed before WM_INITDIALOG is sent, so it receives that message.
  if (proc) SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  for (const kt::ui::DialogItem& item : t->items) {
    // Every item is made a child, visible unless marked hidden, with its id passed in the menu
    // argument.
    HWND control =
        CreateWindowExA(item.ex_style, item.kind, item.text,
                        item.style | WS_CHILD | (item.hidden ? 0u : static_cast<DWORD>(WS_VISIBLE)),
                        DialogUnitsToPixelsX(item.x), DialogUnitsToPixelsY(item.y),
                        DialogUnitsToPixelsX(item.cx), DialogUnitsToPixelsY(item.cy), dialog,
                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), instance, nullptr);
    // One failing control destroys the whole dialog, so a caller never gets a partly built one.
    if (!control) {
      DestroyWindow(dialog);
      return nullptr;
    }
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  LRESULT answer = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init_param);
  // The procedure may have destroyed the dialog while handling WM_INITDIALOG.
  if (!IsWindow(dialog)) return nullptr;
  if (answer == -1) {
    DestroyWindow(dialog);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A nonzero answer asks for default focus: the first tab stop is stored as a fresh showing so
  // RestoreFocus selects an edit's text, but the focus moves only if the dialog's window is
  // active.
  if (answer && first && IsWindow(first)) {
    {
      UiGuard g(UiLock());
      if (auto w = FindWindowObject(dialog)) {
        w->saved_focus = first;
        w->shows_afresh = true;
      }
    }
    if (FocusIsInActiveWindow(dialog)) RestoreFocus(dialog);
  }
  if (t->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc,
                        LPARAM init_param) {
  // Only integer resource ids are looked up; a named template fails like a missing one.
  if (!template_name || !IS_INTRESOURCE(template_name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const auto* t =
      kt::ui::FindDialogTemplate(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(template_name)));
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateDialogIndirectParamA(instance, t, parent, proc, init_param);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const kt::ui::DialogTemplate* t, HWND parent,
                                DLGPROC proc, LPARAM init_param) {
  // The owner is the parent's top-level window; an owner that was already disabled stays disabled
  // afterwards, since only one this call disabled is enabled again.
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  HWND dialog = CreateDialogIndirectParamA(instance, t, parent, proc, init_param);
  if (!dialog) return -1;
  const bool disable_owner = owner && IsWindowEnabled(owner);
  if (disable_owner) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOWNORMAL);
  INT_PTR result =
      RunModalLoop(dialog, [dialog](MSG& msg) { return IsDialogMessageA(dialog, &msg) != FALSE; });
  if (disable_owner) EnableWindow(owner, TRUE);
  // Activation goes back to the owner only if the dialog still holds it.
  if (owner && GetActiveWindow() == dialog) SetActiveWindow(owner);
  // EndDialog only hides the dialog; it is destroyed here unless the procedure already did so.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc,
                        LPARAM init_param) {
  if (!template_name || !IS_INTRESOURCE(template_name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  const auto* t =
      kt::ui::FindDialogTemplate(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(template_name)));
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return DialogBoxIndirectParamA(instance, t, parent, proc, init_param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  {
    UiGuard g(UiLock());
    auto w = LiveWindow(dialog);
    if (!w) return FALSE;
    // The ended flag and result are set under the lock, and the window's queue is notified so a
    // thread waiting on it wakes and sees them.
    w->dialog_ended = true;
    w->dialog_result = result;
    w->queue->Notify();
  }
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(dialog);
    if (!w) return nullptr;
    for (HWND child : w->children) {
      auto c = FindWindowObject(child);
      // Tab stops are the direct children with WS_TABSTOP that are visible and enabled, in child
      // order.
      if (c && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED))
        stops.push_back(child);
    }
  }
  if (stops.empty()) return nullptr;
  // Reversing the list lets the same forward step serve Shift+Tab: with stops A, B, C, going back
  // from A finds A last in C, B, A and wraps to C; a null or unknown control gives the first stop
  // in the chosen direction.
  if (previous) std::reverse(stops.begin(), stops.end());
  auto it = control ? std::find(stops.begin(), stops.end(), control) : stops.end();
  if (it == stops.end()) return stops.front();
  ++it;
  return it == stops.end() ? stops.front() : *it;
}

BOOL MapDialogRect(HWND, LPRECT rect) {
  if (!rect) return FALSE;
  rect->left = kt::ui::DialogUnitsToPixelsX(rect->left);
  rect->right = kt::ui::DialogUnitsToPixelsX(rect->right);
  rect->top = kt::ui::DialogUnitsToPixelsY(rect->top);
  rect->bottom = kt::ui::DialogUnitsToPixelsY(rect->bottom);
  return TRUE;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!dialog || !msg) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
    // The control is asked with the message itself so it can claim this particular key.
    const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    const bool wants_all = (code & DLGC_WANTALLKEYS) != 0;
    const auto key = static_cast<UINT>(msg->wParam);
    if (msg->message == WM_KEYDOWN && !wants_all) {
      switch (key) {
        case VK_TAB:
          if (!(code & DLGC_WANTTAB)) {
            FocusControl(
                GetNextDlgTabItem(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) ? TRUE : FALSE));
            return TRUE;
          }
          break;
        case VK_RETURN:
          if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            // The focused push button is pressed.
            if (IsWindowEnabled(msg->hwnd)) {
              SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(msg->hwnd), BN_CLICKED),
                           reinterpret_cast<LPARAM>(msg->hwnd));
            }
          } else {
            // Enter on any other control presses the default button, or IDOK when the dialog
            // reports none.
            LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            PressButton(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
          }
          return TRUE;
        case VK_ESCAPE:
          PressButton(dialog, IDCANCEL);
          return TRUE;
        default:
          break;
      }
    }
    // The characters that follow Enter, Escape and an unwanted Tab are swallowed, so a control
    // does not also receive a key already handled on keydown.
    if (msg->message == WM_CHAR && !wants_all &&
        (key == '\r' || key == 0x1B || (key == '\t' && !(code & DLGC_WANTTAB)))) {
      return TRUE;
    }
  }
  // Every other message of the dialog is translated and dispatched here, and TRUE tells the caller
  // not to dispatch it again.
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
  if (proc) {
    INT_PTR handled = proc(dialog, msg, wparam, lparam);
    // A WM_INITDIALOG answer is returned as is; a handled special message returns the procedure's
    // value, any other handled message the stored DWLP_MSGRESULT.
    if (msg == WM_INITDIALOG) return handled;
    if (handled) return IsSpecialDialogResult(msg) ? handled : GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
  }
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE: {
      // Closing becomes a posted click of IDCANCEL, unless that button exists and is disabled.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel)) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      }
      return 0;
    }
    case DM_GETDEFID: {
      int id = DefaultButtonId(dialog);
      // The id goes in the low word and DC_HASDEFID in the high word, the form IsDialogMessageA
      // checks.
      return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
      SetDefaultButton(dialog, static_cast<int>(wparam));
      return TRUE;
    case WM_ACTIVATE:
      // Losing activation saves the focused control; gaining it while not minimized restores it.
      if (LOWORD(wparam) == WA_INACTIVE) {
        SaveFocus(dialog, false);
      } else if (!HIWORD(wparam)) {
        RestoreFocus(dialog);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dialog);
      return 0;
    case WM_SHOWWINDOW:
      // Hiding saves the focus and marks the next showing as fresh.
      if (!wparam) SaveFocus(dialog, true);
      return DefWindowProcA(dialog, msg, wparam, lparam);
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Commands, notifications and colour requests the procedure did not handle end here with 0.
      return 0;
    default:
      return DefWindowProcA(dialog, msg, wparam, lparam);
  }
}
