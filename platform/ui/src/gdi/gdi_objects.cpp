// GDI objects: the handle table, stock objects, system colours, the font model.
#include "gdi_objects.h"

#include <algorithm>
#include <cstring>

#include "handle_table.h"

namespace kt::ui::detail {
namespace {

// The one table for made GDI objects. Its handles start at 0x20000, above the stock range (0x10000
// to 0x100FF) and the system brush range from 0x10100, so a made handle never equals a fixed one.
// It is made with new and never deleted, so it stays usable while other statics are destroyed at
// exit.
HandleTable<GdiObject>& Table() {
  static auto* table = new HandleTable<GdiObject>(0x20000);  // lives until exit
  return *table;
}

// Stock objects and system colour brushes have fixed handles below the
// first handle of a made object.
constexpr std::uintptr_t kStockBase = 0x10000;
// System brush handles are kSysBrushBase plus a colour index. Because kStockBase + 0x100 equals
// this base, the stock range ends exactly where the brushes begin.
constexpr std::uintptr_t kSysBrushBase = 0x10100;

// The classic colour scheme.
constexpr COLORREF kSysColors[] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(180, 180, 180), RGB(0, 0, 128)};
// The count comes from the array itself: 27 entries, so valid indexes are 0 to 26. It bounds
// GetSysColor, GetSysColorBrush and the system brush range in FindGdiObject.
constexpr int kSysColorCount = static_cast<int>(sizeof kSysColors / sizeof kSysColors[0]);

// Builds a new stock object for a stock index. The two lambdas set the type together with its
// matching fields. An index with no case returns null, and that null is what makes GetStockObject
// reject it.
std::shared_ptr<GdiObject> MakeStock(int index) {
  auto o = std::make_shared<GdiObject>();
  o->stock = true;
  auto brush = [&](COLORREF c, UINT style = BS_SOLID) {
    o->type = OBJ_BRUSH;
    o->brush = LOGBRUSH{style, c, 0};
  };
  auto pen = [&](COLORREF c, int style = PS_SOLID) {
    o->type = OBJ_PEN;
    o->pen_color = c;
    o->pen_style = style;
  };
  switch (index) {
    case WHITE_BRUSH:
      brush(RGB(255, 255, 255));
      break;
    case LTGRAY_BRUSH:
      brush(RGB(192, 192, 192));
      break;
    case GRAY_BRUSH:
      brush(RGB(128, 128, 128));
      break;
    case DKGRAY_BRUSH:
      brush(RGB(64, 64, 64));
      break;
    case BLACK_BRUSH:
      brush(RGB(0, 0, 0));
      break;
    case NULL_BRUSH:
      brush(0, BS_NULL);
      break;
    case WHITE_PEN:
      pen(RGB(255, 255, 255));
      break;
    case BLACK_PEN:
      pen(RGB(0, 0, 0));
      break;
    case NULL_PEN:
      pen(0, PS_NULL);
      break;
    // Both fonts start from DefaultFont. SYSTEM_FONT differs only in its bold weight.
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      o->type = OBJ_FONT;
      o->font = DefaultFont();
      if (index == SYSTEM_FONT) o->font.lfWeight = FW_BOLD;
      break;
    default:
      return nullptr;
  }
  return o;
}

}  // namespace

// A made object is found in the table directly. A handle in the stock or system brush range is
// built on first lookup and stored under that same fixed handle. Any other unknown handle gives
// null.
std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle) {
  if (auto found = Table().Find(handle)) return found;
  const auto key = reinterpret_cast<std::uintptr_t>(handle);
  std::shared_ptr<GdiObject> made;
  // The range holds 256 stock indexes, but MakeStock returns null for any index without a case.
  if (key >= kStockBase && key < kStockBase + 0x100) {
    made = MakeStock(static_cast<int>(key - kStockBase));
  } else if (key >= kSysBrushBase && key < kSysBrushBase + kSysColorCount) {
    made = std::make_shared<GdiObject>();
    made->stock = true;
    made->type = OBJ_BRUSH;
    made->brush = LOGBRUSH{BS_SOLID, kSysColors[key - kSysBrushBase], 0};
  }
  // Unknown handles stop here. Otherwise try_emplace runs under the table lock, so if two threads
  // build the same stock object at once, both get whichever one was inserted first.
  if (!made) return nullptr;
  // Stock objects are made on first use; the first one made stays.
  return Table().WithMap([&](auto& objects) { return objects.try_emplace(key, made).first->second; });
}

