// Feeds arbitrary bytes to the hive file reader; a text it accepts must be
// written back in a form it reads to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../src/hive_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kt::registry::RegKey root;
  if (!kt::registry::ParseHive(text, root, nullptr)) return 0;
  std::string written = kt::registry::FormatHive(root);
  kt::registry::RegKey again;
  if (!kt::registry::ParseHive(written, again, nullptr)) std::abort();
  if (kt::registry::FormatHive(again) != written) std::abort();
  return 0;
}
