// Feeds arbitrary bytes as a file to the version-note reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../src/version_note.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read_at = [&](std::uint64_t offset, std::size_t n, void* out) {
    if (offset > size || n > size - offset) return false;
    std::memcpy(out, data + offset, n);
    return true;
  };
  kt::version::VersionNote note;
  kt::version::FindVersionNote(read_at, note);
  return 0;
}