// Kept apart from the table's own lock. Like the table, it is allocated once and never freed.
std::mutex& GdiMutex() {
  static auto* mutex = new std::mutex;  // lives until exit
  return *mutex;
}

// Registers the object under the next handle, counting from 0x20000 in steps of 4.
HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object) { return Table().Add<HGDIOBJ>(std::move(object)); }

// Callers pass width × height pixels, row by row from the top. They are stored as given.
HBITMAP MakeBitmap(int width, int height, int bits_per_pixel, std::vector<COLORREF> pixels) {
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_BITMAP;
  o->width = width;
  o->height = height;
  o->bits_per_pixel = bits_per_pixel;
  o->pixels = std::move(pixels);
  return static_cast<HBITMAP>(AddGdiObject(std::move(o)));
}

// Built once, on first call. Because strncpy copies at most LF_FACESIZE - 1 characters into a
// zeroed struct, the name always ends in a zero. A height of -11 gives a tmHeight of 12 in
// FontMetrics.
const LOGFONTA& DefaultFont() {
  static const LOGFONTA font = [] {
    LOGFONTA f{};
    f.lfHeight = -11;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(f.lfFaceName, "Sans", LF_FACESIZE - 1);
    return f;
  }();
  return font;
}

// Metrics are derived from the height alone. For lfHeight -11: tmHeight is 11 + 11/8 = 12, descent
// is 2, ascent is 10, each leading is 1, and the average width is (24 + 2)/5 = 5. A weight of 600
// or more widens it to 6. A zero height gives a tmHeight of 16, and a positive height is used as
// it is.
TEXTMETRICA FontMetrics(const LOGFONTA& font) {
  TEXTMETRICA m{};
  const LONG h = font.lfHeight;
  m.tmHeight = h > 0 ? h : h < 0 ? -h + (-h) / 8 : 16;
  m.tmDescent = m.tmHeight / 5;
  m.tmAscent = m.tmHeight - m.tmDescent;
  m.tmInternalLeading = m.tmHeight / 8;
  m.tmExternalLeading = m.tmHeight / 8;
  m.tmAveCharWidth = font.lfWidth > 0 ? font.lfWidth : (2 * m.tmHeight + 2) / 5;
  if (font.lfWeight >= 600) ++m.tmAveCharWidth;
  m.tmMaxCharWidth = m.tmAveCharWidth;
  // A zero weight is reported as FW_NORMAL.
  m.tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
  m.tmDigitizedAspectX = 96;
  m.tmDigitizedAspectY = 96;
  m.tmFirstChar = ' ';
  m.tmLastChar = '~';
  m.tmDefaultChar = '?';
  m.tmBreakChar = ' ';
  m.tmItalic = font.lfItalic;
  m.tmUnderlined = font.lfUnderline;
  m.tmStruckOut = font.lfStrikeOut;
  m.tmCharSet = font.lfCharSet;
  return m;
}

// Counts each byte as the average width and a tab as eight widths. With the default font, "a\tb"
// gives 5 + 40 + 5 = 50.
int TextWidth(const LOGFONTA& font, const std::string& text) {
  const int w = FontMetrics(font).tmAveCharWidth;
  int width = 0;
  for (char c : text) width += c == '\t' ? 8 * w : w;
  return width;
}

}  // namespace kt::ui::detail

using namespace kt::ui::detail;

// Copies the whole LOGFONTA, then zeroes the last byte of the face name so it always ends inside
// the array.
HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_FONT;
  o->font = *font;
  o->font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(AddGdiObject(std::move(o)));
}

// The arguments are packed in LOGFONTA field order. The BYTE casts keep only the low 8 bits of
// each value. A null face leaves the name empty; a long one is cut to LF_FACESIZE - 1 characters.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                  DWORD quality, DWORD pitch_and_family, LPCSTR face) {
  LOGFONTA f{height,
             width,
             escapement,
             orientation,
             weight,
             static_cast<BYTE>(italic),
             static_cast<BYTE>(underline),
             static_cast<BYTE>(strike_out),
             static_cast<BYTE>(charset),
             static_cast<BYTE>(out_precision),
             static_cast<BYTE>(clip_precision),
             static_cast<BYTE>(quality),
             static_cast<BYTE>(pitch_and_family),
             {}};
  if (face) std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&f);
}

