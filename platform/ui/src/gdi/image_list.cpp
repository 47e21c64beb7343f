// Image lists: images of one size cut from strips, each with its mask.
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "gdi_objects.h"
#include "handle_table.h"
#include "win32/images.h"

namespace kt::ui::detail {
namespace {

// When a source has pixels, both vectors hold cx × cy entries, one per pixel.
struct Image {
  std::vector<COLORREF> pixels;  // empty when the source had none
  std::vector<bool> transparent;
};

// cx and cy are the size of every image in the list. flags and grow are stored; background changes
// only through ImageList_SetBkColor.
struct ImageList {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  int grow = 0;
  COLORREF background = CLR_NONE;
  std::vector<Image> images;
};

// Handles start at 0x80000. The table's lock also guards the contents of every list.
HandleTable<ImageList>& Lists() {
  static auto* t = new HandleTable<ImageList>(0x80000);  // lives until exit
  return *t;
}

std::shared_ptr<ImageList> Find(HIMAGELIST list) { return Lists().Find(list); }

// Cuts `bitmap` into images; `mask_color` CLR_NONE: nothing transparent.
int AddCut(HIMAGELIST handle, HBITMAP bitmap, COLORREF mask_color) {
  auto list = Find(handle);
  auto bm = FindGdiObject(bitmap);
  // The lookups happen before the lock is taken, because Find takes that same non-recursive mutex.
  if (!list || !bm || bm->type != OBJ_BITMAP || list->cx <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  std::lock_guard<std::mutex> g(Lists().Mutex());
  const int first = static_cast<int>(list->images.size());
  // Only whole images are cut. A 40-pixel-wide strip with cx 16 gives 2 images and drops the last
  // 8 columns.
  const int count = bm->width / list->cx;
  for (int i = 0; i < count; ++i) {
    Image image;
    // A bitmap with no pixels, such as a measured JPEG, adds images whose pixel vectors are empty.
    if (!bm->pixels.empty()) {
      const std::size_t n = static_cast<std::size_t>(list->cx) * static_cast<std::size_t>(list->cy);
      image.pixels.assign(n, 0);
      image.transparent.assign(n, true);  // outside the bitmap's height
      // Rows below the bitmap's height stay transparent. Image i takes columns i × cx to i × cx +
      // cx - 1 of the strip.
      for (int y = 0; y < list->cy && y < bm->height; ++y) {
        for (int x = 0; x < list->cx; ++x) {
          const COLORREF c = bm->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bm->width) +
                                        static_cast<std::size_t>(i * list->cx + x)];
          const std::size_t at = static_cast<std::size_t>(y * list->cx + x);
          image.pixels[at] = c;
          image.transparent[at] = mask_color != CLR_NONE && c == mask_color;
        }
      }
    }
    list->images.push_back(std::move(image));
  }
  // Returns the index of the first image added, or -1 when the strip is narrower than cx.
  return count > 0 ? first : -1;
}

}  // namespace
}  // namespace kt::ui::detail

using namespace kt::ui::detail;

// Each side must be 1 to 4096. The initial count is ignored.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int /*initial*/, int grow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_shared<ImageList>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  list->grow = grow;
  return Lists().Add<HIMAGELIST>(std::move(list));
}

// Erasing the handle drops only the table's reference. A list already fetched by another call
// stays alive until that call ends.
BOOL ImageList_Destroy(HIMAGELIST list) { return Lists().Erase(list) ? TRUE : FALSE; }

int ImageList_GetImageCount(HIMAGELIST handle) {
  auto list = Find(handle);
  if (!list) return 0;
  std::lock_guard<std::mutex> g(Lists().Mutex());
  return static_cast<int>(list->images.size());
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
  auto list = Find(handle);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

// The mask bitmap is ignored, so no pixel is transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP /*mask*/) { return AddCut(list, image, CLR_NONE); }

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_color) {
  return AddCut(list, image, mask_color);
}

// Checks only that the icon resolves, then adds an image with no pixels.
int ImageList_AddIcon(HIMAGELIST handle, HICON icon) {
  auto list = Find(handle);
  if (!list || !kt::ui::GetIconInfoOf(icon, nullptr)) return -1;
  std::lock_guard<std::mutex> g(Lists().Mutex());
  list->images.push_back(Image{});
  return static_cast<int>(list->images.size()) - 1;
}

// An index of -1 clears the whole list. Any other removal shifts the later indexes down by one.
BOOL ImageList_Remove(HIMAGELIST handle, int index) {
  auto list = Find(handle);
  if (!list) return FALSE;
  std::lock_guard<std::mutex> g(Lists().Mutex());
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

// Returns the previous background colour, or CLR_NONE for a bad handle.
COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
  auto list = Find(handle);
  if (!list) return CLR_NONE;
  std::lock_guard<std::mutex> g(Lists().Mutex());
  return std::exchange(list->background, color);
}

// Nothing is drawn here: an image op covering cx × cy at (x, y) is recorded on the context. The
// count check takes the lock on its own, through ImageList_GetImageCount.
BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC hdc, int x, int y, UINT style) {
  auto list = Find(handle);
  if (!list || index < 0 || index >= ImageList_GetImageCount(handle)) return FALSE;
  kt::ui::DrawOp op;
  op.kind = "image";
  op.rect = RECT{x, y, x + list->cx, y + list->cy};
  op.image = index;
  op.flags = style;
  op.source = handle;
  kt::ui::RecordDrawOp(hdc, std::move(op));
  return TRUE;
}

// Returns false for a bad index, a point outside cx × cy, or an image without pixels.
bool kt::ui::GetImageListPixel(HIMAGELIST handle, int index, int x, int y, COLORREF* color,
                               bool* transparent) {
  auto list = Find(handle);
  if (!list) return false;
  std::lock_guard<std::mutex> g(Lists().Mutex());
  if (index < 0 || index >= static_cast<int>(list->images.size()) || x < 0 || y < 0 || x >= list->cx ||
      y >= list->cy) {
    return false;
  }
  const Image& image = list->images[static_cast<std::size_t>(index)];
  if (image.pixels.empty()) return false;
  // Pixels are stored row by row: (x, y) sits at y × cx + x.
  const std::size_t at = static_cast<std::size_t>(y * list->cx + x);
  if (color) *color = image.pixels[at];
  if (transparent) *transparent = image.transparent[at];
  return true;
}
