// Activators for out-of-process classes, one per CLSID.
#include <mutex>
#include <vector>

#include "runtime_internal.h"

namespace kt::com {
namespace {

// There is at most one slot per CLSID, because each set removes the earlier one.
struct Slot {
  CLSID clsid;
  std::shared_ptr<LocalServerActivator> activator;
};

std::mutex g_activators_lock;
std::vector<Slot> g_activators;  // guarded by g_activators_lock

}  // namespace

void SetLocalServerActivator(REFCLSID clsid, std::shared_ptr<LocalServerActivator> activator) {
  // Declared before the lock guard, so the replaced activator is destroyed after the mutex is
  // released.
  std::shared_ptr<LocalServerActivator> doomed;  // released after the lock
  std::lock_guard<std::mutex> hold(g_activators_lock);
  for (auto it = g_activators.begin(); it != g_activators.end(); ++it) {
    if (it->clsid == clsid) {
      doomed = std::move(it->activator);
      g_activators.erase(it);
      break;
    }
  }
  // A null activator only removes the class's slot.
  if (activator) g_activators.push_back(Slot{clsid, std::move(activator)});
}

namespace internal {

std::shared_ptr<LocalServerActivator> FindLocalServerActivator(REFCLSID clsid) {
  std::lock_guard<std::mutex> hold(g_activators_lock);
  for (const Slot& slot : g_activators) {
    // A shared copy keeps the activator alive while the caller uses it, even if it is replaced
    // meanwhile.
    if (slot.clsid == clsid) return slot.activator;
  }
  return nullptr;
}

}  // namespace internal
}  // namespace kt::com
