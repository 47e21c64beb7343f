// The page scanner over arbitrary markup: linking and then removing the links
// must not crash and must end; linking keeps the text a reader sees, the
// page's own links and every byte of the page outside the dial links; the
// reading of the page kept through the changes is the one a fresh reading
// gives, position for position. (Long pages made of copies of an input are
// the target page_scanner_long_page_fuzz.cpp.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "page_scanner_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  CheckPageScan(std::string(reinterpret_cast<const char*>(data), size), true);
  return 0;
}
