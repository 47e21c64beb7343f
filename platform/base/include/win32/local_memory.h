// LocalAlloc/LocalFree: the heap that some Win32 calls hand their results out of.
#pragma once

#include "win32/wintypes.h"

using HLOCAL = HANDLE;

#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// NULL (and ERROR_NOT_ENOUGH_MEMORY) when no memory is left.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Answers NULL; a NULL block is accepted.
HLOCAL LocalFree(HLOCAL hMem);
