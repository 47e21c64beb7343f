// Basic Win32 types, result codes and helpers used by every stand-in and caller.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using PUINT = UINT*;
using SIZE_T = std::size_t;
using WCHAR = wchar_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using HINSTANCE = struct HINSTANCE__*;
using HMODULE = HINSTANCE;

// 100-nanosecond intervals since 1601-01-01 UTC, split in two halves.
struct FILETIME {
  // The low half of the count; the full value is dwHighDateTime shifted left by 32 plus this half,
  // so high 1 and low 0 is 4294967296 intervals, about 429.5 seconds.
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

// Accepted by the object-creating calls; the stand-ins ignore the descriptor.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#ifndef TRUE
// Guarded so that a definition made earlier by another header is kept and not redefined.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
// Win32 path buffers hold this many characters, counting the ending NUL.
#define MAX_PATH 260
#endif

// All bits set, so it differs from NULL; AddHandle never hands it out, so it can mark a failed
// open.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
// The largest DWORD, so no finite timeout in milliseconds can equal it.
#define INFINITE 0xFFFFFFFFu

// System error codes (the subset the callers test for).
#define ERROR_SUCCESS 0L
// Shares zero with ERROR_SUCCESS; both name the same result.
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_INVALID_DATA 13L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_GEN_FAILURE 31L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_FILE_TOO_LARGE 223L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_BADKEY 1010L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L
#define ERROR_NONE_MAPPED 1332L
#define ERROR_TIMEOUT 1460L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L

#define WAIT_OBJECT_0 0x00000000u
// WaitForMultipleObjects adds the index to these bases. With at most 64 objects, WAIT_OBJECT_0 +
// 63 stays below 0x80, and WAIT_ABANDONED + 63 (0xBF) stays below WAIT_TIMEOUT, so the ranges
// never overlap.
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define S_OK static_cast<HRESULT>(0)
// Positive, so SUCCEEDED holds for it as well as for S_OK; test for S_OK itself when the
// difference matters.
#define S_FALSE static_cast<HRESULT>(1)
// The high bit makes these negative as HRESULT: 0x80004005 reads as -2147467259, so FAILED holds
// for every E_ code.
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define E_ACCESSDENIED static_cast<HRESULT>(0x80070005u)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// Per-thread last error, as GetLastError/SetLastError.
DWORD GetLastError();
// The code is kept per thread: another thread's calls never change it, but read it before the same
// thread makes another call that may set it.
void SetLastError(DWORD code);
