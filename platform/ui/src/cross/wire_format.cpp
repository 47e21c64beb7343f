/*
 * Converts request and reply structs to and from their fixed little-endian layouts, writing and
 * reading each field at its offset one byte at a time with Put and Get, so the result does not
 * depend on the host's byte order. The decoders take whatever bytes have arrived so far and say
 * whether to wait, accept or refuse.
 */
#include "cross/wire_format.h"

#include <cstring>

namespace kt::ui::detail {
namespace {

constexpr char kRequestMagic[4] = {'K', 'T', 'W', 'M'};
constexpr char kReplyMagic[4] = {'K', 'T', 'W', 'R'};
constexpr std::uint16_t kVersion = 1;

// Writes the low byte first: a uint32 0x00100003 becomes 03 00 10 00. A negative int64 is taken
// modulo 2^64, so -1 becomes eight FF bytes and Get<int64_t> turns them back into -1.
template <class T>
void Put(char* at, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i)
    at[i] = static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
}

template <class T>
T Get(const char* at) {
  std::uint64_t value = 0;
  // Each char goes through unsigned char first; a byte 0xFF read as a signed char would otherwise
  // widen to all ones and spoil the higher bytes.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
  return static_cast<T>(value);
}

}  // namespace

std::vector<char> EncodeRequest(const WireRequest& request) {
  // The zero fill leaves the reserved field at offset 36 as 0, which DecodeRequest demands.
  std::vector<char> bytes(kRequestHeaderSize + request.data.size(), '\0');
  std::memcpy(bytes.data(), kRequestMagic, 4);
  Put<std::uint16_t>(&bytes[4], kVersion);
  Put<std::uint16_t>(&bytes[6], static_cast<std::uint16_t>(request.kind));
  Put<std::uint32_t>(&bytes[8], request.window);
  Put<std::uint32_t>(&bytes[12], request.message);
  Put<std::uint64_t>(&bytes[16], request.wparam);
  Put<std::uint64_t>(&bytes[24], request.lparam);
  Put<std::uint32_t>(&bytes[32], static_cast<std::uint32_t>(request.data.size()));
  if (!request.data.empty())
    std::memcpy(&bytes[kRequestHeaderSize], request.data.data(), request.data.size());
  return bytes;
}

DecodeResult DecodeRequest(std::span<const char> bytes, WireRequest* out) {
  // Judge what has arrived as soon as it can be judged, so that a bad header
  // is refused before its announced data is waited for.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kRequestMagic, 4) != 0) return DecodeResult::kBad;
  if (bytes.size() < kRequestHeaderSize) return DecodeResult::kNeedMore;
  const auto version = Get<std::uint16_t>(&bytes[4]);
  const auto kind = Get<std::uint16_t>(&bytes[6]);
  const auto length = Get<std::uint32_t>(&bytes[32]);
  const auto reserved = Get<std::uint32_t>(&bytes[36]);
  // Every header field is checked before the length is trusted, so a length above
  // kMaxCopyDataBytes is refused without waiting for its data.
  if (version != kVersion || kind < 1 || kind > 3 || reserved != 0 || length > kMaxCopyDataBytes) {
    return DecodeResult::kBad;
  }
  // With length 3, 42 bytes means wait for more, 43 completes and 44 is refused, since one
  // connection carries exactly one request.
  if (bytes.size() < kRequestHeaderSize + length) return DecodeResult::kNeedMore;
  if (bytes.size() > kRequestHeaderSize + length) return DecodeResult::kBad;
  // out is written only on kComplete; after kNeedMore or kBad it is left as it was.
  out->kind = static_cast<RequestKind>(kind);
  out->window = Get<std::uint32_t>(&bytes[8]);
  out->message = Get<std::uint32_t>(&bytes[12]);
  out->wparam = Get<std::uint64_t>(&bytes[16]);
  out->lparam = Get<std::uint64_t>(&bytes[24]);
  out->data.assign(bytes.begin() + kRequestHeaderSize, bytes.end());
  return DecodeResult::kComplete;
}

std::array<char, kReplySize> EncodeReply(const WireReply& reply) {
  std::array<char, kReplySize> bytes{};
  std::memcpy(bytes.data(), kReplyMagic, 4);
  Put<std::uint16_t>(&bytes[4], kVersion);
  Put<std::uint16_t>(&bytes[6], static_cast<std::uint16_t>(reply.status));
  Put<std::int64_t>(&bytes[8], reply.result);
  Put<std::uint32_t>(&bytes[16], reply.thread_id);
  Put<std::uint32_t>(&bytes[20], reply.process_id);
  return bytes;
}

DecodeResult DecodeReply(std::span<const char> bytes, WireReply* out) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kReplyMagic, 4) != 0) return DecodeResult::kBad;
  if (bytes.size() < kReplySize) return DecodeResult::kNeedMore;
  // A reply has no data part, so any byte past the 24 is refused.
  if (bytes.size() > kReplySize) return DecodeResult::kBad;
  const auto version = Get<std::uint16_t>(&bytes[4]);
  const auto status = Get<std::uint16_t>(&bytes[6]);
  if (version != kVersion || status > 3) return DecodeResult::kBad;
  out->status = static_cast<ReplyStatus>(status);
  out->result = Get<std::int64_t>(&bytes[8]);
  out->thread_id = Get<std::uint32_t>(&bytes[16]);
  out->process_id = Get<std::uint32_t>(&bytes[20]);
  return DecodeResult::kComplete;
}

}  // namespace kt::ui::detail
