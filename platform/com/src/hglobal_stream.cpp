// A stream over a global memory block.
#include <algorithm>
#include <cstring>

#include "com/object.h"
#include "win32/objidl.h"

namespace {

// position_ is a byte offset that may lie past the block's end. Read and Write lock the block only
// for the copy, so the block is unlocked again before any later GlobalReAlloc.
class HGlobalStream : public kt::com::ComObject<IStream> {
 public:
  // With delete_on_release, the destructor frees the block.
  HGlobalStream(HGLOBAL block, bool delete_on_release)
      : block_(block), delete_on_release_(delete_on_release) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    // Zeroed first, so it reads 0 on every early return.
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    const std::uint64_t size = GlobalSize(block_);
    // A position past the end leaves nothing to read: with size 10 and position 12, available is
    // 0.
    const std::uint64_t available = position_ < size ? size - position_ : 0;
    const ULONG n = static_cast<ULONG>(std::min<std::uint64_t>(cb, available));
    if (n > 0) {
      auto* bytes = static_cast<unsigned char*>(GlobalLock(block_));
      if (!bytes) return E_FAIL;
      std::memcpy(pv, bytes + position_, n);
      GlobalUnlock(block_);
      position_ += n;
    }
    if (pcbRead) *pcbRead = n;
    // A short read returns S_FALSE. Asking for 100 bytes with 40 left reads 40.
    return n == cb ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // A zero-byte write leaves both the size and the position as they were.
    if (cb == 0) return S_OK;
    const std::uint64_t end = position_ + cb;
    // Grows the block to exactly end. With size 4, position 10 and 3 bytes, the block becomes 13
    // bytes and bytes 4..9 are zero.
    if (end > GlobalSize(block_) && !GlobalReAlloc(block_, static_cast<SIZE_T>(end), GMEM_MOVEABLE)) {
      return STG_E_MEDIUMFULL;
    }
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block_));
    if (!bytes) return E_FAIL;
    std::memcpy(bytes + position_, pv, cb);
    GlobalUnlock(block_);
    position_ = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override {
    std::int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<std::int64_t>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<std::int64_t>(GlobalSize(block_));
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // move may be negative. A target below zero fails and leaves the position as it was; a target
    // past the end is allowed.
    const std::int64_t target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::uint64_t>(target);
    if (new_position) new_position->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    // Checked before the cast, so an oversized value is not truncated to a small SIZE_T.
    if (size.QuadPart > kt::com::kMaxGlobalBlock) return STG_E_MEDIUMFULL;
    return GlobalReAlloc(block_, static_cast<SIZE_T>(size.QuadPart), GMEM_MOVEABLE) ? S_OK : STG_E_MEDIUMFULL;
  }

 protected:
  // Being protected, the destructor cannot be called by outside code directly.
  ~HGlobalStream() override {
    if (delete_on_release_) GlobalFree(block_);
  }

 private:
  HGLOBAL block_;
  bool delete_on_release_;
  std::uint64_t position_ = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL delete_on_release, LPSTREAM* stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  // Only a block allocated here is freed if making the stream fails.
  bool made_here = false;
  if (!block) {
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block) return E_OUTOFMEMORY;
    made_here = true;
  } else {
    // GlobalSize gives 0 for both an empty and an unknown block. Clearing the error first lets
    // ERROR_INVALID_HANDLE identify a bad handle.
    SetLastError(ERROR_SUCCESS);
    if (GlobalSize(block) == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
  }
  // delete_on_release applies to a caller's block and to one made here alike.
  auto made = kt::com::Make<HGlobalStream>(block, delete_on_release != FALSE);
  if (!made) {
    if (made_here) GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  *stream = made.Detach();
  return S_OK;
}
