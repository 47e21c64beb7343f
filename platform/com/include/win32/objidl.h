// Streams: ISequentialStream and IStream, and a stream over a global memory
// block. Only reading, writing, seeking and sizing are offered.
//
//   IStream* stream = nullptr;
//   CreateStreamOnHGlobal(block, TRUE, &stream);   // the stream frees the block
//   stream->Read(buffer, sizeof buffer, &read);
//   stream->Release();
#pragma once

#include <cstdint>

#include "win32/global_memory.h"
#include "win32/unknwn.h"

union LARGE_INTEGER {
  std::int64_t QuadPart;
};
union ULARGE_INTEGER {
  std::uint64_t QuadPart;
};

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STG_E_INVALIDFUNCTION static_cast<HRESULT>(0x80030001u)
#define STG_E_INVALIDPOINTER static_cast<HRESULT>(0x80030009u)
#define STG_E_MEDIUMFULL static_cast<HRESULT>(0x80030070u)

inline constexpr IID IID_ISequentialStream = kt::com::Guid("{0C733A30-2A1C-11CE-ADE5-00AA0044773A}");
inline constexpr IID IID_IStream = kt::com::Guid("{0000000C-0000-0000-C000-000000000046}");

struct ISequentialStream : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_ISequentialStream;

  // Fewer bytes than asked (S_FALSE) at the end of the stream.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : ISequentialStream {
  using Base = ISequentialStream;
  static constexpr const IID& kIid = IID_IStream;

  virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER libNewSize) = 0;
};
using LPSTREAM = IStream*;

// A stream over the bytes of `block` (NULL: a new empty block), positioned at
// its start. With `delete_on_release` the last Release frees the block.
// E_INVALIDARG for a block that is not a live global block.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL delete_on_release, LPSTREAM* stream);
