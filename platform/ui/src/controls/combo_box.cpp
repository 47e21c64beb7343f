// The combo box: a list of items with a selection, and either an edit text
// (drop-down) or the selected item's text (drop-down list).
#include <algorithm>
#include <string>

#include "controls/control_procs.h"
#include "controls/item_list.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"
#include "win32/utf8.h"

namespace kt::ui::detail {
namespace {

// The limit used when none is set; CB_LIMITTEXT with 0 restores it.
constexpr std::size_t kMaxLimit = 0x7FFFFFFE;

// `dropped` and `selection_at_drop` let a cancelled drop put the old selection back. `sel_start`
// and `sel_end` are byte offsets into the edit text and can go stale when the text changes, so
// they are clamped before use. `limit` counts bytes. `dropped_width` of 0 means the window's own
// width.
struct ComboState {
  ItemList items;
  bool dropped = false;
  int selection_at_drop = -1;
  std::size_t sel_start = 0;
  std::size_t sel_end = 0;
  std::size_t limit = kMaxLimit;
  std::string pending;  // the first bytes of a typed character (TakeTypedByte)
  int field_height = 18;
  int item_height = 13;
  int dropped_width = 0;
};

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)); }
// Every style except CBS_DROPDOWNLIST in the low two bits has an edit text.
bool HasEdit(HWND hwnd) { return (Style(hwnd) & 0x3u) != CBS_DROPDOWNLIST; }
ComboState* State(HWND hwnd) { return ControlState<ComboState>(hwnd); }

std::string Text(HWND hwnd) { return StoredText(hwnd); }
void StoreText(HWND hwnd, const std::string& text) { StoreTextDirectly(hwnd, text); }

// The shown text follows the selection: the item's text, or empty for none.
void ShowSelection(HWND hwnd, ComboState* state) {
  // With an edit, the whole shown text becomes selected (selecting "Apple" gives 0..5); without
  // one, the selection stays at 0..0.
  const std::string text =
      state->items.Valid(state->items.selection) ? state->items.At(state->items.selection).text : "";
  StoreText(hwnd, text);
  state->sel_start = 0;
  state->sel_end = HasEdit(hwnd) ? text.size() : 0;
}

void SetSelection(HWND hwnd, int index, bool notify) {
  ComboState* state = State(hwnd);
  // An unchanged selection returns early, so neither the shown text nor CBN_SELCHANGE is produced
  // again.
  if (state->items.selection == index) return;
  state->items.selection = index;
  ShowSelection(hwnd, state);
  InvalidateRect(hwnd, nullptr, FALSE);
  if (notify) NotifyParent(hwnd, static_cast<WORD>(CBN_SELCHANGE));
}

void Drop(HWND hwnd) {
  ComboState* state = State(hwnd);
  if (state->dropped) return;
  // CBN_DROPDOWN is sent before the state changes. The parent may destroy the window, so IsWindow
  // is checked and the state is fetched again rather than reusing the earlier pointer.
  NotifyParent(hwnd, static_cast<WORD>(CBN_DROPDOWN));
  if (!IsWindow(hwnd)) return;
  state = State(hwnd);
  state->dropped = true;
  // This is remembered for a cancel (Escape or focus loss) to restore.
  state->selection_at_drop = state->items.selection;
  if (GetFocus() != hwnd) SetFocus(hwnd);
}

// Closes the list; `take` ends it with the selection, else puts the one from
// before the drop back.
void CloseUp(HWND hwnd, bool take) {
  ComboState* state = State(hwnd);
  if (!state->dropped) return;
  if (take) {
    // Every notification here may destroy the window, so IsWindow is checked after each one. A
    // cancel restores the selection without CBN_SELCHANGE, and CBN_CLOSEUP comes last, after
    // `dropped` is cleared.
    NotifyParent(hwnd, static_cast<WORD>(CBN_SELENDOK));
  } else {
    NotifyParent(hwnd, static_cast<WORD>(CBN_SELENDCANCEL));
    if (IsWindow(hwnd)) SetSelection(hwnd, State(hwnd)->selection_at_drop, false);
  }
  if (!IsWindow(hwnd)) return;
  State(hwnd)->dropped = false;
  NotifyParent(hwnd, static_cast<WORD>(CBN_CLOSEUP));
}

// Both ends are clamped and then ordered. For example, 7 and 2 with a length of 5 become 2 and 5.
void ClampEditSelection(ComboState* state, std::size_t length) {
  state->sel_start = std::min(state->sel_start, length);
  state->sel_end = std::min(state->sel_end, length);
  if (state->sel_start > state->sel_end) std::swap(state->sel_start, state->sel_end);
}

