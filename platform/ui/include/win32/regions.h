// Regions (headless): sets of rectangles behind GDI handles, made from
// rectangles or from RGNDATA with a scaling transform, combined, moved,
// tested and framed on a device context; a window keeps the region it is
// given (SetWindowRgn). Region handles are GDI objects: DeleteObject frees
// them and GetObjectType answers OBJ_REGION.
//
//   HRGN outline = ExtCreateRegion(&scale, size, data);   // rectangles only
//   OffsetRgn(outline, 10, 20);
//   SetROP2(screen, R2_NOT);
//   FrameRgn(screen, outline, brush, 2, 2);               // recorded
#pragma once

#include "win32/gdi.h"

#define OBJ_REGION 8

// Region types (also the results of CombineRgn, OffsetRgn and GetRgnBox).
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// CombineRgn modes.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// RGNDATAHEADER.iType.
#define RDH_RECTANGLES 1

// Raster operations of SetROP2.
#define R2_BLACK 1
#define R2_NOT 6
#define R2_COPYPEN 13
#define R2_WHITE 16

struct XFORM {
  float eM11;
  float eM12;
  float eM21;
  float eM22;
  float eDx;
  float eDy;
};

struct RGNDATAHEADER {
  DWORD dwSize;  // 32
  DWORD iType;   // RDH_RECTANGLES
  DWORD nCount;  // rectangles that follow
  DWORD nRgnSize;
  RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

// The header and then nCount RECTs (16 bytes each).
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};

HRGN CreateRectRgn(int left, int top, int right, int bottom);
// A region from `count` bytes of `data`: the header (dwSize 32, type
// RDH_RECTANGLES) and its rectangles, each corner mapped by `transform`
// (null: unchanged) and rounded. Only scaling and offsets are taken: a
// transform with shear, a short or malformed block gives NULL with
// ERROR_INVALID_PARAMETER.
HRGN ExtCreateRegion(const XFORM* transform, DWORD count, const RGNDATA* data);
// `dest` becomes `src1` combined with `src2` (`src2` unused for RGN_COPY);
// the type of the result, or ERROR for a bad handle or mode.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, LPRECT box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL EqualRgn(HRGN a, HRGN b);
// Frames the region `width` by `height` pixels with the brush, in the
// context's raster operation (recorded as a "frame-region" operation).
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
// The raster operation of the context's drawing; the previous one, 0 on failure.
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);

// The window's region in window co-ordinates; the window owns it from then
// on (and deletes the one it had). NULL: the window is rectangular again.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window's region into `region`: its type, or ERROR when the
// window has none.
int GetWindowRgn(HWND hwnd, HRGN region);

namespace kt::ui {

// The rectangles of a region (empty for a bad handle or an empty region).
std::vector<RECT> RegionRects(HRGN region);
// The device contexts not released or deleted yet.
std::size_t LiveDeviceContexts();

}  // namespace kt::ui
