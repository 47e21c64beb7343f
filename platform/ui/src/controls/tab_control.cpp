// The tab control: a row of tabs with texts and item data, a current tab and
// a focus tab.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/control_procs.h"
#include "win32/common_controls.h"
#include "win32/dialog.h"

namespace kt::ui::detail {
namespace {

// Height in pixels of the single row of tabs, used by item rectangles, hit testing and
// TCM_ADJUSTRECT.
constexpr int kTabHeight = 20;

struct Tab {
  std::string text;
  int image = -1;
  LPARAM data = 0;
};

// current and focus are tab indexes, -1 when there is none; inserts and deletes shift them so they
// keep naming the same tab.
struct TabState {
  std::vector<Tab> tabs;
  int current = -1;
  int focus = -1;
};

TabState* State(HWND hwnd) { return ControlState<TabState>(hwnd); }
bool Valid(const TabState* s, int i) { return i >= 0 && i < static_cast<int>(s->tabs.size()); }

// Tabs lie left to right without measuring text: each is 12 pixels plus 6 per character, so
// "Files" spans 0 to 42 and a following "Ab" spans 42 to 66.
RECT TabRect(const TabState* s, int index) {
  LONG left = 0;
  for (int i = 0; i < index; ++i)
    left += 12 + 6 * static_cast<LONG>(s->tabs[static_cast<std::size_t>(i)].text.size());
  const LONG width = 12 + 6 * static_cast<LONG>(s->tabs[static_cast<std::size_t>(index)].text.size());
  return RECT{left, 0, left + width, kTabHeight};
}

// The header lives on the stack for the duration of the send; the answer is the parent's, or 0
// with no parent.
LRESULT Notify(HWND hwnd, UINT code) {
  NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
  HWND parent = GetAncestor(hwnd, GA_PARENT);
  return parent ? SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

// A change the user makes: the parent may refuse it.
void UserSelect(HWND hwnd, int index) {
  TabState* state = State(hwnd);
  // An index out of range, or the tab already current, does nothing and sends nothing.
  if (!Valid(state, index) || index == state->current) return;
  // A nonzero answer to TCN_SELCHANGING refuses the change; if the parent destroyed the control
  // meanwhile, nothing more is touched.
  if (Notify(hwnd, TCN_SELCHANGING) != 0 || !IsWindow(hwnd)) return;
  // The state is read again because the parent may have removed tabs while handling
  // TCN_SELCHANGING.
  state = State(hwnd);
  if (!Valid(state, index)) return;
  state->current = state->focus = index;
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, TCN_SELCHANGE);
}

// Only the members named in mask are written; TCIF_TEXT with a null pszText leaves the text as it
// was.
void WriteItem(Tab& tab, const TCITEMA& item) {
  if ((item.mask & TCIF_TEXT) && item.pszText) tab.text = item.pszText;
  if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
  if (item.mask & TCIF_PARAM) tab.data = item.lParam;
}

}  // namespace

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(State(hwnd)->tabs.size());
    case TCM_INSERTITEMA: {
      TabState* state = State(hwnd);
      if (!lparam) return -1;
      // The position is clamped, so a negative index inserts first and one past the end appends;
      // the answer is where the tab went.
      const int at = std::clamp(static_cast<int>(wparam), 0, static_cast<int>(state->tabs.size()));
      Tab tab;
      WriteItem(tab, *reinterpret_cast<const TCITEMA*>(lparam));
      state->tabs.insert(state->tabs.begin() + at, tab);
      // Indexes at or after the insertion point move up by one so they stay on the same tab; -1
      // stays -1 here.
      if (state->current >= at) ++state->current;
      if (state->focus >= at) ++state->focus;
      // The first tab becomes the current one.
      if (state->current < 0) state->current = state->focus = 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case TCM_SETITEMA: {
      TabState* state = State(hwnd);
      const int i = static_cast<int>(wparam);
      if (!Valid(state, i) || !lparam) return FALSE;
      WriteItem(state->tabs[static_cast<std::size_t>(i)], *reinterpret_cast<const TCITEMA*>(lparam));
      return TRUE;
    }
    case TCM_GETITEMA: {
      TabState* state = State(hwnd);
      const int i = static_cast<int>(wparam);
      if (!Valid(state, i) || !lparam) return FALSE;
      auto* item = reinterpret_cast<TCITEMA*>(lparam);
      const Tab& tab = state->tabs[static_cast<std::size_t>(i)];
      // Text is cut to cchTextMax - 1 bytes and always ends with a NUL: "Settings" into a buffer
      // of 5 gives "Sett".
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const std::size_t n = std::min(tab.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, tab.text.data(), n);
        item->pszText[n] = '\0';
      }
      if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
      if (item->mask & TCIF_PARAM) item->lParam = tab.data;
      return TRUE;
    }
    case TCM_DELETEITEM: {
      TabState* state = State(hwnd);
      const int i = static_cast<int>(wparam);
      if (!Valid(state, i)) return FALSE;
      state->tabs.erase(state->tabs.begin() + i);
      // Deleting the current or focus tab leaves that index -1, and indexes past the deleted tab
      // step down: with current 2, deleting tab 1 makes it 1.
      for (int* at : {&state->current, &state->focus}) {
        if (*at == i) {
          *at = -1;
        } else if (*at > i) {
          --*at;
        }
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS: {
      TabState* state = State(hwnd);
      state->tabs.clear();
      state->current = state->focus = -1;
      return TRUE;
    }
    case TCM_GETCURSEL:
      return State(hwnd)->current;
    case TCM_SETCURSEL: {
      TabState* state = State(hwnd);
      const int i = static_cast<int>(wparam);
      if (!Valid(state, i)) return -1;
      const int old = state->current;
      // Sets current and focus directly, with no TCN_SELCHANGING or TCN_SELCHANGE, and returns the
      // previous current tab (-1 when none); an invalid index returns -1 and changes nothing.
      state->current = state->focus = i;
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case TCM_GETCURFOCUS:
      return State(hwnd)->focus;
    case TCM_SETCURFOCUS: {
      TabState* state = State(hwnd);
      const int i = static_cast<int>(wparam);
      if (!Valid(state, i)) return 0;
      state->focus = i;
      // Without the button style the focus tab is the current tab.
      if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & TCS_BUTTONS)) state->current = i;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case TCM_GETITEMRECT: {
      TabState* state = State(hwnd);
      const int i = static_cast<int>(wparam);
      if (!Valid(state, i) || !lparam) return FALSE;
      *reinterpret_cast<RECT*>(lparam) = TabRect(state, i);
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      if (!lparam) return 0;
      auto* r = reinterpret_cast<RECT*>(lparam);
      // The display area lies below the row of tabs inside a 2-pixel border.
      const int sign = wparam ? -1 : 1;
      r->left += sign * 2;
      r->right -= sign * 2;
      r->top += sign * (kTabHeight + 2);
      r->bottom -= sign * 2;
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      TabState* state = State(hwnd);
      const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      for (int i = 0; i < static_cast<int>(state->tabs.size()); ++i) {
        const RECT r = TabRect(state, i);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
          // A click on a tab takes the keyboard focus unless the style has TCS_FOCUSNEVER, then
          // asks to select that tab, which the parent may refuse.
          if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & TCS_FOCUSNEVER) && GetFocus() != hwnd) SetFocus(hwnd);
          UserSelect(hwnd, i);
          break;
        }
      }
      return 0;
    }
    case WM_KEYDOWN: {
      TabState* state = State(hwnd);
      // With no current tab (-1) Right selects tab 0; Left on tab 0 or Right on the last tab asks
      // for an index out of range, which UserSelect ignores.
      if (wparam == VK_RIGHT) UserSelect(hwnd, state->current + 1);
      if (wparam == VK_LEFT) UserSelect(hwnd, state->current - 1);
      return 0;
    }
    case WM_NCDESTROY:
      FreeControlState<TabState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail

namespace kt::ui {

// Drives a tab as a person's click would, a button down and up at the centre of its rectangle, so
// the parent gets the same notifications and may refuse; false, with nothing sent, when the window
// is gone, hidden or disabled or the index has no tab.
bool ClickTab(HWND tab, int index) {
  if (!IsWindow(tab) || !IsWindowVisible(tab) || !IsWindowEnabled(tab)) return false;
  RECT r{};
  if (!SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
    return false;
  // With the tabs "Files" and "Ab", index 1 is clicked at the point (54, 10).
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(tab, WM_LBUTTONUP, 0, at);
  return true;
}

}  // namespace kt::ui