// Replaces the edit text's selection with `insert` as far as the limit allows.
void ReplaceEditSelection(HWND hwnd, std::string insert) {
  ComboState* state = State(hwnd);
  std::string text = Text(hwnd);
  ClampEditSelection(state, text.size());
  // `kept` is the bytes left outside the selection and `room` is what the limit allows on top.
  // With limit 10, an 8-byte text and a 2-byte selection, kept is 6 and room is 4, so a 6-byte
  // insert is cut to Utf8CutLength(insert, 4).
  const std::size_t kept = text.size() - (state->sel_end - state->sel_start);
  const std::size_t room = state->limit > kept ? state->limit - kept : 0;
  if (insert.size() > room) insert.resize(kt::text::Utf8CutLength(insert, room));
  // Nothing to insert and nothing selected means no change and no notifications.
  if (insert.empty() && state->sel_start == state->sel_end) return;
  text.replace(state->sel_start, state->sel_end - state->sel_start, insert);
  // The caret lands after the inserted text, collapsing the selection.
  state->sel_start = state->sel_end = state->sel_start + insert.size();
  StoreText(hwnd, text);
  NotifyParent(hwnd, static_cast<WORD>(CBN_EDITUPDATE));
  NotifyParent(hwnd, static_cast<WORD>(CBN_EDITCHANGE));
}

void TypeChar(HWND hwnd, char c) {
  ComboState* state = State(hwnd);
  if (!HasEdit(hwnd)) {
    // A drop-down list selects the next item that begins with the character.
    if (static_cast<unsigned char>(c) < 0x20) return;
    const int found = state->items.FindPrefix(state->items.selection, std::string(1, c));
    if (found >= 0) SetSelection(hwnd, found, true);
    return;
  }
  if (static_cast<unsigned char>(c) >= 0x80) {
    // Bytes from 0x80 up gather in `pending` until TakeTypedByte returns a whole character, which
    // is inserted at once. Any byte below 0x80 clears `pending`, dropping an unfinished sequence.
    const std::string whole = TakeTypedByte(state->pending, c);
    if (!whole.empty()) ReplaceEditSelection(hwnd, whole);
    return;
  }
  state->pending.clear();
  if (c == '\b') {
    const std::string text = Text(hwnd);
    ClampEditSelection(state, text.size());
    // A backspace with an empty selection first extends the selection back to the start of the
    // previous character, then deletes it; at position 0 it does nothing.
    if (state->sel_start == state->sel_end) {
      if (state->sel_start == 0) return;
      state->sel_start = CharacterStartBefore(text, state->sel_start);
    }
    ReplaceEditSelection(hwnd, "");
    return;
  }
  // Other control characters are ignored in the edit.
  if (static_cast<unsigned char>(c) < 0x20) return;
  ReplaceEditSelection(hwnd, std::string(1, c));
}

void KeyDown(HWND hwnd, WPARAM vk) {
  ComboState* state = State(hwnd);
  const int count = state->items.Count();
  // Return and Escape do nothing unless the list is dropped, because CloseUp returns early.
  switch (vk) {
    case VK_F4:
      if (state->dropped) {
        CloseUp(hwnd, true);
      } else {
        Drop(hwnd);
      }
      return;
    case VK_DOWN:
    case VK_UP: {
      if (count == 0) return;
      int at = state->items.selection;
      // Moves are clamped to the list. With no selection (-1), Down gives 0 and Up gives max(-2,
      // 0) = 0.
      at = vk == VK_DOWN ? std::min(at + 1, count - 1) : std::max(at - 1, 0);
      SetSelection(hwnd, at, true);
      return;
    }
    case VK_RETURN:
      CloseUp(hwnd, true);
      return;
    case VK_ESCAPE:
      CloseUp(hwnd, false);
      return;
    default:
      return;
  }
}

}  // namespace

