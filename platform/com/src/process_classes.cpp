// The table of classes this process provides itself.
#include <mutex>
#include <vector>

#include "com/classes.h"
#include "runtime_internal.h"

namespace kt::com {
namespace {

// cookie identifies the registration; progId may be empty.
struct Entry {
  DWORD cookie;
  CLSID clsid;
  std::string progId;
  ComPtr<IClassFactory> factory;
};

std::mutex g_classes_lock;
// The same CLSID may appear more than once. Lookups search newest first, so the latest
// registration wins, and an earlier one shows again once the later one is revoked.
std::vector<Entry> g_classes;  // guarded by g_classes_lock; newest last
// Starts at 1 so that a cookie of 0 means no registration.
DWORD g_next_cookie = 1;       // guarded by g_classes_lock

// Folds only ASCII letters; other bytes must match exactly.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

ClassRegistration RegisterProcessClass(ClassEntry entry) {
  // The factory is made before the lock is taken.
  ComPtr<IClassFactory> factory = Make<ClassFactory>(std::move(entry.create));
  std::lock_guard<std::mutex> hold(g_classes_lock);
  DWORD cookie = g_next_cookie++;
  g_classes.push_back(Entry{cookie, entry.clsid, std::move(entry.progId), std::move(factory)});
  return ClassRegistration(cookie);
}

ClassRegistration& ClassRegistration::operator=(ClassRegistration&& other) noexcept {
  if (this != &other) {
    // This registration's own class is revoked before it takes the other's cookie.
    Revoke();
    // Leaves the other with 0, so its destructor revokes nothing.
    cookie_ = std::exchange(other.cookie_, 0);
  }
  return *this;
}

ClassRegistration::~ClassRegistration() { Revoke(); }

void ClassRegistration::Revoke() {
  if (cookie_ == 0) return;
  // Declared before the lock guard, so the factory is released after the mutex is.
  ComPtr<IClassFactory> doomed;  // released after the lock
  std::lock_guard<std::mutex> hold(g_classes_lock);
  for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
    if (it->cookie == cookie_) {
      doomed = std::move(it->factory);
      g_classes.erase(it);
      break;
    }
  }
  // With cookie_ at 0, later calls to Revoke, including the destructor's, do nothing.
  cookie_ = 0;
}

namespace internal {

ComPtr<IClassFactory> FindProcessClass(REFCLSID clsid) {
  std::lock_guard<std::mutex> hold(g_classes_lock);
  for (auto it = g_classes.rbegin(); it != g_classes.rend(); ++it) {
    if (it->clsid == clsid) return it->factory;
  }
  return nullptr;
}

std::optional<CLSID> FindProcessProgId(std::string_view progId) {
  std::lock_guard<std::mutex> hold(g_classes_lock);
  for (auto it = g_classes.rbegin(); it != g_classes.rend(); ++it) {
    // Entries without a ProgID are skipped, so an empty name finds nothing.
    if (!it->progId.empty() && SameNameNoCase(it->progId, progId)) return it->clsid;
  }
  return std::nullopt;
}

}  // namespace internal
}  // namespace kt::com
