// GIF files written for tests that load pictures: one image, its colour
// indexes stored uncompressed (a clear code before the code width would grow),
// optionally interlaced, offset on a larger screen or with a transparent colour.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kt_test {

struct GifImage {
  int width = 1;  // the logical screen
  int height = 1;
  int left = 0;  // the image on it; 0 wide or high: the whole screen
  int top = 0;
  int image_width = 0;
  int image_height = 0;
  std::vector<std::array<std::uint8_t, 3>> palette{{0, 0, 0}, {255, 255, 255}};
  std::vector<std::uint8_t> indexes;  // the image's rows from the top; empty: all 0
  int transparent = -1;               // the transparent colour's index, -1: none
  bool interlaced = false;
};

inline std::vector<std::uint8_t> Gif(const GifImage& g) {
  const int w = g.image_width ? g.image_width : g.width;
  const int h = g.image_height ? g.image_height : g.height;
  std::vector<std::uint8_t> b{'G', 'I', 'F', '8', '9', 'a'};
  const auto put16 = [&](int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  int bits = 1;
  while ((1u << bits) < g.palette.size()) ++bits;
  put16(g.width);
  put16(g.height);
  b.insert(b.end(), {static_cast<std::uint8_t>(0x80 | (bits - 1)), 0, 0});
  for (std::size_t i = 0; i < (1u << bits); ++i) {
    const auto c = i < g.palette.size() ? g.palette[i] : std::array<std::uint8_t, 3>{};
    b.insert(b.end(), c.begin(), c.end());
  }
  if (g.transparent >= 0)
    b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(g.transparent), 0});
  b.push_back(0x2C);
  put16(g.left);
  put16(g.top);
  put16(w);
  put16(h);
  b.push_back(g.interlaced ? 0x40 : 0);
  // Rows in stored order.
  std::vector<int> rows;
  if (g.interlaced) {
    for (auto [start, step] : {std::array{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < h; y += step) rows.push_back(y);
  } else {
    for (int y = 0; y < h; ++y) rows.push_back(y);
  }
  const int min_code = bits < 2 ? 2 : bits;
  const unsigned clear = 1u << min_code;
  const int width_bits = min_code + 1;
  std::vector<std::uint8_t> data;
  std::uint32_t acc = 0;
  int held = 0;
  const auto code = [&](unsigned c) {
    acc |= c << held;
    held += width_bits;
    for (; held >= 8; held -= 8, acc >>= 8) data.push_back(static_cast<std::uint8_t>(acc));
  };
  unsigned since_clear = clear;  // forces a clear code first
  for (int y : rows) {
    for (int x = 0; x < w; ++x) {
      if (since_clear >= clear / 2) {
        code(clear);
        since_clear = 0;
      }
      const std::size_t at =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      code(at < g.indexes.size() ? g.indexes[at] : 0);
      ++since_clear;
    }
  }
  code(clear + 1);
  if (held > 0) data.push_back(static_cast<std::uint8_t>(acc));
  b.push_back(static_cast<std::uint8_t>(min_code));
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = data.size() - at < 255 ? data.size() - at : 255;
    b.push_back(static_cast<std::uint8_t>(n));
    b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
             data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  b.insert(b.end(), {0, 0x3B});
  return b;
}

// A GIF of one colour (black) at the given size.
inline std::vector<std::uint8_t> SolidGif(int width, int height) {
  GifImage g;
  g.width = width;
  g.height = height;
  return Gif(g);
}

}  // namespace kt_test
