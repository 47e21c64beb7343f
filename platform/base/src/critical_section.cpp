/*
 * Backs each critical section with a heap-allocated recursive mutex, so a holder may enter again.
 * Initialize comes before Enter and Leave; Delete frees the mutex.
 */
#include <mutex>

#include "win32/sync.h"

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->lock = new std::recursive_mutex; }

void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->lock)->lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->lock)->unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete static_cast<std::recursive_mutex*>(cs->lock);
  cs->lock = nullptr;
}
