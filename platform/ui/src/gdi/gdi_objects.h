// The GDI object table: fonts, brushes, pens and bitmaps behind handles.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/gdi.h"

namespace kt::ui::detail {

struct GdiObject {
  DWORD type = 0;  // OBJ_FONT, OBJ_BRUSH, OBJ_PEN, OBJ_BITMAP, OBJ_REGION
  bool stock = false;
  LOGFONTA font{};
  LOGBRUSH brush{};
  int pen_style = PS_SOLID;
  COLORREF pen_color = 0;
  // Bitmaps: size, colour depth and pixels (row by row from the top), or no
  // pixels when only the size is known (GIF and JPEG).
  int width = 0;
  int height = 0;
  int bits_per_pixel = 24;
  std::vector<COLORREF> pixels;
  // Regions: non-overlapping rectangles.
  std::vector<RECT> rects;
};

// Looks up a live object; null for a bad handle.
std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle);
HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object);

// A bitmap object made from decoded pixels.
HBITMAP MakeBitmap(int width, int height, int bits_per_pixel, std::vector<COLORREF> pixels);

// The rectangles of a region object, under the table's care (null when
// `handle` is no region).
std::shared_ptr<GdiObject> FindRegion(HGDIOBJ handle);
// Guards the contents of region objects (never held while the table is asked).
std::mutex& GdiMutex();

// The font model (see win32/gdi.h).
TEXTMETRICA FontMetrics(const LOGFONTA& font);
int TextWidth(const LOGFONTA& font, const std::string& text);
// The default font of a context.
const LOGFONTA& DefaultFont();

}  // namespace kt::ui::detail
