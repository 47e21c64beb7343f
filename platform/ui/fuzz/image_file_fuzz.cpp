// Image files as they may be found on disk: any bytes, whole and cut short.
#include <cstddef>
#include <cstdint>
#include <span>

#include "win32/images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const unsigned char> bytes(data, size);
  kt::ui::DecodedImage image;
  bool large = false;
  if (kt::ui::DecodeImageFile(bytes, &image)) {
    large = static_cast<long long>(image.width) * image.height > (1LL << 20);
    const bool sized = image.width > 0 && image.height > 0;
    const bool pixels_match =
        image.pixels.empty() ||
        image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const bool mask_matches = image.transparent.empty() || image.transparent.size() == image.pixels.size();
    if (!sized || !pixels_match || !mask_matches) __builtin_trap();
  }
  // The cut copies of a large picture decode to the same large screen each
  // time; one decode of it is enough (and keeps an input within the time-out).
  if (large) return 0;
  for (std::size_t cut = 0; cut < size && cut < 80; ++cut) kt::ui::DecodeImageFile(bytes.first(cut), &image);
  return 0;
}
