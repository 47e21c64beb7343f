#include "LegMutex.h"

#include "win32/handles.h"
#include "win32/sync.h"

namespace legmutex {

void* create() { return CreateMutexA(nullptr, FALSE, "_Add_Leg_Mutex_"); }

bool acquire(void* mutex) {
  if (mutex == nullptr) return false;
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  // An owner that died holding it left it to us.
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

void release(void* mutex) {
  if (mutex != nullptr) ReleaseMutex(mutex);
}

void close(void* mutex) {
  if (mutex != nullptr) CloseHandle(mutex);
}

}  // namespace legmutex
