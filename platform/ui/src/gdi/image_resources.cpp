// Bitmaps and icons: resources by module and id, bitmaps from files.
#include <fstream>
#include <map>
#include <mutex>

#include "gdi_objects.h"
#include "handle_table.h"
#include "win32/images.h"

namespace kt::ui::detail {
namespace {

// Image files larger than this are refused.
constexpr std::streamoff kMaxImageFile = 64LL << 20;

// A registered bitmap, kept by value: pixels are row-major with exactly width × height entries,
// which RegisterBitmapResource checks before storing.
struct BitmapResource {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 24;
  std::vector<COLORREF> pixels;
};

// What an icon handle refers to: the resource id and the size the icon was loaded at.
struct Icon {
  UINT id = 0;
  int width = 32;
  int height = 32;
};

// The registry of resources, keyed by (module, id), with one mutex for both maps; the loaders fall
// back to a null-module key when a module has no entry of its own.
struct Resources {
  std::mutex lock;
  std::map<std::pair<HINSTANCE, UINT>, BitmapResource> bitmaps;
  std::map<std::pair<HINSTANCE, UINT>, bool> icons;
};

// Built on the first call; initialisation of a function-local static is thread-safe, and the
// object is never deleted.
Resources& Res() {
  static Resources* r = new Resources;  // lives until exit
  return *r;
}

// Ids that count as found without being registered, but only when the caller passes a null module.
bool IsStandardIcon(UINT id) { return (id >= 32512 && id <= 32518) || id == 32649 || id == 32650; }

// Holds the icon handles given out by NewIcon; GetIconInfoOf looks them up and DestroyIcon removes
// them.
HandleTable<Icon>& Icons() {
  static auto* t = new HandleTable<Icon>(0x60000);  // lives until exit
  return *t;
}

// Every call makes a fresh handle, even for the same id and size, so each one must be destroyed on
// its own.
HICON NewIcon(UINT id, int cx, int cy) {
  return Icons().Add<HICON>(std::make_shared<Icon>(Icon{id, cx, cy}));
}

// Only integer ids are accepted; string names fail. The lookup order is: a standard id with a null
// module, then (module, id), then (nullptr, id). For example, an icon registered as (nullptr, 100)
// is found for any module.
HICON LoadIconResource(HINSTANCE module, LPCSTR name, int cx, int cy) {
  if (!name || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  bool found = IsStandardIcon(id) && !module;
  {
    Resources& r = Res();
    std::lock_guard<std::mutex> g(r.lock);
    found = found || r.icons.count({module, id}) || r.icons.count({nullptr, id});
  }
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Sizes of zero or below become 32.
  return NewIcon(id, cx > 0 ? cx : 32, cy > 0 ? cy : 32);
}

// Looks up the module's own entry first and then the null-module entry; string names fail like
// they do for icons.
HBITMAP LoadBitmapResource(HINSTANCE module, LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  // The copy is taken under the lock so that MakeBitmap runs without it and the registered entry
  // stays whole for later loads.
  BitmapResource copy;
  {
    Resources& r = Res();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.bitmaps.find({module, id});
    if (it == r.bitmaps.end()) it = r.bitmaps.find({nullptr, id});
    if (it == r.bitmaps.end()) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    copy = it->second;
  }
  return MakeBitmap(copy.width, copy.height, copy.bits_per_pixel, std::move(copy.pixels));
}

HBITMAP LoadBitmapFile(LPCSTR path) {
  // Opening at the end makes tellg report the file size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const std::streamoff size = in.tellg();
  // Empty files fail here, as do files over 64 << 20 = 67,108,864 bytes, before anything is
  // allocated.
  if (size <= 0 || size > kMaxImageFile) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  // Reading has to start at the beginning, because the stream was opened positioned at the end.
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  DecodedImage image;
  // The format is whatever DecodeImageFile accepts, not only BMP.
  if (!DecodeImageFile(bytes, &image)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return MakeBitmap(image.width, image.height, image.bits_per_pixel, std::move(image.pixels));
}

}  // namespace
}  // namespace kt::ui::detail

using namespace kt::ui::detail;

// Only data that starts with "BM" is decoded; the decoded bits_per_pixel is dropped, and the
// second overload stores every bitmap as 24.
bool kt::ui::RegisterBitmapResource(HINSTANCE module, UINT id, std::span<const unsigned char> bmp_file) {
  DecodedImage image;
  const bool bmp = bmp_file.size() >= 2 && bmp_file[0] == 'B' && bmp_file[1] == 'M';
  if (!bmp || !DecodeImageFile(bmp_file, &image)) return false;
  return RegisterBitmapResource(module, id, image.width, image.height, std::move(image.pixels));
}

// The size_t multiplication keeps large dimensions from overflowing int. A second registration
// under the same (module, id) replaces the first one.
bool kt::ui::RegisterBitmapResource(HINSTANCE module, UINT id, int width, int height,
                                    std::vector<COLORREF> pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  Resources& r = Res();
  std::lock_guard<std::mutex> g(r.lock);
  r.bitmaps[{module, id}] = BitmapResource{width, height, 24, std::move(pixels)};
  return true;
}

// Registering the same icon twice is harmless; only presence of the key matters to
// LoadIconResource.
void kt::ui::RegisterIconResource(HINSTANCE module, UINT id) {
  Resources& r = Res();
  std::lock_guard<std::mutex> g(r.lock);
  r.icons[{module, id}] = true;
}

// info may be null, which just tests whether the handle is live.
bool kt::ui::GetIconInfoOf(HICON icon, IconInfo* info) {
  auto found = Icons().Find(icon);
  if (!found) return false;
  if (info) *info = IconInfo{found->id, found->width, found->height};
  return true;
}

bool kt::ui::GetBitmapPixel(HBITMAP bitmap, int x, int y, COLORREF* color) {
  auto o = FindGdiObject(bitmap);
  if (!o || o->type != OBJ_BITMAP || o->pixels.empty() || x < 0 || y < 0 || x >= o->width || y >= o->height) {
    return false;
  }
  // Row-major index: in a 10-pixel-wide bitmap, (x 3, y 2) reads pixels[23].
  if (color)
    *color = o->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(o->width) +
                       static_cast<std::size_t>(x)];
  return true;
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) { return LoadBitmapResource(module, name); }

// For bitmaps, LR_LOADFROMFILE makes name a file path. Icons and cursors come only from resources.
// A cx or cy of 0 becomes 32, and negative values become 32 in LoadIconResource.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (type) {
    case IMAGE_BITMAP:
      return (flags & LR_LOADFROMFILE) ? LoadBitmapFile(name) : LoadBitmapResource(module, name);
    case IMAGE_ICON:
    case IMAGE_CURSOR:
      if (flags & LR_LOADFROMFILE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
      }
      return LoadIconResource(module, name, cx ? cx : 32, cy ? cy : 32);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HICON LoadIconA(HINSTANCE module, LPCSTR name) { return LoadIconResource(module, name, 32, 32); }

// Cursors share the icon table, so DestroyCursor can go through DestroyIcon.
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) { return LoadIconResource(module, name, 32, 32); }

HICON CopyIcon(HICON icon) {
  kt::ui::IconInfo info;
  if (!kt::ui::GetIconInfoOf(icon, &info)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Makes a new handle with the same id and size, independent of the original's lifetime.
  return NewIcon(info.id, info.width, info.height);
}

// FALSE for an unknown or already destroyed handle.
BOOL DestroyIcon(HICON icon) { return Icons().Erase(icon) ? TRUE : FALSE; }

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// Paints nothing: it records an "icon" operation covering the icon's stored size at (x, y), with
// the resource id as the image.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  kt::ui::IconInfo info;
  if (!kt::ui::GetIconInfoOf(icon, &info)) return FALSE;
  kt::ui::DrawOp op;
  op.kind = "icon";
  op.rect = RECT{x, y, x + info.width, y + info.height};
  op.image = static_cast<int>(info.id);
  kt::ui::RecordDrawOp(hdc, std::move(op));
  return TRUE;
}
