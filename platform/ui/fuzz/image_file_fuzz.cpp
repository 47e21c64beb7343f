// Image files as they may be found on disk: any bytes, whole and cut short.
#include <cstddef>
#include <cstdint>
#include <span>

#include "win32/images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const unsigned char> bytes(data, size);
  kt::ui::DecodedImage image;
  if (kt::ui::DecodeImageFile(bytes, &image)) {
    const bool sized = image.width > 0 && image.height > 0;
    const bool pixels_match =
        image.pixels.empty() ||
        image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const bool mask_matches = image.transparent.empty() || image.transparent.size() == image.pixels.size();
    if (!sized || !pixels_match || !mask_matches) __builtin_trap();
  }
  for (std::size_t cut = 0; cut < size && cut < 80; ++cut) kt::ui::DecodeImageFile(bytes.first(cut), &image);
  return 0;
}
