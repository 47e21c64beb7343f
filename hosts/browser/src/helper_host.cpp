/*
 * Creates every browser helper object registered under kHelperObjectsKey, gives each the browser
 * as its site, and removes them again. RegisteredHelpers reads the subkey names, LoadHelpers turns
 * each valid CLSID into an in-process IObjectWithSite, and UnloadHelpers clears sites last-first.
 */
#include "helper_host.h"

#include <optional>

#include "com/classes.h"
#include "win32/registry.h"

namespace browserhost {
namespace {

std::vector<std::string> RegisteredHelpers() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kHelperObjectsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    DWORD size = sizeof name;
    // Enumeration stops at the first failure, which is normally ERROR_NO_MORE_ITEMS; size then
    // holds the name's length without its terminator.
    if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

}  // namespace

HelperHost::~HelperHost() { UnloadHelpers(); }

void HelperHost::LoadHelpers(std::vector<std::string>* errors) {
  for (const std::string& name : RegisteredHelpers()) {
    const std::optional<GUID> clsid = kt::com::ParseGuid(name);
    if (!clsid) {
      errors->push_back("not a class id: " + name);
      continue;
    }
    LoadedHelper helper{.clsid = name, .object = nullptr};
    if (FAILED(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                reinterpret_cast<void**>(helper.object.GetAddressOf())))) {
      errors->push_back("cannot create helper " + name + ": " + kt::com::LastServerLoadError());
      continue;
    }
    // The helper is kept before SetSite is called, so one that refuses its site is still listed
    // and is still unsited in UnloadHelpers.
    helpers_.push_back(helper);
    if (FAILED(helper.object->SetSite(static_cast<IWebBrowser2*>(browser_.Get())))) {
      errors->push_back("helper " + name + " refused its site");
    }
  }
}

void HelperHost::UnloadHelpers() {
  // Helpers are released in reverse load order, and because the vector is left empty, a later call
  // from the destructor does nothing.
  while (!helpers_.empty()) {
    helpers_.back().object->SetSite(nullptr);
    helpers_.pop_back();
  }
}

}  // namespace browserhost
