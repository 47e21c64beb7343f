// The echo handle: a kernel object holding one ICMP socket, whose echoes run
// one at a time (a second caller waits for the first).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "icmp_echo_socket.h"
#include "win32/handles.h"
#include "win32/icmpapi.h"

namespace {

using kt::inet::icmp::EchoAnswer;
using kt::inet::icmp::EchoSocket;

// The largest echo data of an IPv4 packet: 65535 less the IP and ICMP headers.
constexpr WORD kMaxRequestSize = 65535 - 20 - 8;
// The TTL of an echo sent without options; a caller's TTL of 0 is refused, not replaced by this.
constexpr UCHAR kDefaultTtl = 128;
// Room for an error's quoted request, the least a reply buffer must have past its header.
constexpr DWORD kErrorRoom = 8;

// Read once by each IcmpCreateFile, so a change through SetIcmpSocketKinds reaches only handles
// opened after it.
std::atomic<unsigned> g_kinds{kt::inet::kIcmpAnySocket};

// The kernel object behind an echo handle: it owns its socket, which goes with the object, and
// counts the sequence numbers of its echoes.
class IcmpEchoHandle : public kt::kernel::KernelObject {
 public:
  explicit IcmpEchoHandle(std::unique_ptr<EchoSocket> socket) : socket_(std::move(socket)) {}

  EchoSocket& Socket() { return *socket_; }
  std::mutex& Lock() { return lock_; }
  // Sequence numbers start at 1 and wrap from 65535 to 0; IcmpSendEcho calls this only while
  // holding Lock().
  std::uint16_t NextSeq() { return ++seq_; }

 private:
  std::mutex lock_;  // one echo at a time on the socket
  std::unique_ptr<EchoSocket> socket_;
  std::uint16_t seq_ = 0;  // under lock_
};

DWORD Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Writes the 28-byte header, then as much echoed data as fits. With ReplySize 68 and 32 data
// bytes, room is 40 and all 32 are copied; with ReplySize 36 only 8 are. IcmpSendEcho has already
// required the header plus 8 bytes, so room is never negative.
void WriteReply(const EchoAnswer& answer, DWORD round_trip, LPVOID buffer, DWORD size) {
  ICMP_ECHO_REPLY reply{};
  const std::size_t room = size - sizeof reply;
  const std::size_t copied = std::min<std::size_t>({answer.data.size(), room, 0xFFFF});
  reply.Address = answer.from;
  reply.Status = answer.status;
  reply.RoundTripTime = round_trip;
  reply.DataSize = static_cast<USHORT>(copied);
  reply.Reserved = 1;
  reply.Data = sizeof reply;
  reply.Options.Ttl = answer.ttl;
  reply.Options.Tos = answer.tos;
  auto* out = static_cast<unsigned char*>(buffer);
  std::memcpy(out, &reply, sizeof reply);
  if (copied) std::memcpy(out + sizeof reply, answer.data.data(), copied);
}

}  // namespace

HANDLE IcmpCreateFile() {
  std::unique_ptr<EchoSocket> socket = EchoSocket::Open(g_kinds.load());
  if (!socket) return INVALID_HANDLE_VALUE;  // the last error says why
  return kt::kernel::AddHandle(std::make_shared<IcmpEchoHandle>(std::move(socket)));
}

DWORD IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, LPVOID RequestData, WORD RequestSize,
                   PIP_OPTION_INFORMATION RequestOptions, LPVOID ReplyBuffer, DWORD ReplySize,
                   DWORD Timeout) {
  using namespace std::chrono;
  const auto handle = kt::kernel::FindHandleAs<IcmpEchoHandle>(IcmpHandle);
  if (!handle) return Fail(ERROR_INVALID_HANDLE);
  if (!ReplyBuffer || ReplySize < sizeof(ICMP_ECHO_REPLY) + kErrorRoom) return Fail(IP_BUF_TOO_SMALL);
  if ((RequestSize && !RequestData) || RequestSize > kMaxRequestSize) return Fail(ERROR_INVALID_PARAMETER);
  // Without options the echo goes with TTL 128, type of service 0 and no flags.
  IP_OPTION_INFORMATION options{kDefaultTtl, 0, 0, 0, nullptr};
  if (RequestOptions) {
    if (RequestOptions->OptionsSize) return Fail(IP_BAD_OPTION);
    if (RequestOptions->Ttl == 0) return Fail(ERROR_INVALID_PARAMETER);
    options = *RequestOptions;
  }

  // The lock is taken only after the arguments are checked, so a bad call never waits for another
  // thread's echo.
  std::lock_guard<std::mutex> lock(handle->Lock());
  EchoSocket& socket = handle->Socket();
  const std::uint16_t seq = handle->NextSeq();
  // The clock starts before the send, so the deadline and the round trip both include sending. A
  // Timeout of 0 puts the deadline already past, and Receive reports a time-out without reading.
  const auto start = steady_clock::now();
  if (const DWORD error = socket.Send(DestinationAddress, static_cast<const std::uint8_t*>(RequestData),
                                      RequestSize, options, seq)) {
    return Fail(error);
  }
  EchoAnswer answer;
  DWORD error = 0;
  switch (socket.Receive(DestinationAddress, seq, start + milliseconds(Timeout), answer, error)) {
    case EchoSocket::kTimedOut:
      return Fail(IP_REQ_TIMED_OUT);
    case EchoSocket::kFailed:
      return Fail(error);
    case EchoSocket::kAnswered:
      break;
  }
  const auto round_trip = duration_cast<milliseconds>(steady_clock::now() - start).count();
  WriteReply(answer, static_cast<DWORD>(round_trip), ReplyBuffer, ReplySize);
  SetLastError(ERROR_SUCCESS);
  return 1;
}

BOOL IcmpCloseHandle(HANDLE IcmpHandle) {
  // The type check keeps CloseHandle from closing a handle of another kind passed here.
  if (!kt::kernel::FindHandleAs<IcmpEchoHandle>(IcmpHandle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(IcmpHandle);
}

namespace kt::inet {

// Bits other than the two socket kinds are dropped.
void SetIcmpSocketKinds(unsigned kinds) { g_kinds.store(kinds & kIcmpAnySocket); }

unsigned IcmpSocketKind(HANDLE IcmpHandle) {
  const auto handle = kt::kernel::FindHandleAs<IcmpEchoHandle>(IcmpHandle);
  return handle ? handle->Socket().Kind() : kIcmpNoSocket;
}

}  // namespace kt::inet
