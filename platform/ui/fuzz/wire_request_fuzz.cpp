// Requests from other processes, fed as they may arrive: whole, and cut at
// every point of the first 64 bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "cross/wire_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
  kt::ui::detail::WireRequest request;
  auto whole = kt::ui::detail::DecodeRequest(bytes, &request);
  if (whole == kt::ui::detail::DecodeResult::kComplete && request.data.size() > size) __builtin_trap();
  for (std::size_t cut = 0; cut < size && cut < 64; ++cut)
    kt::ui::detail::DecodeRequest(bytes.first(cut), &request);
  kt::ui::detail::WireReply reply;
  kt::ui::detail::DecodeReply(bytes, &reply);
  return 0;
}