// These map the shared item-list handling onto the combo box's CB_ message numbers.
constexpr ItemMessages kComboItems{CB_ADDSTRING,   CB_INSERTSTRING, CB_GETCOUNT,
                                   CB_GETLBTEXT,   CB_GETLBTEXTLEN, CB_GETITEMDATA,
                                   CB_SETITEMDATA, CB_FINDSTRING,   CB_FINDSTRINGEXACT};

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Messages in the CB_ range go first to HandleItemMessage, using the CBS_SORT style; any it does
  // not take fall through to the switch below.
  if (msg >= CB_GETEDITSEL && msg <= CB_SETDROPPEDWIDTH) {
    LRESULT result = 0;
    if (HandleItemMessage(State(hwnd)->items, kComboItems, (Style(hwnd) & CBS_SORT) != 0, msg, wparam, lparam,
                          &result)) {
      return result;
    }
  }
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
      if (HasEdit(hwnd)) code |= DLGC_HASSETSEL;
      // While dropped, the combo asks for every key so Return and Escape reach KeyDown instead of
      // the dialog.
      if (State(hwnd)->dropped) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case CB_DELETESTRING: {
      ComboState* state = State(hwnd);
      const int selected = state->items.selection;
      // Delete yields the count left, or a negative value for a bad index. Only a drop-down list
      // re-shows its text when the selected item goes; an edit keeps whatever text it holds.
      const int left = state->items.Delete(static_cast<int>(wparam));
      if (left < 0) return CB_ERR;
      if (selected == static_cast<int>(wparam) && !HasEdit(hwnd)) ShowSelection(hwnd, state);
      return left;
    }
    case CB_RESETCONTENT: {
      ComboState* state = State(hwnd);
      state->items.Clear();
      // The shown text is rebuilt from whatever selection Clear leaves.
      ShowSelection(hwnd, state);
      return CB_OKAY;
    }
    case CB_GETCURSEL:
      return State(hwnd)->items.selection;
    case CB_SETCURSEL: {
      const int index = static_cast<int>(wparam);
      const bool valid = State(hwnd)->items.Valid(index);
      // An invalid index, including -1, clears the selection and returns CB_ERR. Program-made
      // selections send no CBN_SELCHANGE.
      SetSelection(hwnd, valid ? index : -1, false);
      return valid ? index : CB_ERR;
    }
    case CB_SELECTSTRING: {
      // The search starts after item `wparam`, and a null string is treated as an empty prefix.
      const int found = State(hwnd)->items.FindPrefix(static_cast<int>(wparam),
                                                      lparam ? reinterpret_cast<const char*>(lparam) : "");
      if (found < 0) return CB_ERR;
      SetSelection(hwnd, found, false);
      return found;
    }
    case CB_SHOWDROPDOWN:
      if (wparam) {
        Drop(hwnd);
      } else {
        CloseUp(hwnd, true);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return State(hwnd)->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lparam) return CB_ERR;
      ComboState* state = State(hwnd);
      RECT r{};
      GetWindowRect(hwnd, &r);
      // The rectangle is in screen coordinates and widened to `dropped_width`. Its height is the
      // field height plus the item height times the item count clamped to 1..30. With the
      // defaults, 0 items give 18 + 13 = 31 and 50 items give 18 + 13 * 30 = 408.
      r.right = r.left + std::max<LONG>(r.right - r.left, state->dropped_width);
      r.bottom =
          r.top + state->field_height + state->item_height * std::max(1, std::min(state->items.Count(), 30));
      *reinterpret_cast<RECT*>(lparam) = r;
      return TRUE;
    }
    case CB_SETITEMHEIGHT: {
      // Heights must be 1..255. A `wparam` of -1 sets the field height; any other value sets the
      // one height all items share.
      if (LOWORD(lparam) == 0 || LOWORD(lparam) > 255) return CB_ERR;
      ComboState* state = State(hwnd);
      (static_cast<int>(wparam) == -1 ? state->field_height : state->item_height) = LOWORD(lparam);
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT: {
      ComboState* state = State(hwnd);
      return static_cast<int>(wparam) == -1 ? state->field_height : state->item_height;
    }
    case CB_SETDROPPEDWIDTH: {
      ComboState* state = State(hwnd);
      // Setting the width falls through to report the effective width, which is the larger of the
      // window width and the stored value.
      state->dropped_width = std::max(0, static_cast<int>(wparam));
      [[fallthrough]];
    }
    case CB_GETDROPPEDWIDTH: {
      RECT r{};
      GetWindowRect(hwnd, &r);
      return std::max<LRESULT>(r.right - r.left, State(hwnd)->dropped_width);
    }
    case CB_LIMITTEXT:
      if (!HasEdit(hwnd)) return CB_ERR;
      // A combo without an edit has no text limit to set.
      State(hwnd)->limit = wparam == 0 ? kMaxLimit : static_cast<std::size_t>(wparam);
      return TRUE;
    case CB_GETEDITSEL:
    case EM_GETSEL: {
      if (!HasEdit(hwnd)) return CB_ERR;
      ComboState* state = State(hwnd);
      // The pointers receive full offsets, while the packed result saturates each half at 0xFFFF;
      // an offset of 70000 comes back as 0xFFFF in the result.
      ClampEditSelection(state, Text(hwnd).size());
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(state->sel_start);
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(state->sel_end);
      return MAKELRESULT(std::min<std::size_t>(state->sel_start, 0xFFFF),
                         std::min<std::size_t>(state->sel_end, 0xFFFF));
    }
    case CB_SETEDITSEL:
    case EM_SETSEL: {
      if (!HasEdit(hwnd)) return CB_ERR;
      ComboState* state = State(hwnd);
      const std::size_t length = Text(hwnd).size();
      // CB_SETEDITSEL packs two signed 16-bit positions; EM_SETSEL passes two.
      const long start = msg == CB_SETEDITSEL ? static_cast<short>(LOWORD(lparam))
                                              : static_cast<long>(static_cast<std::intptr_t>(wparam));
      const long end = msg == CB_SETEDITSEL ? static_cast<short>(HIWORD(lparam)) : static_cast<long>(lparam);
      // A start of -1 drops the selection and leaves the caret at the clamped end. Any other
      // negative end means the end of the text, so CB_SETEDITSEL with MAKELPARAM(0, -1) selects
      // the whole text.
      if (start == -1) {
        state->sel_start = state->sel_end = std::min(state->sel_end, length);
        return TRUE;
      }
      state->sel_start = start < 0 ? length : static_cast<std::size_t>(start);
      state->sel_end = end < 0 ? length : static_cast<std::size_t>(end);
      ClampEditSelection(state, length);
      return TRUE;
    }
    case WM_SETTEXT: {
      if (!HasEdit(hwnd)) {
        // A drop-down list shows only its items: select the one with the text.
        ComboState* state = State(hwnd);
        // A drop-down list stores no text of its own: it selects the exact match, and an unmatched
        // text gives CB_ERR.
        const int found = state->items.FindExact(-1, lparam ? reinterpret_cast<const char*>(lparam) : "");
        if (found < 0) return CB_ERR;
        SetSelection(hwnd, found, false);
        return TRUE;
      }
      DefWindowProcA(hwnd, msg, wparam, lparam);
      ComboState* state = State(hwnd);
      // The default handler stores the new text, then the selection resets to 0..0.
      state->sel_start = state->sel_end = 0;
      return TRUE;
    }
    case WM_CLEAR:
    case WM_CUT:
      // Both messages remove the selection through ReplaceEditSelection, so the edit notifications
      // are sent.
      if (HasEdit(hwnd)) ReplaceEditSelection(hwnd, "");
      return 0;
    case WM_CHAR:
      // `wparam` is cut to one byte, so characters arrive byte by byte and TypeChar joins them.
      TypeChar(hwnd, static_cast<char>(wparam));
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, wparam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Down and Alt+Up open and close the list, as F4 does.
      if (wparam == VK_DOWN || wparam == VK_UP) {
        KeyDown(hwnd, VK_F4);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_LBUTTONDOWN:
      if (!IsWindowEnabled(hwnd)) return 0;
      // Focus is taken before the toggle, so Drop's own SetFocus is skipped.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (State(hwnd)->dropped) {
        CloseUp(hwnd, true);
      } else {
        Drop(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      // Taking the focus selects the whole of its edit's text, however the
      // focus came (a click into it, Tab, the program).
      if (HasEdit(hwnd)) {
        ComboState* state = State(hwnd);
        state->sel_start = 0;
        state->sel_end = Text(hwnd).size();
      }
      NotifyParent(hwnd, static_cast<WORD>(CBN_SETFOCUS));
      return 0;
    case WM_KILLFOCUS:
      // Losing focus cancels an open list and restores the pre-drop selection. That may destroy
      // the window, hence the IsWindow check.
      CloseUp(hwnd, false);
      if (IsWindow(hwnd)) NotifyParent(hwnd, static_cast<WORD>(CBN_KILLFOCUS));
      return 0;
    case WM_NCDESTROY:
      FreeControlState<ComboState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail

namespace kt::ui {

// This acts as a user would: the window must be visible and enabled and the index in range. A
// closed list is opened by a click, the item is selected with CBN_SELCHANGE, and the list is
// closed taking it.
bool PickComboItem(HWND combo, int index) {
  if (!IsWindow(combo) || !IsWindowVisible(combo) || !IsWindowEnabled(combo)) return false;
  if (index < 0 || index >= static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0))) return false;
  if (!SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) {
    SendMessageA(combo, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageA(combo, WM_LBUTTONUP, 0, 0);
  }
  // False if the click destroyed the window or left the list closed. After this point true is
  // returned even if closing destroys the window.
  if (!IsWindow(combo) || !SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) return false;
  detail::SetSelection(combo, index, true);
  if (IsWindow(combo)) detail::CloseUp(combo, true);
  return true;
}

}  // namespace kt::ui
