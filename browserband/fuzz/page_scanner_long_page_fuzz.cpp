// The page scanner over long pages: each input (of up to 4 KiB) is scanned
// as a page of up to 64 KiB made of copies of it. A few bytes with a number
// give a page of hundreds or thousands, where work growing faster than the
// page would show as a time-out; linking must not crash, must end and must
// keep the text a reader sees. A target of its own, so that the quick one
// (page_scanner_fuzz.cpp) keeps its pace.
#include <cstddef>
#include <cstdint>
#include <string>

#include "page_scanner_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const std::string html(reinterpret_cast<const char*>(data), size);
  std::string page;
  while (page.size() + size <= 64 * 1024) page += html;
  CheckPageScan(page, false);
  return 0;
}
