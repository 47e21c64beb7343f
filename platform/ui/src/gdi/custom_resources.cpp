// Custom resources: bytes registered per module, type and id.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "win32/resources.h"

namespace {

// Held through shared_ptr; the HRSRC handed out is the raw address of this object.
struct Resource {
  std::vector<unsigned char> bytes;
};

using Key = std::tuple<HINSTANCE, std::string, UINT>;

// Re-registering a key replaces the map entry, while `kept` keeps the earlier object alive, so
// handles returned before stay usable.
struct Resources {
  std::mutex lock;
  std::map<Key, std::shared_ptr<Resource>> by_key;
  // Every resource ever registered stays, so that handles stay valid.
  std::vector<std::shared_ptr<Resource>> kept;
};

Resources& Table() {
  static auto* table = new Resources;  // lives until exit
  return *table;
}

// A null text gives an empty string; upper-casing makes type names match without regard to case.
std::string Upper(const char* text) {
  std::string s = text ? text : "";
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// A pointer value whose bits above the low 16 are all zero is an integer id rather than a string.
bool IsId(LPCSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

}  // namespace

void kt::ui::RegisterCustomResource(HINSTANCE module, const char* type, UINT id,
                                    std::span<const unsigned char> bytes) {
  auto resource = std::make_shared<Resource>();
  resource->bytes.assign(bytes.begin(), bytes.end());
  Resources& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  t.by_key[Key{module, Upper(type), id}] = resource;
  t.kept.push_back(std::move(resource));
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  // Only integer names with string types are looked up; any other combination reports the name as
  // not found.
  if (!name || !IsId(name) || !type || IsId(type)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  const std::string kind = Upper(type);
  Resources& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  bool type_known = false;
  // Entries of the given module are searched first, then those registered under a null module; a
  // null module is searched only once.
  for (HMODULE m : {module, static_cast<HMODULE>(nullptr)}) {
    auto it = t.by_key.find(Key{m, kind, id});
    if (it != t.by_key.end()) return reinterpret_cast<HRSRC>(it->second.get());
    // Tracks whether the type exists in any searched module, so the error can tell a missing name
    // from a missing type.
    type_known = type_known || std::any_of(t.by_key.begin(), t.by_key.end(), [&](const auto& e) {
                   return std::get<0>(e.first) == m && std::get<1>(e.first) == kind;
                 });
    if (!module) break;
  }
  SetLastError(type_known ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// The HRSRC already points at the Resource, so the same value serves as the HGLOBAL.
HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource; }

LPVOID LockResource(HGLOBAL data) {
  if (!data) return nullptr;
  auto* resource = static_cast<Resource*>(data);
  return resource->bytes.data();
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) return 0;
  return static_cast<DWORD>(reinterpret_cast<Resource*>(resource)->bytes.size());
}
