// Feeds arbitrary bytes to the hive file reader; a text it accepts must be
// written back in a form that reads to the same keys and values, and is
// written again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../src/hive_text.h"

namespace {

bool Same(const kt::registry::RegKey& a, const kt::registry::RegKey& b) {
  if (a.name() != b.name() || a.values().size() != b.values().size() ||
      a.subkeys().size() != b.subkeys().size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.values().size(); ++i) {
    const auto& x = a.values()[i];
    const auto& y = b.values()[i];
    if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
  }
  for (std::size_t i = 0; i < a.subkeys().size(); ++i) {
    if (!Same(*a.subkeys()[i], *b.subkeys()[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kt::registry::RegKey root;
  if (!kt::registry::ParseHive(text, root, nullptr)) return 0;
  std::string written = kt::registry::FormatHive(root);
  kt::registry::RegKey again;
  if (!kt::registry::ParseHive(written, again, nullptr)) std::abort();
  if (!Same(root, again)) std::abort();
  if (kt::registry::FormatHive(again) != written) std::abort();
  return 0;
}
