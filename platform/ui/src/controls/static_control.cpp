// The static control: a text or a picture that may report clicks.
#include <string>

#include "control_procs.h"
#include "win32/dialog.h"
#include "win32/gdi.h"

namespace kt::ui::detail {
namespace {

// Holds the picture given by STM_SETIMAGE or STM_SETICON and which of IMAGE_BITMAP or IMAGE_ICON
// it is; the type starts as IMAGE_BITMAP with no picture.
struct StaticState {
  HANDLE image = nullptr;
  WPARAM image_type = IMAGE_BITMAP;
};

// Keeps `image` as the picture and answers the one before.
LRESULT SetImage(HWND hwnd, WPARAM type, HANDLE image) {
  auto* state = ControlState<StaticState>(hwnd);
  // The previous handle goes back to the caller and is not destroyed here.
  HANDLE old = state->image;
  state->image = image;
  state->image_type = type;
  InvalidateRect(hwnd, nullptr, FALSE);
  return reinterpret_cast<LRESULT>(old);
}

// Paints the text on the background the parent chooses: WM_CTLCOLORSTATIC
// gets the context (text colour preset to the window text colour) and
// answers the brush; 0 leaves the dialog face colour.
void Paint(HWND hwnd) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_3DFACE));
  HWND parent = GetAncestor(hwnd, GA_PARENT);
  auto brush =
      parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(hwnd)))
             : nullptr;
  // A parent that answers 0, or no parent at all, gives the dialog face brush.
  if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, brush);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
  // SS_TYPEMASK picks out a single kind; for SS_BITMAP and SS_ICON no text is drawn, only the
  // background.
  const DWORD kind = style & SS_TYPEMASK;
  if (kind != SS_BITMAP && kind != SS_ICON) {
    if (auto font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0))) SelectObject(dc, font);
    // Centred, right and left kinds wrap at words; any other kind draws its text with tabs
    // expanded but without word breaks.
    UINT format = DT_EXPANDTABS;
    if (kind == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
    if (kind == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
    if (kind == SS_LEFT) format |= DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    const std::string text = StoredText(hwnd);
    if (!text.empty()) DrawTextA(dc, text.c_str(), -1, &client, format);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // The SS_NOTIFY style is read on each message, so a change of style counts from the next
  // message.
  const bool notify = (GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_NOTIFY) != 0;
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the control answers HTTRANSPARENT, so mouse input goes to the window
      // beneath and no click notification is ever sent.
      return notify ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONUP:
      if (notify && IsWindowEnabled(hwnd)) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (notify && IsWindowEnabled(hwnd)) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETIMAGE:
      // Types other than bitmap and icon are refused with 0 and the picture stays as it was.
      if (wparam != IMAGE_BITMAP && wparam != IMAGE_ICON) return 0;
      return SetImage(hwnd, wparam, reinterpret_cast<HANDLE>(lparam));
    case STM_GETIMAGE: {
      auto* state = ControlState<StaticState>(hwnd);
      // A picture is returned only for the type it was stored with: an icon set by STM_SETICON
      // answers STM_GETIMAGE with IMAGE_ICON but gives 0 for IMAGE_BITMAP.
      return state->image_type == wparam ? reinterpret_cast<LRESULT>(state->image) : 0;
    }
    case STM_SETICON:
      return SetImage(hwnd, IMAGE_ICON, reinterpret_cast<HANDLE>(wparam));
    case STM_GETICON: {
      auto* state = ControlState<StaticState>(hwnd);
      return state->image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(state->image) : 0;
    }
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SETTEXT:
      // DefWindowProcA stores the text; the control is then repainted with erase, since the new
      // text may be shorter than the old.
      DefWindowProcA(hwnd, msg, wparam, lparam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_NCDESTROY:
      FreeControlState<StaticState>(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace kt::ui::detail
