// The process's string table, by module and id.
#include "win32/string_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace kt::ui {
namespace {

struct Registry {
  std::mutex mu;  // guards strings
  std::map<std::pair<HINSTANCE, UINT>, std::string> strings;
};

Registry& Strings() {
  // Never destroyed, so lookups still work while other statics are being torn down.
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void RegisterStringResources(HINSTANCE module, std::span<const StringResource> strings) {
  Registry& r = Strings();
  std::lock_guard<std::mutex> g(r.mu);
  // A later registration of the same module and id replaces the text. A null text is kept as an
  // empty string.
  for (const StringResource& s : strings) r.strings[{module, s.id}] = s.text != nullptr ? s.text : "";
}

bool FindStringResource(HINSTANCE module, UINT id, std::string* text) {
  Registry& r = Strings();
  std::lock_guard<std::mutex> g(r.mu);
  auto it = r.strings.find({module, id});
  // An id missing for a module falls back to the one registered for a null module.
  if (it == r.strings.end() && module) it = r.strings.find({nullptr, id});
  if (it == r.strings.end()) return false;
  if (text) *text = it->second;
  return true;
}

}  // namespace kt::ui

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_max) {
  if (buffer == nullptr || buffer_max <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Emptied first, so a failed lookup leaves an empty string.
  buffer[0] = '\0';
  std::string text;
  if (!kt::ui::FindStringResource(instance, id, &text)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Truncated to fit with its terminator: "Hello" with buffer_max 4 gives "Hel" and returns 3.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(buffer_max) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(n);
}
