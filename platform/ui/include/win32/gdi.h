// Drawing (headless): device contexts that record what is drawn, GDI objects
// (fonts, brushes, pens, bitmaps), system colours, 96 dots per inch.
//
// Every operation drawn into a window's device context is appended to that
// window's draw log (kt::ui::DrawnOps); a memory context keeps its own
// (kt::ui::DcOps). Nothing is rasterised.
//
// Fonts follow one fixed model, so that layouts are deterministic:
//   cell height H = lfHeight when positive, |lfHeight| + |lfHeight| / 8 when
//   negative (a character height), 16 when 0;
//   ascent = H - H / 5, descent = H / 5, internal leading = H / 8,
//   external leading = H / 8;
//   every character is as wide as the average width: lfWidth when positive,
//   else (2 H + 2) / 5; one more for weights of 600 and above; a tab counts
//   as 8 characters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win32/window.h"

using COLORREF = DWORD;
using LPCOLORREF = COLORREF*;
#define RGB(r, g, b)                                                                              \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c)&0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#define CLR_INVALID 0xFFFFFFFFu
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

struct HDC__;
using HDC = HDC__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HRGN__;
using HRGN = HRGN__*;
using HGDIOBJ = void*;

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// GetDeviceCaps.
#define TECHNOLOGY 2
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// DrawText flags.
#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_NOCLIP 0x00000100u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_PATH_ELLIPSIS 0x00004000u
#define DT_END_ELLIPSIS 0x00008000u
#define DT_MODIFYSTRING 0x00010000u
#define DT_WORD_ELLIPSIS 0x00040000u

// DrawFrameControl.
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFCS_SCROLLSIZEGRIP 0x0008u
#define DFCS_BUTTONCHECK 0x0000u
#define DFCS_BUTTONRADIO 0x0004u
#define DFCS_BUTTONPUSH 0x0010u
#define DFCS_INACTIVE 0x0100u
#define DFCS_PUSHED 0x0200u
#define DFCS_CHECKED 0x0400u
#define DFCS_FLAT 0x4000u

// System colours (GetSysColor, GetSysColorBrush, a window class's
// background as index + 1).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_3DFACE COLOR_BTNFACE

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

// Font weights, character sets and the face name length.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define LF_FACESIZE 32

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTA;
using LPLOGFONTA = LOGFONTA*;
using LPLOGFONT = LOGFONTA*;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  char tmFirstChar;
  char tmLastChar;
  char tmDefaultChar;
  char tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICA;
using LPTEXTMETRICA = TEXTMETRICA*;

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Device contexts.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Begins painting: a context for the window, its update region validated.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HWND WindowFromDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);

// Objects.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                  DWORD quality, DWORD pitch_and_family, LPCSTR face);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HPEN CreatePen(int style, int width, COLORREF color);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Stock objects and system colour brushes are never deleted (TRUE, no-op).
BOOL DeleteObject(HGDIOBJ object);
// LOGFONTA of a font, BITMAP of a bitmap, LOGBRUSH of a brush: the bytes
// written (at most `size`), 0 for a bad handle.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_BITMAP 7
DWORD GetObjectType(HGDIOBJ object);

// Colours.
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);

// Text.
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size);
// Returns the height of the text drawn (or measured with DT_CALCRECT); 0 on
// failure. `length` -1: up to the terminator.
int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);

// Shapes.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state);
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
#define SRCCOPY 0x00CC0020u
BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);

inline HFONT CreateFontIndirect(const LOGFONTA* f) { return CreateFontIndirectA(f); }
inline int GetObject(HGDIOBJ o, int s, LPVOID out) { return GetObjectA(o, s, out); }
inline BOOL GetTextMetrics(HDC h, LPTEXTMETRICA m) { return GetTextMetricsA(h, m); }
inline BOOL GetTextExtentPoint32(HDC h, LPCSTR t, int n, LPSIZE s) {
  return GetTextExtentPoint32A(h, t, n, s);
}
inline int DrawText(HDC h, LPCSTR t, int n, LPRECT r, UINT f) { return DrawTextA(h, t, n, r, f); }
inline BOOL TextOut(HDC h, int x, int y, LPCSTR t, int n) { return TextOutA(h, x, y, t, n); }

namespace kt::ui {

struct DecodedImage;

// One recorded drawing operation.
struct DrawOp {
  std::string kind;        // "fill", "frame", "rectangle", "line", "text", "frame-control",
                           // "focus-rect", "icon", "image", "blt", "frame-region"
  RECT rect{};             // where (for "text": the rectangle the text occupies)
  RECT clip{};             // "text": the rectangle DrawText was given, which bounds it
                           // unless the format has DT_NOCLIP
  std::string text;        // "text": the text as shown (prefixes and ellipsis applied)
  std::string whole_text;  // "text" with an ellipsis format: its lines before the ellipsis
  UINT flags = 0;          // DrawText format, frame-control type << 16 | state, image-list draw style,
                           // "frame-region": the raster operation (SetROP2)
  COLORREF color = 0;      // fill/brush colour, or the text colour
  COLORREF background = 0;
  int background_mode = OPAQUE;
  std::string font_face;  // "text": the selected font
  LONG font_height = 0;   // its cell height
  LONG font_weight = 0;
  bool font_underline = false;
  int image = -1;                // "image": index in the image list; "icon": icon resource id
  const void* source = nullptr;  // "image": the image list; "picture": the IPicture
  // "picture": its decoded image, kept for as long as the operation is, so
  // that a replay after the picture's release still has its pixels.
  std::shared_ptr<const DecodedImage> picture;
  // "frame-region": the region's rectangles (rect: their bounds) and the
  // frame's width and height.
  std::vector<RECT> region;
  SIZE frame_size{};
};

// The operations drawn into `hwnd` (through any of its contexts) since the
// last ClearDrawnOps.
std::vector<DrawOp> DrawnOps(HWND hwnd);
void ClearDrawnOps(HWND hwnd);
// The operations drawn into a context that belongs to no window.
std::vector<DrawOp> DcOps(HDC hdc);
// Appends an operation to the log of `hdc` (for the image lists and icons).
void RecordDrawOp(HDC hdc, DrawOp op);
// The live GDI objects (fonts, brushes, pens, bitmaps), without stock ones.
std::size_t LiveGdiObjects();
// A DC that reports itself as a printer (for code that measures on one).
HDC CreatePrinterDC();

}  // namespace kt::ui
