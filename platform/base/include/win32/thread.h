// Threads behind handles: waitable, and always joined.
//
// A thread handle is signalled when the thread's function has returned. Every
// thread is joined: when its last handle is closed after it ended, or later by
// the next thread call after it ends, and at the latest when the program
// exits (which therefore waits for threads still running).
#pragma once

#include "win32/handles.h"
#include "win32/wintypes.h"

#ifndef WINAPI
#define WINAPI
#endif

#define CREATE_SUSPENDED 0x00000004u

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID);

// Starts `start(parameter)` on a new thread; with CREATE_SUSPENDED it waits
// for ResumeThread. *thread_id (when given) receives its system thread id.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id);

// Lets a suspended thread run; returns the previous suspend count (1 or 0), or
// (DWORD)-1 for a bad handle.
DWORD ResumeThread(HANDLE thread);

DWORD GetCurrentThreadId();
