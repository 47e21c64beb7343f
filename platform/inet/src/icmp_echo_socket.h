// The ICMP socket behind an echo handle, and the checks of what it receives.
//
// Two kinds, chosen when the handle is opened:
// - datagram ("ping") socket, SOCK_DGRAM/IPPROTO_ICMP: the kernel fills in
//   the identifier and checksum and passes up only the echo replies of this
//   socket, without IP header. Errors from routers ("time exceeded",
//   "unreachable") come through the error queue (IP_RECVERR), with the
//   router's address as the offender and our request as the payload.
// - raw socket, SOCK_RAW/IPPROTO_ICMP: every ICMP packet of the host arrives
//   with its IP header; ours are told apart by identifier and sequence
//   number, errors by the copy of our request they quote.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "win32/icmpapi.h"

namespace kt::inet::icmp {

// One answer to an echo request.
struct EchoAnswer {
  IPAddr from = 0;   // who answered (network order)
  ULONG status = 0;  // IP_SUCCESS or an IP_* error status
  UCHAR ttl = 0;     // of the answering packet, when known
  UCHAR tos = 0;
  std::vector<std::uint8_t> data;  // the echoed data (empty for an error)
};

// The IP_* status of an ICMP answer of `type` and `code`; false for a type
// that does not answer an echo request.
bool StatusOfAnswer(std::uint8_t type, std::uint8_t code, ULONG& status);

// A packet read from a raw socket (IP header first): true when it answers
// our request `id`/`seq` to `target`, with the answer. Bounded: any length,
// any content.
bool ParseRawAnswer(const std::uint8_t* packet, std::size_t size, IPAddr target, std::uint16_t id,
                    std::uint16_t seq, EchoAnswer& answer);

// A packet read from a datagram socket (ICMP header first): true when it is
// the echo reply to `seq`.
bool ParseDatagramReply(const std::uint8_t* packet, std::size_t size, std::uint16_t seq, EchoAnswer& answer);

// The Internet checksum of `size` bytes.
std::uint16_t Checksum(const std::uint8_t* data, std::size_t size);

class EchoSocket {
 public:
  // Opens the first kind allowed by `kinds` that the system gives this
  // process; null with the last error set when none.
  static std::unique_ptr<EchoSocket> Open(unsigned kinds);
  ~EchoSocket();
  EchoSocket(const EchoSocket&) = delete;
  EchoSocket& operator=(const EchoSocket&) = delete;

  unsigned Kind() const { return kind_; }

  // Sends echo request `seq`; 0, or the IP_* / system error code.
  DWORD Send(IPAddr to, const std::uint8_t* data, std::size_t size, const IP_OPTION_INFORMATION& options,
             std::uint16_t seq);

  enum Outcome { kAnswered, kTimedOut, kFailed };
  // Waits until `deadline` for the answer to request `seq` to `to`. kFailed
  // sets `error`.
  Outcome Receive(IPAddr to, std::uint16_t seq, std::chrono::steady_clock::time_point deadline,
                  EchoAnswer& answer, DWORD& error);

 private:
  EchoSocket(int fd, unsigned kind, std::uint16_t id) : fd_(fd), kind_(kind), id_(id) {}
  // One read of the socket (or of its error queue): kAnswered when it was
  // the answer, kTimedOut for anything else (keep waiting).
  Outcome ReadOne(bool error_queue, IPAddr to, std::uint16_t seq, EchoAnswer& answer, DWORD& error);

  int fd_;
  unsigned kind_;
  std::uint16_t id_;  // the raw socket's identifier (the kernel's for a datagram socket)
};

}  // namespace kt::inet::icmp
