// The toolbar: buttons and separators in a row (see win32/toolbar.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/control_procs.h"
#include "win32/controls.h"
#include "win32/toolbar.h"

namespace kt::ui::detail {
namespace {

struct ToolbarButton {
  TBBUTTON button{};
  int cx = 0;  // explicit width (TB_SETBUTTONINFO TBIF_SIZE); 0: computed
};

struct ToolbarState {
  std::vector<ToolbarButton> buttons;
  std::vector<std::string> strings;
  int images = 0;
  SIZE button_size{23, 22};
  SIZE bitmap_size{16, 15};
  DWORD ex_style = 0;
};

ToolbarState* State(HWND hwnd) { return ControlState<ToolbarState>(hwnd); }

bool Valid(const ToolbarState* s, WPARAM index) { return index < s->buttons.size(); }

int IndexOf(const ToolbarState* s, int command) {
  for (std::size_t i = 0; i < s->buttons.size(); ++i) {
    if ((s->buttons[i].button.fsStyle & BTNS_SEP) == 0 && s->buttons[i].button.idCommand == command) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The text a button shows: its string index's text, or none.
std::string ButtonText(const ToolbarState* s, const TBBUTTON& b) {
  if (b.iString >= 0 && static_cast<std::size_t>(b.iString) < s->strings.size()) {
    return s->strings[static_cast<std::size_t>(b.iString)];
  }
  return {};
}

int Width(const ToolbarState* s, const ToolbarButton& item) {
  if (item.cx > 0) return item.cx;
  const TBBUTTON& b = item.button;
  if (b.fsStyle & BTNS_SEP) return b.iBitmap > 0 ? b.iBitmap : 8;
  if (b.fsStyle & BTNS_AUTOSIZE) {
    const std::string text = ButtonText(s, b);
    const int image = b.iBitmap == I_IMAGENONE ? 0 : s->bitmap_size.cx + 4;
    if (!text.empty()) return image + 6 * static_cast<int>(text.size()) + 8;
  }
  return s->button_size.cx;
}

RECT ItemRect(const ToolbarState* s, std::size_t index) {
  LONG x = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (!(s->buttons[i].button.fsState & TBSTATE_HIDDEN)) x += Width(s, s->buttons[i]);
  }
  const LONG w = (s->buttons[index].button.fsState & TBSTATE_HIDDEN) ? 0 : Width(s, s->buttons[index]);
  return RECT{x, 0, x + w, s->button_size.cy};
}

void Insert(HWND hwnd, std::size_t at, const TBBUTTON& b) {
  ToolbarState* s = State(hwnd);
  if (at > s->buttons.size()) at = s->buttons.size();
  s->buttons.insert(s->buttons.begin() + static_cast<std::ptrdiff_t>(at), ToolbarButton{b, 0});
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Adds one string (a caller's text ends at its first NUL; lists of several
// are not read, so that no byte past a single string's end is touched).
LRESULT AddStrings(ToolbarState* s, LPARAM lparam) {
  const auto* text = reinterpret_cast<const char*>(lparam);
  if (!text || (reinterpret_cast<ULONG_PTR>(text) >> 16) == 0) return -1;
  s->strings.emplace_back(text);
  return static_cast<LRESULT>(s->strings.size()) - 1;
}

void Click(HWND hwnd, POINT at) {
  ToolbarState* s = State(hwnd);
  for (std::size_t i = 0; i < s->buttons.size(); ++i) {
    const RECT r = ItemRect(s, i);
    if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom) continue;
    TBBUTTON b = s->buttons[i].button;
    if ((b.fsStyle & BTNS_SEP) || !(b.fsState & TBSTATE_ENABLED)) return;
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    if (!parent) return;
    if (b.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)) {
      NMTOOLBARA nm{};
      nm.hdr.hwndFrom = hwnd;
      nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
      nm.hdr.code = TBN_DROPDOWN;
      nm.iItem = b.idCommand;
      nm.tbButton = b;
      nm.rcButton = r;
      SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
      return;
    }
    if (b.fsStyle & BTNS_CHECK) s->buttons[i].button.fsState ^= TBSTATE_CHECKED;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(b.idCommand, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
    return;
  }
}

LRESULT SetButtonInfo(HWND hwnd, WPARAM which, const TBBUTTONINFOA* info) {
  ToolbarState* s = State(hwnd);
  if (!info) return FALSE;
  const int index =
      (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(which) : IndexOf(s, static_cast<int>(which));
  if (index < 0 || !Valid(s, static_cast<WPARAM>(index))) return FALSE;
  ToolbarButton& item = s->buttons[static_cast<std::size_t>(index)];
  if (info->dwMask & TBIF_COMMAND) item.button.idCommand = info->idCommand;
  if (info->dwMask & TBIF_IMAGE) item.button.iBitmap = info->iImage;
  if (info->dwMask & TBIF_STATE) item.button.fsState = info->fsState;
  if (info->dwMask & TBIF_STYLE) item.button.fsStyle = info->fsStyle;
  if (info->dwMask & TBIF_SIZE) item.cx = info->cx;
  if (info->dwMask & TBIF_LPARAM) item.button.dwData = info->lParam;
  InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

LRESULT GetButtonInfo(HWND hwnd, WPARAM which, TBBUTTONINFOA* info) {
  ToolbarState* s = State(hwnd);
  if (!info) return -1;
  const int index =
      (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(which) : IndexOf(s, static_cast<int>(which));
  if (index < 0 || !Valid(s, static_cast<WPARAM>(index))) return -1;
  const ToolbarButton& item = s->buttons[static_cast<std::size_t>(index)];
  info->idCommand = item.button.idCommand;
  info->iImage = item.button.iBitmap;
  info->fsState = item.button.fsState;
  info->fsStyle = item.button.fsStyle;
  const RECT r = ItemRect(s, static_cast<std::size_t>(index));
  info->cx = static_cast<WORD>(r.right - r.left);
  info->lParam = item.button.dwData;
  if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
    const std::string text = ButtonText(s, item.button);
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(info->cchText - 1));
    std::memcpy(info->pszText, text.data(), n);
    info->pszText[n] = '\0';
  }
  return index;
}

// TB_CHECKBUTTON and TB_ENABLEBUTTON: sets or clears one state bit of a command's button.
LRESULT SetStateBit(HWND hwnd, WPARAM command, BYTE bit, bool on) {
  ToolbarState* s = State(hwnd);
  const int index = IndexOf(s, static_cast<int>(command));
  if (index < 0) return FALSE;
  BYTE& state = s->buttons[static_cast<std::size_t>(index)].button.fsState;
  state = on ? static_cast<BYTE>(state | bit) : static_cast<BYTE>(state & ~bit);
  InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

}  // namespace

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case TB_BUTTONSTRUCTSIZE:
    case TB_AUTOSIZE:
      return 0;
    case TB_ADDBITMAP: {
      ToolbarState* s = State(hwnd);
      const int first = s->images;
      s->images += static_cast<int>(wparam);
      return first;
    }
    case TB_ADDBUTTONSA: {
      const auto* buttons = reinterpret_cast<const TBBUTTON*>(lparam);
      if (!buttons) return FALSE;
      for (WPARAM i = 0; i < wparam; ++i) Insert(hwnd, State(hwnd)->buttons.size(), buttons[i]);
      return TRUE;
    }
    case TB_INSERTBUTTONA: {
      const auto* button = reinterpret_cast<const TBBUTTON*>(lparam);
      if (!button) return FALSE;
      Insert(hwnd, wparam, *button);
      return TRUE;
    }
    case TB_DELETEBUTTON: {
      ToolbarState* s = State(hwnd);
      if (!Valid(s, wparam)) return FALSE;
      s->buttons.erase(s->buttons.begin() + static_cast<std::ptrdiff_t>(wparam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case TB_GETBUTTON: {
      ToolbarState* s = State(hwnd);
      if (!Valid(s, wparam) || !lparam) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lparam) = s->buttons[wparam].button;
      return TRUE;
    }
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(State(hwnd)->buttons.size());
    case TB_COMMANDTOINDEX:
      return IndexOf(State(hwnd), static_cast<int>(wparam));
    case TB_ADDSTRINGA:
      return wparam ? -1 : AddStrings(State(hwnd), lparam);
    case TB_GETITEMRECT: {
      ToolbarState* s = State(hwnd);
      if (!Valid(s, wparam) || !lparam) return FALSE;
      *reinterpret_cast<RECT*>(lparam) = ItemRect(s, wparam);
      return TRUE;
    }
    case TB_SETBUTTONSIZE:
      State(hwnd)->button_size = SIZE{LOWORD(lparam), HIWORD(lparam)};
      return TRUE;
    case TB_SETBITMAPSIZE:
      State(hwnd)->bitmap_size = SIZE{LOWORD(lparam), HIWORD(lparam)};
      return TRUE;
    case TB_SETBUTTONINFOA:
      return SetButtonInfo(hwnd, wparam, reinterpret_cast<const TBBUTTONINFOA*>(lparam));
    case TB_GETBUTTONINFOA:
      return GetButtonInfo(hwnd, wparam, reinterpret_cast<TBBUTTONINFOA*>(lparam));
    case TB_SETEXTENDEDSTYLE: {
      ToolbarState* s = State(hwnd);
      const DWORD old = s->ex_style;
      s->ex_style = static_cast<DWORD>(lparam);
      return old;
    }
    case TB_GETEXTENDEDSTYLE:
      return State(hwnd)->ex_style;
    case TB_CHECKBUTTON:
      return SetStateBit(hwnd, wparam, TBSTATE_CHECKED, LOWORD(lparam) != 0);
    case TB_ENABLEBUTTON:
      return SetStateBit(hwnd, wparam, TBSTATE_ENABLED, LOWORD(lparam) != 0);
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONENABLED:
    case TB_GETSTATE: {
      ToolbarState* s = State(hwnd);
      const int index = IndexOf(s, static_cast<int>(wparam));
      if (index < 0) return -1;
      const BYTE state = s->buttons[static_cast<std::size_t>(index)].button.fsState;
      if (msg == TB_GETSTATE) return state;
      return (state & (msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED : TBSTATE_ENABLED)) ? TRUE : FALSE;
    }
    case WM_LBUTTONUP:
      Click(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_NCDESTROY:
      FreeControlState<ToolbarState>(hwnd);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace kt::ui::detail
