// The button control: push buttons, check boxes, radio buttons, group boxes.
#include <strings.h>

#include <vector>

#include "control_procs.h"
#include "win32/dialog.h"
#include "win32/owner_draw.h"

namespace kt::ui::detail {
namespace {

// `check` holds a BST_ value that BM_SETCHECK masks to 0..3. `pushed` is set by a mouse or space
// press and cleared on release or focus loss. `image` is only stored and handed back, and is never
// freed here.
struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  HANDLE image = nullptr;  // BS_BITMAP: the caller's bitmap
};

// The type bits under BS_TYPEMASK decide the dialog code, what a click does and who paints.
UINT Kind(HWND hwnd) { return static_cast<UINT>(GetWindowLongPtrA(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

// The radio buttons of `hwnd`'s group: from the nearest WS_GROUP sibling at
// or before it up to the next WS_GROUP sibling.
std::vector<HWND> RadioGroup(HWND hwnd) {
  // For example, with siblings A(WS_GROUP), B, C, D(WS_GROUP), the group of C walks back to A and
  // runs A, B, C, stopping before D. With no WS_GROUP before it, the group starts at the first
  // sibling. Non-radio windows can be included, so Click filters them.
  std::vector<HWND> siblings;
  for (HWND h = GetWindow(hwnd, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT)) siblings.push_back(h);
  std::size_t at = 0;
  while (at < siblings.size() && siblings[at] != hwnd) ++at;
  std::size_t first = at;
  while (first > 0 && !(GetWindowLongPtrA(siblings[first], GWL_STYLE) & WS_GROUP)) --first;
  std::vector<HWND> group;
  for (std::size_t i = first; i < siblings.size(); ++i) {
    if (i > first && (GetWindowLongPtrA(siblings[i], GWL_STYLE) & WS_GROUP)) break;
    group.push_back(siblings[i]);
  }
  return group;
}

void Click(HWND hwnd) {
  // A disabled button neither changes its check nor sends BN_CLICKED.
  if (!IsWindowEnabled(hwnd)) return;
  auto* state = ControlState<ButtonState>(hwnd);
  switch (Kind(hwnd)) {
    case BS_AUTOCHECKBOX:
      // Changes go through BM_SETCHECK so the button is repainted the same way as a programmatic
      // change.
      SendMessageA(hwnd, BM_SETCHECK, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // This cycles unchecked, checked, indeterminate: (0+1)%3 = 1, (1+1)%3 = 2, (2+1)%3 = 0.
      SendMessageA(hwnd, BM_SETCHECK, (state->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      for (HWND other : RadioGroup(hwnd)) {
        char cls[16];
        GetClassNameA(other, cls, sizeof cls);
        const bool radio =
            (static_cast<UINT>(GetWindowLongPtrA(other, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
        // Only Button-class auto radio buttons in the group are cleared, with the class compared
        // without case. Other controls sharing the group are left alone.
        if (other != hwnd && radio && strcasecmp(cls, "Button") == 0) {
          SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
      }
      // The clicked button is checked last, after its group mates are cleared.
      SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      break;
    default:
      break;
  }
  // BN_CLICKED goes out for every enabled kind, including plain push buttons whose state never
  // changes.
  NotifyParent(hwnd, BN_CLICKED);
}

// An owner-drawn button is drawn by its parent: WM_DRAWITEM with the whole
// button to draw and its state (pushed, focused, disabled).
void PaintOwnerDrawn(HWND hwnd) {
  PAINTSTRUCT ps{};
  // BeginPaint validates the update region even when the parent draws nothing.
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  auto* state = ControlState<ButtonState>(hwnd);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (state->pushed ? ODS_SELECTED : 0u) | (GetFocus() == hwnd ? ODS_FOCUS : 0u) |
                   (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
  item.hwndItem = hwnd;
  item.hDC = dc;
  GetClientRect(hwnd, &item.rcItem);
  if (HWND parent = GetAncestor(hwnd, GA_PARENT)) {
    // `item` lives on this stack frame, so the pointer the parent gets is usable only during this
    // SendMessage.
    SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    // An owner-drawn button answers as a non-default push button; a group box answers as static.
    case WM_GETDLGCODE:
      switch (Kind(hwnd)) {
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    case BM_GETCHECK:
      return ControlState<ButtonState>(hwnd)->check;
    case BM_SETCHECK:
      // Only the low two bits are kept, so a value of 5 stores 1 (BST_CHECKED). No notification is
      // sent.
      ControlState<ButtonState>(hwnd)->check = static_cast<UINT>(wparam) & 3;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case BM_GETSTATE: {
      auto* state = ControlState<ButtonState>(hwnd);
      return state->check | (state->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      ControlState<ButtonState>(hwnd)->pushed = wparam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case BM_SETSTYLE: {
      LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
      SetWindowLongPtrA(hwnd, GWL_STYLE,
                        (style & ~static_cast<LONG_PTR>(0xFFFF)) | static_cast<LONG_PTR>(LOWORD(wparam)));
      if (lparam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case BM_SETIMAGE: {
      // Any other image type returns 0 and keeps the current image. Otherwise the previous handle
      // is returned for the caller to manage.
      if (wparam != IMAGE_BITMAP && wparam != IMAGE_ICON) return 0;
      auto* state = ControlState<ButtonState>(hwnd);
      HANDLE old = state->image;
      state->image = reinterpret_cast<HANDLE>(lparam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(ControlState<ButtonState>(hwnd)->image);
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd)) return 0;
      // The press marks the button pushed and the release runs Click, so BM_CLICK follows exactly
      // the mouse path.
      SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Group boxes never become pushed, so the following button-up returns early and they never
      // click.
      if (Kind(hwnd) == BS_GROUPBOX) return 0;
      ControlState<ButtonState>(hwnd)->pushed = true;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      auto* state = ControlState<ButtonState>(hwnd);
      // A release without a press here, such as after focus loss cleared `pushed`, does nothing.
      if (!state->pushed) return 0;
      state->pushed = false;
      ReleaseCapture();
      Click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      // A space press arms the button and its release clicks, mirroring the mouse.
      if (wparam == VK_SPACE) ControlState<ButtonState>(hwnd)->pushed = true;
      return 0;
    case WM_KEYUP:
      if (wparam == VK_SPACE && ControlState<ButtonState>(hwnd)->pushed) {
        ControlState<ButtonState>(hwnd)->pushed = false;
        Click(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      if (GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Disarming on focus loss keeps a later release from clicking.
      ControlState<ButtonState>(hwnd)->pushed = false;
      if (GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      // Only owner-drawn buttons are painted here; every other kind uses default painting.
      if (Kind(hwnd) != BS_OWNERDRAW) return DefWindowProcA(hwnd, msg, wparam, lparam);
      PaintOwnerDrawn(hwnd);
      return 0;
    case WM_NCDESTROY:
      FreeControlState<ButtonState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  // FALSE only when the dialog has no item with that id; the item is not checked to be a button.
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item reads as 0, the same value as BST_UNCHECKED.
  return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  // Every existing id from first to last is set, and missing ids are skipped. If check_id lies
  // outside the range, all are cleared. It returns TRUE even when no item exists or first_id >
  // last_id.
  for (int id = first_id; id <= last_id; ++id) {
    if (HWND item = GetDlgItem(dialog, id)) {
      SendMessageA(item, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  return TRUE;
}
