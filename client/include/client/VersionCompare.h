// The order of version texts ("3.0", "3.0.1", "3.10") that decides whether
// an update is needed.
//
// A text is read as dot-separated components. Each component is its leading
// decimal digits, compared as a number of any length (leading zeros do not
// count), then the rest of the component, compared byte by byte (nothing
// before anything). A missing component reads as 0 with no rest, so "3.0" and
// "3.0.0" are equal, "3.0.1" is newer than "3.0", "3.10" newer than "3.9",
// "3.0b" newer than "3.0", and the empty text is equal to "0".
#pragma once

#include <string_view>

namespace kt::client {

// Below 0 when `a` is older than `b`, 0 when they are equal, above 0 when
// `a` is newer.
int CompareVersions(std::string_view a, std::string_view b);

// Whether `installed` is older than `latest`.
inline bool VersionOlder(std::string_view installed, std::string_view latest) {
  return CompareVersions(installed, latest) < 0;
}

}  // namespace kt::client
