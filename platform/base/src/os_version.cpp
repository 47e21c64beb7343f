// GetVersionEx: the system's version record, which tests may replace.
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "win32/version.h"

// The records' sizes are what callers put into dwOSVersionInfoSize.
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);

namespace kt::version {
namespace {

std::mutex g_os_lock;
std::optional<OsVersion> g_os_override;  // guarded by g_os_lock

// The NT platform on a workstation, with the kernel's release numbers.
OsVersion KernelVersion() {
  OsVersion v;
  v.info.dwOSVersionInfoSize = sizeof v.info;
  v.info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  v.info.wProductType = VER_NT_WORKSTATION;
  utsname uts{};
  if (uname(&uts) == 0) {
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(uts.release, "%u.%u.%u", &major, &minor, &build);
    v.info.dwMajorVersion = major;
    v.info.dwMinorVersion = minor;
    v.info.dwBuildNumber = build;
    // Cut to the record's 127 characters.
    std::string text = std::string(uts.sysname) + " " + uts.release;
    text.copy(v.info.szCSDVersion, sizeof v.info.szCSDVersion - 1);
  }
  return v;
}

}  // namespace

void SetOsVersion(const OsVersion& version) {
  std::lock_guard<std::mutex> guard(g_os_lock);
  g_os_override = version;
}

void ResetOsVersion() {
  std::lock_guard<std::mutex> guard(g_os_lock);
  g_os_override.reset();
}

}  // namespace kt::version

BOOL GetVersionEx(LPOSVERSIONINFO lpVersionInformation) {
  using namespace kt::version;
  if (!lpVersionInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  const bool extended = size == sizeof(OSVERSIONINFOEXA);
  if (!extended && size != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  OsVersion v;
  {
    std::lock_guard<std::mutex> guard(g_os_lock);
    v = g_os_override ? *g_os_override : KernelVersion();
  }
  if (extended ? v.extended_fails : v.plain_fails) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  v.info.dwOSVersionInfoSize = size;
  v.info.szCSDVersion[sizeof v.info.szCSDVersion - 1] = '\0';
  // The caller's record may be the short form: copy no more than it holds.
  std::memcpy(static_cast<void*>(lpVersionInformation), &v.info, size);
  return TRUE;
}
