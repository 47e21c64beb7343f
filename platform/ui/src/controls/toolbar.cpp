// The toolbar: buttons and separators in a row (see win32/toolbar.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/control_procs.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/images.h"
#include "win32/toolbar.h"

namespace kt::ui::detail {
namespace {

// A button as TB_ADDBUTTONS or TB_INSERTBUTTON gave it, plus a width that only TB_SETBUTTONINFO
// sets.
struct ToolbarButton {
  TBBUTTON button{};
  int cx = 0;  // explicit width (TB_SETBUTTONINFO TBIF_SIZE); 0: computed
};

// The pictures of TB_ADDBITMAP (a module's bitmap resource), cut into the
// bitmap size when the toolbar first paints.
struct ToolbarImages {
  ToolbarImages() = default;
  // Copying is deleted because the object owns the image list that Reset destroys; two copies
  // would destroy it twice.
  ToolbarImages(const ToolbarImages&) = delete;
  ToolbarImages& operator=(const ToolbarImages&) = delete;
  ~ToolbarImages() { Reset(); }
  // Dropping the list makes the next Pictures call rebuild it from the bitmaps, so a new bitmap or
  // bitmap size shows at the next paint; the bitmaps themselves are kept.
  void Reset() {
    if (list) ImageList_Destroy(list);
    list = nullptr;
  }
  std::vector<HBITMAP> bitmaps;  // in the order added; images number on across them
  HIMAGELIST list = nullptr;
};

// images counts the image numbers TB_ADDBITMAP has handed out, loaded or not; button_size starts
// at 23 by 22 pixels and bitmap_size at 16 by 15.
struct ToolbarState {
  std::vector<ToolbarButton> buttons;
  std::vector<std::string> strings;
  int images = 0;
  SIZE button_size{23, 22};
  SIZE bitmap_size{16, 15};
  DWORD ex_style = 0;
  ToolbarImages pictures;
};

ToolbarState* State(HWND hwnd) { return ControlState<ToolbarState>(hwnd); }

// The index is unsigned, so a negative one passed through WPARAM becomes huge and fails the test.
bool Valid(const ToolbarState* s, WPARAM index) { return index < s->buttons.size(); }

// Finds a command among the buttons, skipping separators; when commands repeat the first match
// wins, and -1 means none.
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
  // Only an index into the TB_ADDSTRING list gives text; a negative or too large iString gives an
  // empty string.
  if (b.iString >= 0 && static_cast<std::size_t>(b.iString) < s->strings.size()) {
    return s->strings[static_cast<std::size_t>(b.iString)];
  }
  return {};
}

// An explicit width wins; a separator's iBitmap is its width, 8 when not positive; an autosize
// button with text measures it, so "Open" with an image is 16 + 4 + 24 + 8 = 52 pixels; everything
// else takes button_size.cx.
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

// Sums the widths of the visible buttons before the index, and a hidden one has zero width: with
// widths 23, a separator of 8 and 23, the third button spans 31 to 54, each as tall as
// button_size.cy from the top.
RECT ItemRect(const ToolbarState* s, std::size_t index) {
  LONG x = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (!(s->buttons[i].button.fsState & TBSTATE_HIDDEN)) x += Width(s, s->buttons[i]);
  }
  const LONG w = (s->buttons[index].button.fsState & TBSTATE_HIDDEN) ? 0 : Width(s, s->buttons[index]);
  return RECT{x, 0, x + w, s->button_size.cy};
}

// An index past the end appends; the new button has no explicit width.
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
  // A value that fits in 16 bits is not read as a pointer and is refused with -1, as is null.
  if (!text || (reinterpret_cast<ULONG_PTR>(text) >> 16) == 0) return -1;
  s->strings.emplace_back(text);
  // Returns the new string's index, which a button's iString can then name.
  return static_cast<LRESULT>(s->strings.size()) - 1;
}

