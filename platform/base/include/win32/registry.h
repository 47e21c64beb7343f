// The registry: three file-backed hives under the Win32 registry calls.
//
//   HKEY_LOCAL_MACHINE  <machine root>/machine.reg   read-only unless machine writes are allowed
//   HKEY_CLASSES_ROOT   <machine root>/classes.reg   class registrations; same rule as the machine hive
//   HKEY_CURRENT_USER   <user config root>/user.reg  mode 0600
//
// Every call reads its hive afresh, so a value written by another process is
// seen by the next call. A change is made under an exclusive lock on the
// hive's lock file and written as a whole (temporary file, then rename), so
// writers in several processes lose nothing and a reader never sees half a
// file. Key and value names compare without regard to ASCII case; values
// enumerate in the order they were created. A hive file that is damaged is
// refused (ERROR_REGISTRY_CORRUPT) and never overwritten.
#pragma once

#include <cstddef>
#include <filesystem>

#include "win32/wintypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

// Access rights of a key handle.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_READ 0x00020019u
#define KEY_EXECUTE 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu

// RegCreateKeyEx options and dispositions.
#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                    REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                    LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                     LPDWORD lpcbData);
LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                   DWORD cbData);
LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);
// Deletes a key with all its subkeys and values; with no subkey named, empties hKey itself.
LONG RegDeleteTree(HKEY hKey, LPCSTR lpSubKey);

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                  LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                  LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);

namespace kt::registry {

// Installers (and tests) switch this on to write HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT; while it is off, opening a machine key for writing fails
// with ERROR_ACCESS_DENIED. Off at start; process-wide.
void AllowMachineWrites(bool allow);
bool MachineWritesAllowed();

// The file that holds a predefined key's hive (empty for any other handle).
std::filesystem::path HiveFile(HKEY root);

// How many times this process has read the bytes of a hive file (a test hook:
// a hive is read again only when its file changed).
std::size_t HiveFileReads();

}  // namespace kt::registry
