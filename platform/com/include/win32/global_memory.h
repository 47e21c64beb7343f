// Global memory blocks: what a stream on memory and the clipboard hand about.
//
//   HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
//   void* p = GlobalLock(block);  ... GlobalUnlock(block);
//   GlobalFree(block);
//
// A handle is checked before use: a freed or made-up one gives
// ERROR_INVALID_HANDLE, never a crash. Blocks above kMaxGlobalBlock bytes are
// refused with ERROR_NOT_ENOUGH_MEMORY, as a machine out of memory would.
#pragma once

#include <cstddef>

#include "win32/wintypes.h"

using HGLOBAL = HANDLE;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// NULL (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// NULL when the block is still locked or was never valid; else the handle.
HGLOBAL GlobalFree(HGLOBAL block);
// A pointer to the bytes (counts a lock); NULL for a bad handle or an empty block.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while further locks remain.
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Grows or shrinks a block, keeping its bytes; NULL when it cannot.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);

namespace kt::com {

inline constexpr std::size_t kMaxGlobalBlock = std::size_t{256} * 1024 * 1024;
// The global blocks not freed yet.
std::size_t LiveGlobalBlocks();

}  // namespace kt::com
