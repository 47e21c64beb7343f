// Loading a system library at run time and looking up its functions:
// LoadLibraryA, GetProcAddress, FreeLibrary.
//
// There are no such libraries to load here: the platform serves a fixed
// table of the libraries it stands in for ("ICMP.DLL": IcmpCreateFile,
// IcmpSendEcho, IcmpCloseHandle), by name, case-insensitively, ".DLL"
// assumed when the name has no extension. Anything else is not found.
//
//   HMODULE icmp = LoadLibraryA("ICMP.DLL");
//   auto create = reinterpret_cast<HANDLE (*)()>(GetProcAddress(icmp, "IcmpCreateFile"));
//   FreeLibrary(icmp);
#pragma once

#include "win32/wintypes.h"

// A function of a library, to be cast to its own type before the call.
using FARPROC = void (*)();

#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L

// The library's handle (its load count goes up), or null with
// ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
// Null with ERROR_PROC_NOT_FOUND for a name the library lacks, or
// ERROR_INVALID_HANDLE for a handle that is not a loaded library.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Lowers the load count; FALSE with ERROR_INVALID_HANDLE when not loaded.
BOOL FreeLibrary(HMODULE hLibModule);

namespace kt::inet {

// Test hook: how many loads of `name` are not yet freed.
int ModuleLoadCount(const char* name);

}  // namespace kt::inet