// Stores the caller's LOGBRUSH exactly as given, with any style.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_BRUSH;
  o->brush = *brush;
  return static_cast<HBRUSH>(AddGdiObject(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH b{BS_SOLID, color, 0};
  return CreateBrushIndirect(&b);
}

// Only the style and colour are kept; the width is ignored.
HPEN CreatePen(int style, int /*width*/, COLORREF color) {
  auto o = std::make_shared<GdiObject>();
  o->type = OBJ_PEN;
  o->pen_style = style;
  o->pen_color = color;
  return static_cast<HPEN>(AddGdiObject(std::move(o)));
}

// The context is ignored. The product is taken in long long so that large sides cannot overflow
// int, and the cap of 1 << 26 pixels matches ImageSizeOk. A zero side is allowed and gives an
// empty pixel vector. Pixels start at 0, with 32 bits each.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width < 0 || height < 0 || static_cast<long long>(width) * height > (1LL << 26)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeBitmap(
      width, height, 32,
      std::vector<COLORREF>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0));
}

// The handle is kStockBase + index. FindGdiObject builds the object on first use, so any handle
// returned here already resolves. A negative index gives null.
HGDIOBJ GetStockObject(int index) {
  HGDIOBJ h = reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<std::uintptr_t>(index));
  return index >= 0 && FindGdiObject(h) ? h : nullptr;
}

// Fixed handles from kStockBase up to kSysBrushBase + 0xFF report success and are never erased, so
// they keep resolving. Erasing a made object drops only the table's shared_ptr; callers still
// holding one keep the object alive.
BOOL DeleteObject(HGDIOBJ object) {
  const auto key = reinterpret_cast<std::uintptr_t>(object);
  if (key >= kStockBase && key < kSysBrushBase + 0x100) return TRUE;
  return Table().Erase(object) ? TRUE : FALSE;
}

// Copies at most `size` bytes and returns the count copied. That count is capped by `size` even
// when `out` is null. Pens and other types return 0.
int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  auto o = FindGdiObject(object);
  if (!o || size < 0) return 0;
  auto copy = [&](const void* from, std::size_t n) {
    n = std::min<std::size_t>(n, static_cast<std::size_t>(size));
    if (out) std::memcpy(out, from, n);
    return static_cast<int>(out ? n : std::min<std::size_t>(n, INT32_MAX));
  };
  switch (o->type) {
    case OBJ_FONT:
      return copy(&o->font, sizeof o->font);
    case OBJ_BRUSH:
      return copy(&o->brush, sizeof o->brush);
    case OBJ_BITMAP: {
      // Row bytes are rounded up to an even count. For example, 10 pixels at 24 bits is (240 +
      // 15)/16 × 2 = 30 bytes. bmBits stays null because the pixels are not exposed.
      BITMAP bm{0,         o->width,
                o->height, ((o->width * o->bits_per_pixel + 15) / 16) * 2,
                1,         static_cast<WORD>(o->bits_per_pixel),
                nullptr};
      return copy(&bm, sizeof bm);
    }
    default:
      return 0;
  }
}

// Returns 0 for an unknown handle. A fixed handle is built here if it has not been built yet.
DWORD GetObjectType(HGDIOBJ object) {
  auto o = FindGdiObject(object);
  return o ? o->type : 0;
}

// Any index out of range gives 0.
DWORD GetSysColor(int index) { return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0; }

// Computes the handle without touching the table; the brush object is built when that handle is
// first looked up.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return nullptr;
  return reinterpret_cast<HBRUSH>(kSysBrushBase + static_cast<std::uintptr_t>(index));
}

// Counts only non-stock entries, so stock objects built on lookup leave the count unchanged.
std::size_t kt::ui::LiveGdiObjects() {
  return Table().WithMap([](const auto& objects) {
    return static_cast<std::size_t>(
        std::count_if(objects.begin(), objects.end(), [](const auto& e) { return !e.second->stock; }));
  });
}
