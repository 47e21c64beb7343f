// GetVersionEx: the system's version record, which tests may replace.
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "win32/version.h"

// The records' sizes are what callers put into dwOSVersionInfoSize.
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);

namespace kt::version {
namespace {

std::mutex g_os_lock;
std::optional<OsVersion> g_os_override;  // guarded by g_os_lock

// The distribution's name: PRETTY_NAME of os-release (the first of
// /etc/os-release and /usr/lib/os-release that exists), unquoted; empty when
// neither names one.
std::string DistributionName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (!in) continue;
    std::string line;
    // The key is near the top; a file of other things is not read to its end.
    for (int lines = 0; lines < 200 && std::getline(in, line); ++lines) {
      constexpr std::string_view kKey = "PRETTY_NAME=";
      if (!line.starts_with(kKey)) continue;
      std::string_view value = std::string_view(line).substr(kKey.size(), 1024);
      std::string name;
      if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        const char quote = value.front();
        for (std::size_t i = 1; i < value.size() && value[i] != quote; ++i) {
          // Inside double quotes a backslash takes the next character as it is.
          if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
          name += value[i];
        }
      } else {
        name = value;
      }
      return name;
    }
    return {};
  }
  return {};
}

// What this machine runs, in the record's terms: the NT platform (the family
// the client's rules treat as current), the kernel's release numbers as
// major, minor and build, and as the service-pack text the distribution's
// name with the kernel's name and release, e.g. "Debian GNU/Linux 12
// (bookworm), Linux 6.1.0-18-amd64". The product type is none of Windows'
// (0), so that no Windows edition is read into it.
OsVersion KernelVersion() {
  OsVersion v;
  v.info.dwOSVersionInfoSize = sizeof v.info;
  v.info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  v.info.wProductType = 0;
  utsname uts{};
  if (uname(&uts) == 0) {
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(uts.release, "%u.%u.%u", &major, &minor, &build);
    v.info.dwMajorVersion = major;
    v.info.dwMinorVersion = minor;
    v.info.dwBuildNumber = build;
    std::string text = std::string(uts.sysname) + " " + uts.release;
    if (const std::string distribution = DistributionName(); !distribution.empty()) {
      text = distribution + ", " + text;
    }
    // Cut to the record's 127 characters.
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
