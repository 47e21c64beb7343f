#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "win32/handles.h"

namespace kt::kernel {
namespace {

struct HandleTable {
  std::mutex mu;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::uintptr_t next = 0x100;  // handles are multiples of 4, as the system's
};

HandleTable& Table() {
  // Never destroyed: objects may be closed by threads still running at exit.
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.mu);
  std::uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE h) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.mu);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

}  // namespace kt::kernel

BOOL CloseHandle(HANDLE h) {
  std::shared_ptr<kt::kernel::KernelObject> closing;  // released after the table's lock
  {
    kt::kernel::HandleTable& t = kt::kernel::Table();
    std::lock_guard<std::mutex> g(t.mu);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    closing = std::move(it->second);
    t.objects.erase(it);
  }
  closing.reset();
  return TRUE;
}
