// Maps a Linux errno to the Win32 error code a caller of a stand-in expects.
#pragma once

#include "win32/wintypes.h"

namespace kt::base {

DWORD Win32ErrorFromErrno(int err);

// Sets the thread's last error from `err` and answers FALSE, for the BOOL calls.
BOOL FailWithErrno(int err);

}  // namespace kt::base
