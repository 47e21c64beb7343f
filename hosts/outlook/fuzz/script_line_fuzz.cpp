// A script line as the host splits it: whatever it holds, splitting never
// reads past it, and every argument it gives, quoted again, splits back to
// itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  if (!kt::outlookhost::SplitArguments(line, &args)) return 0;
  std::string quoted;
  for (const std::string& arg : args) quoted += kt::outlookhost::Quote(arg) + " ";
  std::vector<std::string> again;
  if (!kt::outlookhost::SplitArguments(quoted, &again) || again != args) std::abort();
  return 0;
}
