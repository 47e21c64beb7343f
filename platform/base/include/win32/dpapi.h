// Data protection: CryptProtectData/CryptUnprotectData for the current user.
//
// Data is sealed with AES-256-GCM under a random 32-byte key of the user's
// own, kept in "protect.key" in the user config root (made on first use,
// mode 0600). A key file that another user owns, that others may read or that
// is a link is refused (ERROR_ACCESS_DENIED); there is no built-in key.
//
// A protected blob is: "KTDP", version byte 1, 12-byte IV, 16-byte tag, then
// the ciphertext. The magic, the version and the optional entropy are
// authenticated with the data, so any change to a blob makes
// CryptUnprotectData fail with ERROR_INVALID_DATA. Output blocks come from
// LocalAlloc; free them with LocalFree.
#pragma once

#include <filesystem>

#include "win32/local_memory.h"
#include "win32/wintypes.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using PDATA_BLOB = DATA_BLOB*;

// Prompting is never offered: callers pass NULL.
struct CRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1u
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u

// The description is not kept. CRYPTPROTECT_LOCAL_MACHINE is refused (ERROR_NOT_SUPPORTED).
BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, LPVOID pvReserved,
                      CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
// *ppszDataDescr, when asked for, is set to NULL.
BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                        LPVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                        DATA_BLOB* pDataOut);

namespace kt::dpapi {

// Where the current user's key lives.
std::filesystem::path KeyFile();

}  // namespace kt::dpapi
