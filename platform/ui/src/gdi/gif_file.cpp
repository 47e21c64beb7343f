// GIF files decoded through giflib, read from memory and never past the
// bytes given. Only the first image is decoded (a help picture or logo; the
// frames after it are animation); it is placed on the file's logical screen,
// whose pixels it does not cover are transparent, as are the pixels of the
// transparent colour its graphic control names.
#include "gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace kt::ui::detail {
namespace {

struct MemoryReader {
  std::span<const unsigned char> bytes;
  std::size_t at = 0;
};

// giflib's input: at most `want` bytes, fewer at the end of the data (which
// giflib takes as a read error).
int ReadMemory(GifFileType* gif, GifByteType* into, int want) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  if (want <= 0) return 0;
  const std::size_t count = std::min(static_cast<std::size_t>(want), reader->bytes.size() - reader->at);
  std::memcpy(into, reader->bytes.data() + reader->at, count);
  reader->at += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Skips an extension's remaining sub-blocks; a graphic control updates
// `transparent_index` (-1: none). A malformed graphic control is ignored.
bool ReadExtension(GifFileType* gif, int* transparent_index) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock control{};
    *transparent_index = DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK
                             ? control.TransparentColor
                             : NO_TRANSPARENT_COLOR;
  }
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// The rows in the order an image stores them: in four passes when interlaced.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  return order;
}

// The image's colour indexes in stored row order. Rows are appended as they
// decode, so a file that ends early fails before its full size is allocated.
bool ReadIndexes(GifFileType* gif, std::vector<GifPixelType>* indexes) {
  const GifImageDesc& desc = gif->Image;
  const auto width = static_cast<std::size_t>(desc.Width);
  for (int row = 0; row < desc.Height; ++row) {
    const std::size_t at = indexes->size();
    indexes->resize(at + width);
    if (DGifGetLine(gif, indexes->data() + at, desc.Width) == GIF_ERROR) return false;
  }
  return true;
}

}  // namespace

bool DecodeGif(std::span<const unsigned char> bytes, DecodedImage* out) {
  MemoryReader reader{bytes, 0};
  GifHandle gif(DGifOpen(&reader, ReadMemory, nullptr));
  if (!gif || !ImageSizeOk(gif->SWidth, gif->SHeight)) return false;
  int transparent_index = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return false;
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    if (record != EXTENSION_RECORD_TYPE) return false;  // the end, or no record: no image
    if (!ReadExtension(gif.get(), &transparent_index)) return false;
  }
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
  const GifImageDesc& desc = gif->Image;
  if (!ImageSizeOk(desc.Width, desc.Height) || desc.Left < 0 || desc.Top < 0) return false;
  const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!colors || colors->ColorCount <= 0 || !colors->Colors) return false;
  std::vector<GifPixelType> indexes;
  if (!ReadIndexes(gif.get(), &indexes)) return false;

  const int width = gif->SWidth;
  const int height = gif->SHeight;
  const auto at = [width](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  };
  const bool covers = desc.Left == 0 && desc.Top == 0 && desc.Width >= width && desc.Height >= height;
  std::vector<COLORREF> pixels(at(0, height), 0);
  std::vector<bool> transparent(at(0, height), !covers);
  bool any_transparent = !covers;
  const std::vector<int> rows = RowOrder(desc.Height, desc.Interlace);
  for (std::size_t stored = 0; stored < rows.size(); ++stored) {
    const long long y = static_cast<long long>(desc.Top) + rows[stored];
    for (int x = 0; x < desc.Width; ++x) {
      const int index = indexes[stored * static_cast<std::size_t>(desc.Width) + static_cast<std::size_t>(x)];
      if (index >= colors->ColorCount) return false;
      const long long screen_x = static_cast<long long>(desc.Left) + x;
      if (y >= height || screen_x >= width) continue;  // past the screen: cut off
      const GifColorType& c = colors->Colors[index];
      const std::size_t p = at(static_cast<int>(screen_x), static_cast<int>(y));
      pixels[p] = RGB(c.Red, c.Green, c.Blue);
      const bool clear = index == transparent_index;
      transparent[p] = clear;
      any_transparent = any_transparent || clear;
    }
  }
  out->width = width;
  out->height = height;
  out->bits_per_pixel = 8;
  out->pixels = std::move(pixels);
  if (any_transparent) out->transparent = std::move(transparent);
  return true;
}

}  // namespace kt::ui::detail
