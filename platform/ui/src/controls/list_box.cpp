// The list box: items with item data and one selection (none with LBS_NOSEL).
#include <algorithm>

#include "controls/control_procs.h"
#include "controls/item_list.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"

namespace kt::ui::detail {
namespace {

// The items, and the fixed row height that is used both to map clicks to rows and to answer
// LB_GETITEMHEIGHT.
struct ListBoxState {
  ItemList items;
  int item_height = 13;
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)); }
ListBoxState* State(HWND hwnd) { return ControlState<ListBoxState>(hwnd); }

// A selection made by the user: LBN_SELCHANGE with LBS_NOTIFY.
void UserSelect(HWND hwnd, int index) {
  ListBoxState* state = State(hwnd);
  // Nothing happens with LBS_NOSEL, for a row past the items, or for the row already selected, so
  // the parent gets LBN_SELCHANGE only for a real change.
  if ((Style(hwnd) & LBS_NOSEL) || !state->items.Valid(index) || state->items.selection == index) return;
  state->items.selection = index;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (Style(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, static_cast<WORD>(LBN_SELCHANGE));
}

}  // namespace

// Follows the field order of ItemMessages, so each list-box message fills the slot for its shared
// role.
constexpr ItemMessages kListItems{LB_ADDSTRING,   LB_INSERTSTRING, LB_GETCOUNT,
                                  LB_GETTEXT,     LB_GETTEXTLEN,   LB_GETITEMDATA,
                                  LB_SETITEMDATA, LB_FINDSTRING,   LB_FINDSTRINGEXACT};

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // A quick range test comes first; a message inside the range that the table does not hold falls
  // through to the switch below.
  if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT) {
    LRESULT result = 0;
    if (HandleItemMessage(State(hwnd)->items, kListItems, (Style(hwnd) & LBS_SORT) != 0, msg, wparam, lparam,
                          &result)) {
      return result;
    }
  }
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_DELETESTRING: {
      const int left = State(hwnd)->items.Delete(static_cast<int>(wparam));
      return left < 0 ? LB_ERR : left;
    }
    case LB_RESETCONTENT:
      State(hwnd)->items.Clear();
      return LB_OKAY;
    case LB_GETCURSEL:
      return State(hwnd)->items.selection;
    case LB_SETCURSEL: {
      ListBoxState* state = State(hwnd);
      const int index = static_cast<int>(wparam);
      if (Style(hwnd) & LBS_NOSEL) return LB_ERR;
      state->items.selection = state->items.Valid(index) ? index : -1;
      InvalidateRect(hwnd, nullptr, FALSE);
      // Answers the index when it was selected and LB_ERR otherwise, which includes -1, the value
      // that clears the selection.
      return state->items.selection == index && index >= 0 ? index : LB_ERR;
    }
    case LB_SELECTSTRING: {
      ListBoxState* state = State(hwnd);
      if (Style(hwnd) & LBS_NOSEL) return LB_ERR;
      const int found = state->items.FindPrefix(static_cast<int>(wparam),
                                                lparam ? reinterpret_cast<const char*>(lparam) : "");
      // Sets the selection without a repaint and without LBN_SELCHANGE, unlike a click; the answer
      // is the found index, or -1.
      if (found >= 0) state->items.selection = found;
      return found;
    }
    case LB_SETITEMHEIGHT:
      // Only the low word of lparam counts, and only heights from 1 to 255 are accepted.
      if (LOWORD(lparam) == 0 || LOWORD(lparam) > 255) return LB_ERR;
      State(hwnd)->item_height = LOWORD(lparam);
      return LB_OKAY;
    case LB_GETITEMHEIGHT:
      return State(hwnd)->item_height;
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Rows are counted from the top of the client area: with a height of 13, a click at y 30
      // picks row 2. A row past the items selects nothing.
      const int row = GET_Y_LPARAM(lparam) / std::max(1, State(hwnd)->item_height);
      UserSelect(hwnd, row);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (IsWindowEnabled(hwnd) && (Style(hwnd) & LBS_NOTIFY))
        NotifyParent(hwnd, static_cast<WORD>(LBN_DBLCLK));
      return 0;
    case WM_KEYDOWN: {
      ListBoxState* state = State(hwnd);
      if (state->items.Count() == 0) return 0;
      // With no selection (-1), both Down and Up pick row 0; each of them stops at the ends of the
      // list.
      if (wparam == VK_DOWN) UserSelect(hwnd, std::min(state->items.selection + 1, state->items.Count() - 1));
      if (wparam == VK_UP) UserSelect(hwnd, std::max(state->items.selection - 1, 0));
      return 0;
    }
    case WM_SETFOCUS:
      if (Style(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, static_cast<WORD>(LBN_SETFOCUS));
      return 0;
    case WM_KILLFOCUS:
      if (Style(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, static_cast<WORD>(LBN_KILLFOCUS));
      return 0;
    case WM_NCDESTROY:
      FreeControlState<ListBoxState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail

namespace kt::ui {

bool ClickListBoxItem(HWND list, int index) {
  if (!IsWindow(list) || !IsWindowVisible(list) || !IsWindowEnabled(list)) return false;
  if (index < 0 || index >= static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0))) return false;
  const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // The point lies two pixels in and halfway down the row: index 2 with a height of 13 gives y 32.
  const LPARAM at = MAKELPARAM(2, index * height + height / 2);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(list, WM_LBUTTONUP, 0, at);
  return true;
}

}  // namespace kt::ui
