// The user's name and the process environment, as the Win32 calls give them.
#pragma once

#include "win32/wintypes.h"

// The account name of the process's user. *pcbBuffer is the buffer's size in
// characters; on success it becomes the name's length with its NUL. A buffer
// too small: FALSE, ERROR_INSUFFICIENT_BUFFER and the size needed. An account
// without a name: FALSE, ERROR_NONE_MAPPED.
BOOL GetUserName(LPSTR lpBuffer, LPDWORD pcbBuffer);

// The variable's length without its NUL when it fits in nSize characters,
// else the size needed with the NUL (the buffer is left alone); 0 and
// ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariable(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
