// Files and folders: the Win32 calls the callers make, over POSIX files.
//
// Every path may be written Windows-style ("folder\file"): the calls map "\"
// to "/" themselves, and kt::files::JoinPath builds "folder/file" for callers
// that open files with other interfaces. The hidden attribute lives in an
// extended attribute where the file system has them and is a no-op elsewhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "win32/wintypes.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_HIDDEN, or FILE_ATTRIBUTE_NORMAL
// when neither applies; INVALID_FILE_ATTRIBUTES (and the last error) when the
// path does not exist.
DWORD GetFileAttributes(LPCSTR lpFileName);
// Sets or clears FILE_ATTRIBUTE_HIDDEN (FILE_ATTRIBUTE_NORMAL clears it); other bits are ignored.
BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes);
BOOL PathFileExists(LPCSTR pszPath);

// Copies contents, permissions, the hidden attribute and the last-write time.
// The target appears complete or not at all; with bFailIfExists an existing
// target is left alone (ERROR_FILE_EXISTS).
BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
// Renames a file or folder; fails with ERROR_ALREADY_EXISTS when the target exists.
BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
BOOL DeleteFile(LPCSTR lpFileName);
// Creates one folder (its parent must exist); ERROR_ALREADY_EXISTS when it is there.
BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);

// Lists the entries of one folder whose names match the pattern's last part
// ("*" and "?", without regard to ASCII case), with their sizes and times;
// "." and ".." are never listed.
HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// The user's folders (see roots.h); the folder is created when missing.
#define CSIDL_DESKTOP 0x0000
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
HRESULT SHGetFolderPath(HANDLE hwndOwner, int nFolder, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);

namespace kt::files {

// The path with every "\" turned into "/".
std::string NativePath(std::string_view path);

// "folder/name" with exactly one separator between them, in native form.
std::string JoinPath(std::string_view folder, std::string_view name);

// Gives the file `path` the content `data` as a whole: the content goes to a
// temporary file beside it, is synced, and then takes the name, so a reader,
// or a process killed meanwhile, finds the old content or the new and never
// part of either. A new file gets `mode`. FALSE (the old file kept, the last
// error set) when it cannot be written.
BOOL WriteWholeFile(std::string_view path, std::string_view data, unsigned mode);

// Data files that the user's folders hold (lists, settings): what lies at a
// path, for a reader that takes only regular files up to a size.
enum class DataFileState { kRegular, kMissing, kNotAFile, kTooLarge, kUnreadable };

// The bound of the client's data files: far above any real list or setting.
inline constexpr std::size_t kDataFileMax = std::size_t{64} << 20;

// What lies at `path`, looked at without opening it (following links): a
// FIFO, a device or a folder is kNotAFile, a regular file longer than `max`
// bytes kTooLarge.
DataFileState ProbeDataFile(std::string_view path, std::size_t max);

// Reads the regular file `path` of at most `max` bytes whole into `text`. It
// is opened without blocking and checked on the open descriptor, so a FIFO or
// device put in its place never holds the caller up and is refused unread,
// as is a file longer than `max` bytes (or one that grows past it while being
// read). `text` is empty unless kRegular; the last error is set otherwise.
DataFileState ReadDataFile(std::string_view path, std::size_t max, std::string& text);

// The reason for a log line: "is not a regular file", "is larger than 67108864 bytes", ...
std::string DataFileProblem(DataFileState state, std::size_t max);

// Whole 100-ns intervals since 1601 for a POSIX time.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);

}  // namespace kt::files
