// Any payload from a client that passed its account check, followed by the
// statuses it schedules: nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Config.h"
#include "Log.h"
#include "Service.h"

namespace {

const kqvsim::Config& config() {
  static const kqvsim::Config c = [] {
    kqvsim::Config out;
    std::string error;
    kqvsim::parse_config(
        "[numbers]\n1 = busy\n2 = ringout\n3 = fail\n4 = refuse\n5 = linebusy\n"
        "[account a]\nuser = 7001\npasscode = 1234\nuserid = 7001\n",
        "fuzz", out, error);
    return out;
  }();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kqvsim::set_logging(false);
  kqvsim::Service service(config(), "localhost");
  const std::string from = "7001@localhost/kqv";
  kqvsim::SimTime now{};
  service.handle(from, "60,1234,0", now);
  service.handle(from, "20,9,z,7001,r,z", now);
  // Each line of the input is one request; time moves on between them.
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    service.handle(from, rest.substr(0, nl), now);
    now += std::chrono::milliseconds(7);
    service.due(now);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  }
  service.due(now + std::chrono::hours(1));
  return 0;
}
