// Global memory blocks, each an owned byte vector behind a checked handle.
#include "win32/global_memory.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// locks counts GlobalLock calls not yet matched by GlobalUnlock.
struct Block {
  std::vector<unsigned char> bytes;
  int locks = 0;
};

struct BlockTable {
  std::mutex lock;
  // Each block is owned by the map, so erasing an entry frees its bytes.
  std::map<HGLOBAL, std::unique_ptr<Block>> blocks;
};

BlockTable& Table() {
  // Built on the first call and shared by every function here.
  static BlockTable table;
  return table;
}

// The block behind a handle (lock held), or null with ERROR_INVALID_HANDLE.
Block* Find(BlockTable& t, HGLOBAL handle) {
  // The caller must already hold t.lock.
  auto it = t.blocks.find(handle);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  // The size is checked before any allocation is made.
  if (bytes > kt::com::kMaxGlobalBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto block = std::make_unique<Block>();
  block->bytes.assign(bytes, 0);
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  // The handle is the Block's own address, so it stays unique for as long as the block lives.
  HGLOBAL handle = block.get();
  t.blocks.emplace(handle, std::move(block));
  return handle;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (!handle) return nullptr;
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  // An unknown handle comes back as the failure value. Null means the block was freed.
  if (!Find(t, handle)) return handle;
  t.blocks.erase(handle);
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL handle) {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, handle);
  // A zero-byte block has nothing to point at, so it yields null and its lock count stays
  // unchanged.
  if (!b || b->bytes.empty()) return nullptr;
  ++b->locks;
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, handle);
  if (!b || b->locks == 0) return FALSE;
  --b->locks;
  // Returns TRUE while locks remain. After two locks, the first unlock gives TRUE and the second
  // gives FALSE.
  return b->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, handle);
  // Returns 0 both for an empty block and for an unknown handle; only the last error tells the two
  // apart.
  return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT) {
  if (bytes > kt::com::kMaxGlobalBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, handle);
  if (!b) return nullptr;
  if (b->locks > 0) {
    // A locked block would move under its holder.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The handle stays the same. Growing zero-fills the new bytes, and shrinking drops the tail.
  b->bytes.resize(bytes, 0);
  return handle;
}

// The number of handles allocated and not yet freed.
std::size_t kt::com::LiveGlobalBlocks() {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.blocks.size();
}
