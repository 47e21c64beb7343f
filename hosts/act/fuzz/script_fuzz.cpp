// The host's script over any bytes: lines split and quoted every way, and
// whatever values they carry stored and dumped, never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "act_host/host.h"
#include "act_host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto store = kt::act_host::Store::Open(":memory:", &error);
  if (!store) return 0;
  auto host = std::make_shared<kt::act_host::Host>(std::move(store));
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  for (int lines = 0; at < text.size() && lines < 64; ++lines) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    kt::act_host::RunCommand(*host, text.substr(at, end - at));
    at = end + 1;
  }
  kt::act_host::Dump(*host);
  return 0;
}
