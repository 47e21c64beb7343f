// Events, mutexes, waits and critical sections.
//
// Events are in-process (manual or auto reset). A mutex without a name is
// in-process; a named mutex is one lock for every process of the user. All of
// them are recursive for the owning thread. When the owner ends while holding
// one (a thread that returns, a process that is killed), the next wait that
// takes it returns WAIT_ABANDONED (WAIT_ABANDONED_0 + index): the waiter owns
// it then, exactly as with WAIT_OBJECT_0.
//
// Timeouts run on the installed clock (clock.h), so a test advances a fake
// clock instead of sleeping.
#pragma once

#include "win32/handles.h"
#include "win32/wintypes.h"

#define WAIT_ABANDONED_0 WAIT_ABANDONED
#define MAXIMUM_WAIT_OBJECTS 64
#define SYNCHRONIZE 0x00100000u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define EVENT_ALL_ACCESS 0x001F0003u

// Events. `name` must be NULL or empty: no caller shares an event between
// processes (ERROR_NOT_SUPPORTED otherwise).
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes. Creating a named mutex that exists (in this or another process)
// returns a handle to it without waiting, sets ERROR_ALREADY_EXISTS and
// ignores `initial_owner`. OpenMutexA fails with ERROR_FILE_NOT_FOUND when no
// live process holds one of that name.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
// FALSE with ERROR_NOT_OWNER unless the calling thread owns the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// Waits. WaitForMultipleObjects waits for any one object (the lowest signalled
// index wins and only that one is taken); waiting for all of them is not
// supported (ERROR_NOT_SUPPORTED), as no caller needs it.
DWORD WaitForSingleObject(HANDLE object, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD timeout_ms);

inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  return CreateEventA(a, manual_reset, initial_state, name);
}
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL initial_owner, LPCSTR name) {
  return CreateMutexA(a, initial_owner, name);
}
inline HANDLE OpenMutex(DWORD access, BOOL inherit, LPCSTR name) { return OpenMutexA(access, inherit, name); }

// Critical sections: recursive in-process locks.
struct CRITICAL_SECTION {
  void* lock;  // made by InitializeCriticalSection, freed by DeleteCriticalSection
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
