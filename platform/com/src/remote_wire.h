// The messages between a client process and a host process of out-of-process
// automation, and the reading and writing of their fields (the format is
// described at the top of remote_wire.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win32/com.h"

namespace kt::com::wire {

inline constexpr std::uint32_t kMagic = 0x4F43544Bu;  // "KTCO"
inline constexpr std::uint16_t kVersion = 1;
// The largest message body either side sends or accepts.
inline constexpr std::uint32_t kMaxMessage = 16u * 1024u * 1024u;
// How deeply arrays of variants may nest inside one value.
inline constexpr int kMaxDepth = 8;

enum class Kind : std::uint8_t {
  Hello = 1,          // host -> client, once, on accept
  Create = 2,         // client -> host
  Invoke = 3,         // client -> host
  GetIDsOfNames = 4,  // client -> host
  Release = 5,        // client -> host, no answer
  Reply = 6,          // host -> client
};

// Appends fields to a message body.
class Writer {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F64(double v);
  void Guid(const GUID& g);
  void Text(std::u16string_view text);  // length in UTF-16 units, then the units

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads fields of a message body; every read checks the bounds. After the
// first failed read every later read fails too, and Ok() answers false.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool U8(std::uint8_t* v);
  bool U16(std::uint16_t* v);
  bool U32(std::uint32_t* v);
  bool U64(std::uint64_t* v);
  bool I32(std::int32_t* v);
  bool F64(double* v);
  bool Guid(GUID* g);
  bool Text(std::u16string* text);
  // A count of items of at least `minItemSize` bytes each: refused when the
  // rest of the message cannot hold that many.
  bool Count(std::uint32_t* count, std::size_t minItemSize);

  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == size_; }
  std::size_t Left() const { return ok_ ? size_ - pos_ : 0; }

 private:
  bool Take(void* out, std::size_t n);

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// How object references inside values cross the connection: each side maps
// its interface pointers to the ids the other side knows.
class ObjectCodec {
 public:
  virtual ~ObjectCodec() = default;
  // Writes the reference to `object` (may be null); a failure ends the call.
  virtual HRESULT WriteObject(Writer& w, IUnknown* object) = 0;
  // Reads one reference; *object receives a new reference of kind vt
  // (VT_DISPATCH or VT_UNKNOWN), or null.
  virtual HRESULT ReadObject(Reader& r, VARTYPE vt, IUnknown** object) = 0;
};

// Writes `value` (a VT_BYREF value is written as the value it refers to).
// DISP_E_BADVARTYPE for a kind the wire does not carry.
HRESULT WriteVariant(Writer& w, const VARIANT& value, ObjectCodec& objects);
// Reads a value into *out (which must hold nothing). A torn or malformed
// value gives RPC_E_INVALID_DATA and leaves *out empty.
HRESULT ReadVariant(Reader& r, VARIANT* out, ObjectCodec& objects);

// EXCEPINFO travels as: source, description, help file, help context, code, scode.
void WriteExcepInfo(Writer& w, const EXCEPINFO& info);
bool ReadExcepInfo(Reader& r, EXCEPINFO* info);

}  // namespace kt::com::wire
