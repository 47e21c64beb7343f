// The named mutex "_Add_Leg_Mutex_" that serialises adding a party and the
// dispatcher's dial of the first party. Being named, it is one lock for every
// session object of every process of the user. Kept apart from ACE's
// headers, whose Win32 look-alike macros clash with the platform's.
#pragma once

namespace legmutex {

// The mutex's handle, or null when it cannot be created.
void* create();
// Waits without a time limit; true when the caller owns the mutex.
bool acquire(void* mutex);
void release(void* mutex);
void close(void* mutex);

}  // namespace legmutex
