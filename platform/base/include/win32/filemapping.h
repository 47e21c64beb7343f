// Named shared-memory blocks (file mappings backed by no file of the caller).
//
// A block is a small file in the user's runtime folder, mode 0600, on which
// every process that holds the block (a handle or a mapped view) keeps a
// shared flock. It exists only while a live process holds it: a file left by
// a process that died counts as absent (OpenFileMapping fails, and the file
// is removed) and CreateFileMapping reclaims it as a new, zeroed block. A file
// that is not this user's, or that others may read, is refused.
#pragma once

#include "win32/handles.h"
#include "win32/wintypes.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// Only `file` INVALID_HANDLE_VALUE with a name and a non-zero size is
// supported. Opening one that exists returns it with ERROR_ALREADY_EXISTS and
// its existing size.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                          DWORD maximum_size_high, DWORD maximum_size_low, LPCSTR name);

// FILE_MAP_READ for reading, FILE_MAP_WRITE or FILE_MAP_ALL_ACCESS for both.
// NULL with ERROR_FILE_NOT_FOUND when no live process holds the block.
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);

// Maps `bytes` (0: all) from `offset` (a multiple of 64 KiB). A view keeps the
// block alive after its handle is closed.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID address);

inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES a, DWORD protect, DWORD size_high,
                                DWORD size_low, LPCSTR name) {
  return CreateFileMappingA(file, a, protect, size_high, size_low, name);
}
inline HANDLE OpenFileMapping(DWORD access, BOOL inherit, LPCSTR name) {
  return OpenFileMappingA(access, inherit, name);
}

namespace kt::kernel {

// Test hook: the next MapViewOfFile fails with `error`, as when the process
// has no room for the view (0 forgets a failure not yet used).
void FailNextMapView(DWORD error);

}  // namespace kt::kernel
