// A 24-bit bottom-up BMP file of one colour, for tests that load pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace kt_test {

inline std::vector<std::uint8_t> SolidBmp(int width, int height, std::uint8_t fill) {
  const auto put32 = [](std::vector<std::uint8_t>& b, unsigned v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Each row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, which round up to 16.
  const unsigned stride = (static_cast<unsigned>(width) * 3 + 3) & ~3u;
  std::vector<std::uint8_t> b{'B', 'M'};
  put32(b, 54 + stride * static_cast<unsigned>(height));
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, static_cast<unsigned>(width));
  put32(b, static_cast<unsigned>(height));
  b.insert(b.end(), {1, 0, 24, 0});
  for (int i = 0; i < 6; ++i) put32(b, 0);
  // Every pixel byte takes `fill`, and so does the row padding, so the colour is a grey with equal
  // blue, green and red.
  b.resize(b.size() + stride * static_cast<unsigned>(height), fill);
  return b;
}

}  // namespace kt_test
