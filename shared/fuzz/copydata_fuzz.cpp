// The request record as a receiver reads whatever bytes a sender passed with
// WM_COPYDATA: every byte sent within the record is kept, every byte not
// sent is zero, and every text ends inside its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qvshared/QvContracts.h"

namespace {

template <std::size_t N>
bool Ended(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

// Offsets of the byte that ends each text field.
constexpr std::size_t kTextEnds[] = {
    offsetof(QV_COPYDATA_COMMAND, phone) + sizeof QV_COPYDATA_COMMAND::phone - 1,
    offsetof(QV_COPYDATA_COMMAND, eid) + sizeof QV_COPYDATA_COMMAND::eid - 1,
    offsetof(QV_COPYDATA_COMMAND, sid) + sizeof QV_COPYDATA_COMMAND::sid - 1,
    offsetof(QV_COPYDATA_COMMAND, srcname) + sizeof QV_COPYDATA_COMMAND::srcname - 1,
};

bool IsTextEnd(std::size_t offset) {
  for (std::size_t end : kTextEnds) {
    if (offset == end) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QV_COPYDATA_COMMAND record = QvReadCopyData(size ? data : nullptr, size);
  if (!Ended(record.phone) || !Ended(record.eid) || !Ended(record.sid) || !Ended(record.srcname))
    std::abort();
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) {
    const unsigned char expected = i < size && !IsTextEnd(i) ? data[i] : 0;
    if (bytes[i] != expected) std::abort();
  }
  return 0;
}
