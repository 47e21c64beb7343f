// Image files in memory: BMP and GIF decoded, JPEG measured. Every read is
// bounded by the data; sizes are capped.
#include <cstdint>

#include "gif_file.h"
#include "win32/images.h"

namespace kt::ui {

// Each side must be from 1 to 16384, and the area at most 2^26 pixels. The arguments are long long
// so the product cannot overflow. For example, 16384 × 4096 is exactly 2^26 and passes, while
// 16384 × 16384 fails on area.
bool detail::ImageSizeOk(long long w, long long h) {
  constexpr int kMaxSide = 16384;
  constexpr long long kMaxPixels = 1LL << 26;
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

namespace {

using Bytes = std::span<const unsigned char>;

// These read bytes in little endian order (Le16, Le32) or big endian order (Be16). Callers must
// check bounds first, because span indexing is not checked. Le32 casts the top byte to uint32
// before shifting it by 24.
std::uint32_t Le16(Bytes b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t Le32(Bytes b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint32_t Be16(Bytes b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

// 26 bytes covers the 14-byte file header plus the 12-byte core header. The header size stored at
// offset 14 chooses the core layout (12) or the info layout (40 or more).
bool DecodeBmp(Bytes b, DecodedImage* out) {
  if (b.size() < 26) return false;
  const std::uint32_t data_at = Le32(b, 10);
  const std::uint32_t header = Le32(b, 14);
  long long w = 0;
  long long h = 0;
  std::uint32_t bpp = 0;
  std::uint32_t compression = 0;
  std::uint32_t colors_used = 0;
  std::size_t palette_entry = 4;
  if (header == 12) {  // the old core header
    w = Le16(b, 18);
    // The core height is a signed 16-bit value, so it can be negative for a top-down file.
    h = static_cast<std::int16_t>(Le16(b, 20));
    bpp = Le16(b, 24);
    palette_entry = 3;
  } else if (header >= 40 && b.size() >= 14 + 40) {
    w = static_cast<std::int32_t>(Le32(b, 18));
    h = static_cast<std::int32_t>(Le32(b, 22));
    bpp = Le16(b, 28);
    compression = Le32(b, 30);
    colors_used = Le32(b, 46);
  } else {
    return false;
  }
  // A negative height means the rows are stored top first. The height is made positive before the
  // size check.
  const bool top_down = h < 0;
  if (top_down) h = -h;
  if (!detail::ImageSizeOk(w, h)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // Only uncompressed data is read, plus compression 3 (bit fields) at 32 bits. That case is read
  // like plain blue, green, red bytes, and its masks are ignored.
  if (compression != 0 && !(compression == 3 && bpp == 32)) return false;  // no RLE
  std::vector<COLORREF> palette;
  if (bpp <= 8) {
    // The palette count defaults to 2^bpp. Entries follow the header and are 3 or 4 bytes each, in
    // blue, green, red order.
    const std::uint32_t count = colors_used ? colors_used : (1u << bpp);
    if (count > 256) return false;
    const std::size_t at = 14 + header;
    if (at + count * palette_entry > b.size()) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t p = at + i * palette_entry;
      palette.push_back(RGB(b[p + 2], b[p + 1], b[p]));
    }
  }
  // Rows are padded to 4 bytes. For example, 3 pixels at 24 bits is 72 bits, giving (72 + 31)/32 ×
  // 4 = 12 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  // Checks that every row fits before any pixel is read. Comparing against b.size() - data_at
  // avoids overflow from adding data_at.
  if (data_at > b.size() || stride * static_cast<std::size_t>(h) > b.size() - data_at) return false;
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->bits_per_pixel = static_cast<int>(bpp);
  out->pixels.assign(static_cast<std::size_t>(w * h), 0);
  for (long long row = 0; row < h; ++row) {
    // A bottom-up file stores the last screen row first.
    const std::size_t src = data_at + stride * static_cast<std::size_t>(top_down ? row : h - 1 - row);
    for (long long x = 0; x < w; ++x) {
      COLORREF c = 0;
      if (bpp >= 24) {
        const std::size_t p = src + static_cast<std::size_t>(x) * (bpp / 8);
        c = RGB(b[p + 2], b[p + 1], b[p]);
      } else {
        const std::size_t bit = static_cast<std::size_t>(x) * bpp;
        const unsigned byte = b[src + bit / 8];
        // Small pixels are packed from the high bits down. At 4 bits, x = 1 starts at bit 4, so
        // the shift is 0 and the low nibble is read.
        const unsigned shift = 8 - bpp - (bit % 8);
        const unsigned index = (byte >> shift) & ((1u << bpp) - 1);
        // An index past a short palette fails the whole decode.
        if (index >= palette.size()) return false;
        c = palette[index];
      }
      out->pixels[static_cast<std::size_t>(row * w + x)] = c;
    }
  }
  return true;
}

// Walks the segments after the first marker until a frame header, and reads only its height and
// width. Fill bytes and markers with no length are skipped. Reaching scan data or the end marker
// first fails. The frame markers are C0 to CF, except C4, C8 and CC.
bool MeasureJpeg(Bytes b, DecodedImage* out) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return false;
    const unsigned marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the data
    const std::size_t length = Be16(b, at + 2);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The height sits at offset 5 and the width at offset 7, so bytes up to at + 8 must exist.
      if (at + 9 > b.size() || length < 7) return false;
      const long long h = Be16(b, at + 5);
      const long long w = Be16(b, at + 7);
      if (!detail::ImageSizeOk(w, h)) return false;
      out->width = static_cast<int>(w);
      out->height = static_cast<int>(h);
      out->bits_per_pixel = 24;
      return true;
    }
    // Skips the 2 marker bytes plus the length, which counts its own 2 bytes.
    at += 2 + length;
  }
  return false;
}

}  // namespace

// The format is chosen by the leading signature bytes. Decoding goes into a local image, so `out`
// is written only on success.
bool DecodeImageFile(std::span<const unsigned char> bytes, DecodedImage* out) {
  if (!out) return false;
  DecodedImage image;
  bool ok = false;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    ok = DecodeBmp(bytes, &image);
  } else if (bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8' &&
             (bytes[4] == '7' || bytes[4] == '9') && bytes[5] == 'a') {
    ok = detail::DecodeGif(bytes, &image);
  } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    ok = MeasureJpeg(bytes, &image);
  }
  if (ok) *out = std::move(image);
  return ok;
}

}  // namespace kt::ui
