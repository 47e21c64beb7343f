// Version information of files and of the system.
//
// Our own programs and libraries carry their version in an ELF note (section
// ".note.tessaroval.version", owner "Tessaroval", type 1) that the build writes
// with kt_stamp_version (cmake/KtVersion.cmake). Its descriptor is a 16-bit
// language, a 16-bit code page, then name and value texts, each ending in NUL:
// FileVersion, ProductVersion and whatever else the build names. The calls
// below read that note back in the Win32 way:
//
//   DWORD size = GetFileVersionInfoSize(path, &handle);
//   GetFileVersionInfo(path, handle, size, block);
//   VerQueryValue(block, "\\VarFileInfo\\Translation", &p, &len);        // WORD language, WORD code page
//   VerQueryValue(block, "\\StringFileInfo\\040904b0\\ProductVersion", &p, &len);
//
// A file without the note has no version information (ERROR_RESOURCE_TYPE_NOT_FOUND).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "win32/wintypes.h"

DWORD GetFileVersionInfoSize(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Fails with ERROR_INSUFFICIENT_BUFFER when dwLen is below the size that
// GetFileVersionInfoSize gave, so that no cut block is ever handed out.
BOOL GetFileVersionInfo(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Answers "\VarFileInfo\Translation" and "\StringFileInfo\<language><code page>\<name>"
// (names without regard to case); *puLen is 4, or the text's length with its NUL.
BOOL VerQueryValue(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u
#define VER_NT_WORKSTATION 1u
#define VER_NT_DOMAIN_CONTROLLER 2u
#define VER_NT_SERVER 3u
#define VER_SUITE_ENTERPRISE 0x0002u
#define VER_SUITE_DATACENTER 0x0080u
#define VER_SUITE_PERSONAL 0x0200u

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
// The extended record: the plain one followed by the fields below.
struct OSVERSIONINFOEXA : OSVERSIONINFOA {
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using OSVERSIONINFO = OSVERSIONINFOA;
using OSVERSIONINFOEX = OSVERSIONINFOEXA;
using LPOSVERSIONINFO = OSVERSIONINFOA*;

// Fills the record whose size dwOSVersionInfoSize names (either of the two).
// By default: the NT platform with no Windows product type (0), the kernel's
// release numbers as major, minor and build, and as the service-pack text the
// distribution's name (PRETTY_NAME of os-release), a comma, and the kernel's
// name and release: "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"
// (only the kernel's part without an os-release).
BOOL GetVersionEx(LPOSVERSIONINFO lpVersionInformation);

namespace kt::version {

// Test hook: what GetVersionEx reports from now on, and which of its two
// forms fail (ERROR_INVALID_PARAMETER). ResetOsVersion returns to the default.
struct OsVersion {
  OSVERSIONINFOEXA info{};
  bool extended_fails = false;
  bool plain_fails = false;
};
void SetOsVersion(const OsVersion& version);
void ResetOsVersion();

// What a version note holds.
struct VersionNote {
  WORD language = 0x0409;
  WORD code_page = 1200;
  std::vector<std::pair<std::string, std::string>> strings;  // e.g. {"ProductVersion", "2.29.0012"}
};

// For stand-in programs and tests: writes a small ELF file that carries only
// `note`, as a stamped binary of ours would. Answers 0 or an errno.
int WriteFileWithVersion(const std::filesystem::path& path, const VersionNote& note);

}  // namespace kt::version
