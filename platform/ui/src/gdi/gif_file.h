// GIF files in memory: the first image's pixels and its transparency.
#pragma once

#include <span>

#include "win32/images.h"

namespace kt::ui::detail {

// Whether a picture of this size is within the caps every image file keeps.
bool ImageSizeOk(long long width, long long height);

// Decodes the first image of a GIF file onto its logical screen; false for a
// file that is truncated, malformed or past the size caps.
bool DecodeGif(std::span<const unsigned char> bytes, DecodedImage* out);

}  // namespace kt::ui::detail
