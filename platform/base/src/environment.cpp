/*
 * Answers the effective user's name from the password database and environment variables from
 * getenv. Both follow the size-query convention: when the buffer is too small or absent, the
 * caller gets back the size needed, counting the terminating null.
 */
#include "win32/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

BOOL GetUserName(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int err = 0;
  // ERANGE means the scratch buffer was too small, so it is doubled and the lookup retried until
  // it fits.
  while ((err = getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found)) == ERANGE) {
    scratch.resize(scratch.size() * 2);
  }
  if (err != 0 || !found || !found->pw_name || !*found->pw_name) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  const std::size_t needed = std::strlen(found->pw_name) + 1;
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = static_cast<DWORD>(needed);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, found->pw_name, needed);
  *pcbBuffer = static_cast<DWORD>(needed);
  return TRUE;
}

DWORD GetEnvironmentVariable(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  const char* value = lpName ? std::getenv(lpName) : nullptr;
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const std::size_t length = std::strlen(value);
  // When the buffer is short, the count includes the null; after a copy it does not. For "abc", a
  // short buffer gets 4, and a copy into nSize 4 or more returns 3.
  if (!lpBuffer || nSize <= length) return static_cast<DWORD>(length + 1);
  std::memcpy(lpBuffer, value, length + 1);
  return static_cast<DWORD>(length);
}