// The image list of the added bitmaps at the current bitmap size; null when none was added.
HIMAGELIST Pictures(ToolbarState* s) {
  // Built once and reused until Reset; returns the existing list, or null while no bitmap has been
  // added.
  if (s->pictures.list || s->pictures.bitmaps.empty()) return s->pictures.list;
  // The initial size is the count of image numbers handed out, at least 1; each bitmap is cut into
  // images of bitmap_size, numbered on from the previous bitmap's.
  s->pictures.list = ImageList_Create(s->bitmap_size.cx, s->bitmap_size.cy, ILC_COLOR24 | ILC_MASK,
                                      std::max(1, s->images), 0);
  // Toolbar bitmaps show their light grey as the toolbar's own face.
  for (HBITMAP bitmap : s->pictures.bitmaps)
    ImageList_AddMasked(s->pictures.list, bitmap, RGB(192, 192, 192));
  return s->pictures.list;
}

void FillLine(HDC dc, int left, int top, int right, int bottom, int color) {
  const RECT r{left, top, right, bottom};
  // Each call creates and deletes its own brush for the given system colour index.
  HBRUSH brush = CreateSolidBrush(GetSysColor(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A checked or pressed button shows sunk: shadow above and left, highlight below and right.
void DrawSunk(HDC dc, const RECT& r) {
  FillLine(dc, r.left, r.top, r.right, r.top + 1, COLOR_BTNSHADOW);
  FillLine(dc, r.left, r.top, r.left + 1, r.bottom, COLOR_BTNSHADOW);
  FillLine(dc, r.left, r.bottom - 1, r.right, r.bottom, COLOR_BTNHIGHLIGHT);
  FillLine(dc, r.right - 1, r.top, r.right, r.bottom, COLOR_BTNHIGHLIGHT);
}

// A drop-down button's arrow: a small triangle pointing down, centred at (x, y).
void DrawArrow(HDC dc, int x, int y, bool enabled) {
  // Three rows of 5, 3 and 1 pixels, from y - 1 down to y + 1, in grey text colour when disabled.
  for (int row = 0; row < 3; ++row)
    FillLine(dc, x - 2 + row, y - 1 + row, x + 3 - row, y + row, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

// The buttons as they stand: image, text to its right (list style) or
// centred, an arrow on drop-down buttons, checked and pressed ones sunk.
void Paint(HWND hwnd) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  ToolbarState* s = State(hwnd);
  // Building the image list here makes bitmaps added since the last paint, or a new bitmap size,
  // show now.
  HIMAGELIST pictures = Pictures(s);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  // The previous font is kept and selected back before EndPaint.
  HGDIOBJ old_font = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (std::size_t i = 0; i < s->buttons.size(); ++i) {
    const TBBUTTON& b = s->buttons[i].button;
    // Separators only take up room and hidden buttons are skipped; neither is drawn.
    if ((b.fsStyle & BTNS_SEP) || (b.fsState & TBSTATE_HIDDEN)) continue;
    const RECT r = ItemRect(s, i);
    const bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
    if (b.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED)) DrawSunk(dc, r);
    const bool arrow = (b.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)) != 0;
    const int arrow_room = arrow ? 9 : 0;
    int left = r.left + 3;
    const std::string text = ButtonText(s, b);
    // An image number outside the list is not drawn, such as a negative one or one past the
    // bitmaps that actually loaded.
    if (pictures && b.iBitmap >= 0 && b.iBitmap < ImageList_GetImageCount(pictures)) {
      const int top = r.top + (r.bottom - r.top - s->bitmap_size.cy) / 2;
      // Without text the image is centred in the room left of any arrow: a 23 by 22 button with a
      // 16 by 15 image draws it 3 pixels in from the left and 3 down.
      const int x = text.empty() ? r.left + (r.right - r.left - arrow_room - s->bitmap_size.cx) / 2 : left;
      ImageList_Draw(pictures, b.iBitmap, dc, x, top, ILD_TRANSPARENT);
      // Text then starts 2 pixels right of the image.
      left = x + s->bitmap_size.cx + 2;
    }
    if (!text.empty()) {
      // On drop-down buttons the text box stops 9 pixels short of the right edge, leaving the
      // arrow its room; with DT_NOPREFIX an ampersand shows as itself.
      RECT box{left, r.top, r.right - arrow_room, r.bottom};
      SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      DrawTextA(dc, text.c_str(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CENTER);
    }
    // The arrow is centred 6 pixels in from the right edge, half way down.
    if (arrow) DrawArrow(dc, r.right - 6, (r.top + r.bottom) / 2, enabled);
  }
  SelectObject(dc, old_font);
  EndPaint(hwnd, &ps);
}

// Acts on the first button whose rectangle holds the point; a hidden button has zero width and so
// is never hit.
void Click(HWND hwnd, POINT at) {
  ToolbarState* s = State(hwnd);
  for (std::size_t i = 0; i < s->buttons.size(); ++i) {
    const RECT r = ItemRect(s, i);
    if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom) continue;
    TBBUTTON b = s->buttons[i].button;
    // A separator or a disabled button under the point ends the click with nothing sent.
    if ((b.fsStyle & BTNS_SEP) || !(b.fsState & TBSTATE_ENABLED)) return;
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    if (!parent) return;
    // Drop-down buttons send only TBN_DROPDOWN, with the command, the button and its rectangle,
    // and no WM_COMMAND.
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
    if (b.fsStyle & BTNS_CHECK) {
      // The check state flips before WM_COMMAND is sent, so the parent reads the new state; b is
      // the copy taken before the flip.
      s->buttons[i].button.fsState ^= TBSTATE_CHECKED;
      InvalidateRect(hwnd, nullptr, FALSE);
    }
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(b.idCommand, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
    return;
  }
}

LRESULT SetButtonInfo(HWND hwnd, WPARAM which, const TBBUTTONINFOA* info) {
  ToolbarState* s = State(hwnd);
  if (!info) return FALSE;
  // With TBIF_BYINDEX, which is an index; otherwise it is a command ID found through IndexOf.
  const int index =
      (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(which) : IndexOf(s, static_cast<int>(which));
  if (index < 0 || !Valid(s, static_cast<WPARAM>(index))) return FALSE;
  ToolbarButton& item = s->buttons[static_cast<std::size_t>(index)];
  if (info->dwMask & TBIF_COMMAND) item.button.idCommand = info->idCommand;
  if (info->dwMask & TBIF_IMAGE) item.button.iBitmap = info->iImage;
  if (info->dwMask & TBIF_STATE) item.button.fsState = info->fsState;
  if (info->dwMask & TBIF_STYLE) item.button.fsStyle = info->fsStyle;
  // A cx of 0 returns the button to its computed width.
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
  // Every field but the text is filled whatever dwMask asks; cx is the rectangle's width, 0 for a
  // hidden button. The answer is the index, or -1.
  info->idCommand = item.button.idCommand;
  info->iImage = item.button.iBitmap;
  info->fsState = item.button.fsState;
  info->fsStyle = item.button.fsStyle;
  const RECT r = ItemRect(s, static_cast<std::size_t>(index));
  info->cx = static_cast<WORD>(r.right - r.left);
  info->lParam = item.button.dwData;
  if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
    const std::string text = ButtonText(s, item.button);
    // The text is cut to cchText - 1 bytes and always ends with a NUL.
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
  // FALSE when no button other than a separator has the command.
  if (index < 0) return FALSE;
  BYTE& state = s->buttons[static_cast<std::size_t>(index)].button.fsState;
  // Other state bits are kept: clearing TBSTATE_ENABLED leaves TBSTATE_CHECKED as it was.
  state = on ? static_cast<BYTE>(state | bit) : static_cast<BYTE>(state & ~bit);
  InvalidateRect(hwnd, nullptr, FALSE);
  return TRUE;
}

}  // namespace

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case TB_BUTTONSTRUCTSIZE:
    // Accepted and answered with 0: layout is worked out again by ItemRect at each paint and hit
    // test.
    case TB_AUTOSIZE:
      return 0;
    case TB_ADDBITMAP: {
      ToolbarState* s = State(hwnd);
      const int first = s->images;
      // wparam image numbers are reserved whether or not a bitmap loads: with 4 images so far and
      // 3 added, the answer is 4 and the new images are 4 to 6.
      s->images += static_cast<int>(wparam);
      // A module's bitmap resource is kept for painting; without one the images only count.
      const auto* added = reinterpret_cast<const TBADDBITMAP*>(lparam);
      // Only a module handle with a resource ID that fits in 16 bits loads a bitmap; any other
      // TBADDBITMAP only counts images.
      HBITMAP bitmap = added && added->hInst && (added->nID >> 16) == 0
                           ? LoadBitmapA(added->hInst, MAKEINTRESOURCEA(added->nID))
                           : nullptr;
      if (bitmap) {
        s->pictures.bitmaps.push_back(bitmap);
        s->pictures.Reset();
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return first;
    }
    case TB_ADDBUTTONSA: {
      const auto* buttons = reinterpret_cast<const TBBUTTON*>(lparam);
      if (!buttons) return FALSE;
      // The state is looked up again for each button, and each is appended at the current end.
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
      // A nonzero wparam is refused with -1; only a single string passed by pointer is added.
      return wparam ? -1 : AddStrings(State(hwnd), lparam);
    case TB_GETITEMRECT: {
      ToolbarState* s = State(hwnd);
      if (!Valid(s, wparam) || !lparam) return FALSE;
      *reinterpret_cast<RECT*>(lparam) = ItemRect(s, wparam);
      return TRUE;
    }
    case TB_SETBUTTONSIZE:
      // Buttons without an explicit or computed width take this width, and every button takes this
      // height.
      State(hwnd)->button_size = SIZE{LOWORD(lparam), HIWORD(lparam)};
      return TRUE;
    case TB_SETBITMAPSIZE: {
      ToolbarState* s = State(hwnd);
      s->bitmap_size = SIZE{LOWORD(lparam), HIWORD(lparam)};
      // The image list is dropped so the bitmaps are cut again at the new size on the next paint.
      s->pictures.Reset();
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case TB_SETBUTTONINFOA:
      return SetButtonInfo(hwnd, wparam, reinterpret_cast<const TBBUTTONINFOA*>(lparam));
    case TB_GETBUTTONINFOA:
      return GetButtonInfo(hwnd, wparam, reinterpret_cast<TBBUTTONINFOA*>(lparam));
    case TB_SETEXTENDEDSTYLE: {
      ToolbarState* s = State(hwnd);
      const DWORD old = s->ex_style;
      // The whole style is replaced, not merged, and the previous one is returned.
      s->ex_style = static_cast<DWORD>(lparam);
      return old;
    }
    case TB_GETEXTENDEDSTYLE:
      return State(hwnd)->ex_style;
    case TB_CHECKBUTTON:
      // A nonzero LOWORD(lparam) sets the bit and zero clears it.
      return SetStateBit(hwnd, wparam, TBSTATE_CHECKED, LOWORD(lparam) != 0);
    case TB_ENABLEBUTTON:
      return SetStateBit(hwnd, wparam, TBSTATE_ENABLED, LOWORD(lparam) != 0);
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONENABLED:
    case TB_GETSTATE: {
      ToolbarState* s = State(hwnd);
      const int index = IndexOf(s, static_cast<int>(wparam));
      // -1 for an unknown command; otherwise TB_GETSTATE returns every state bit and the other two
      // return TRUE or FALSE for their single bit.
      if (index < 0) return -1;
      const BYTE state = s->buttons[static_cast<std::size_t>(index)].button.fsState;
      if (msg == TB_GETSTATE) return state;
      return (state & (msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED : TBSTATE_ENABLED)) ? TRUE : FALSE;
    }
    case WM_LBUTTONUP:
      Click(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_NCDESTROY: {
      ToolbarState* s = State(hwnd);
      // The loaded bitmaps are deleted before the state is freed, and through the break the
      // message still reaches DefWindowProcA.
      for (HBITMAP bitmap : s->pictures.bitmaps) DeleteObject(bitmap);
      FreeControlState<ToolbarState>(hwnd);
      break;
    }
    default:
      break;
  }
  // Messages not handled above, and WM_NCDESTROY, end here.
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace kt::ui::detail
