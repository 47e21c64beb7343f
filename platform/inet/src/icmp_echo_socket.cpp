/*
 * Builds, sends and matches ICMP echoes on a Linux IPv4 socket of either kind, and maps ICMP
 * answers to IP_* statuses. EchoSocket::Open tries a datagram socket, then a raw one. Send writes
 * a request with the socket's identifier and the caller's sequence number. Receive polls until the
 * deadline and hands each arrival to ReadOne, which keeps only an answer to that request. A raw
 * socket reads whole IP packets (ParseRawAnswer); a datagram socket reads bare replies
 * (ParseDatagramReply) and takes router errors from its error queue.
 */
#include "icmp_echo_socket.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kt::inet::icmp {
namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kUnreachable = 3;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr std::uint8_t kParameterProblem = 12;
constexpr std::size_t kIcmpHeader = 8;
constexpr std::size_t kMinIpHeader = 20;
// The largest IPv4 packet, and so the largest read.
constexpr std::size_t kMaxPacket = 65535;

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
IPAddr ReadAddress(const std::uint8_t* p) {
  IPAddr address;
  std::memcpy(&address, p, sizeof address);  // stays in network order
  return address;
}

// Maps an errno of opening, sending or polling to the error IcmpCreateFile or IcmpSendEcho
// reports; any errno not listed becomes IP_GENERAL_FAILURE.
DWORD ErrorOfErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
      return ERROR_NOT_SUPPORTED;
    case ENOMEM:
    case ENOBUFS:
    case EMFILE:
    case ENFILE:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENETUNREACH:
    case ENETDOWN:
      return IP_DEST_NET_UNREACHABLE;
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return IP_DEST_HOST_UNREACHABLE;
    case EMSGSIZE:
      return IP_PACKET_TOO_BIG;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return IP_GENERAL_FAILURE;
  }
}

bool SetInt(int fd, int level, int name, int value) {
  return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// A distinct identifier for each raw socket of this process.
std::uint16_t NextRawId() {
  static std::atomic<unsigned> counter{0};
  // A raw socket sees every ICMP packet of the host, so the identifier tells this socket's answers
  // apart. It is the process id times 31 plus a per-process count, cut to 16 bits: with pid 1000
  // the first two are 31000 and 31001.
  return static_cast<std::uint16_t>((static_cast<unsigned>(getpid()) * 31u + counter++) & 0xFFFFu);
}

// The ICMP header of an echo request of ours quoted at `icmp` (8 bytes).
bool IsOurRequest(const std::uint8_t* icmp, std::uint16_t id, bool check_id, std::uint16_t seq) {
  // Bytes 4-5 are the identifier and bytes 6-7 the sequence number. check_id false skips the
  // identifier, for the datagram error queue, where the socket's own request comes back.
  return icmp[0] == kEchoRequest && (!check_id || Read16(icmp + 4) == id) && Read16(icmp + 6) == seq;
}

}  // namespace

// Returns false for any type that does not answer an echo, so callers drop it. For Unreachable,
// codes 0, 6, 9 and 11 are the network kinds, 4 is fragmentation needed, and any other counts as
// the host.
bool StatusOfAnswer(std::uint8_t type, std::uint8_t code, ULONG& status) {
  switch (type) {
    case kEchoReply:
      status = IP_SUCCESS;
      return true;
    case kUnreachable:
      switch (code) {
        case 0:
        case 6:
        case 9:
        case 11:
          status = IP_DEST_NET_UNREACHABLE;
          break;
        case 2:
          status = IP_DEST_PROT_UNREACHABLE;
          break;
        case 3:
          status = IP_DEST_PORT_UNREACHABLE;
          break;
        case 4:
          status = IP_PACKET_TOO_BIG;
          break;
        default:
          status = IP_DEST_HOST_UNREACHABLE;
          break;
      }
      return true;
    case kTimeExceeded:
      // Code 1 is the reassembly time-out; any other code counts as the TTL running out on the
      // way.
      status = code == 1 ? IP_TTL_EXPIRED_REASSEM : IP_TTL_EXPIRED_TRANSIT;
      return true;
    case kParameterProblem:
      status = IP_PARAM_PROBLEM;
      return true;
    default:
      return false;
  }
}

bool ParseRawAnswer(const std::uint8_t* packet, std::size_t size, IPAddr target, std::uint16_t id,
                    std::uint16_t seq, EchoAnswer& answer) {
  if (size < kMinIpHeader || (packet[0] >> 4) != 4) return false;
  // The low nibble of byte 0 is the header length in 32-bit words, so 5 gives 20 bytes. A packet
  // shorter than that header plus the 8-byte ICMP header is dropped before any ICMP byte is read.
  const std::size_t header = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
  if (header < kMinIpHeader || size < header + kIcmpHeader || packet[9] != IPPROTO_ICMP) return false;
  const std::uint8_t* icmp = packet + header;
  ULONG status = 0;
  if (!StatusOfAnswer(icmp[0], icmp[1], status)) return false;
  const IPAddr from = ReadAddress(packet + 12);
  if (icmp[0] == kEchoReply) {
    // An echo reply must come from the target and carry this socket's identifier and sequence
    // number. Its data is everything after the ICMP header.
    if (from != target || Read16(icmp + 4) != id || Read16(icmp + 6) != seq) return false;
    answer.data.assign(icmp + kIcmpHeader, packet + size);
  } else {
    // An error quotes the IP header of our request and its first 8 bytes.
    const std::uint8_t* inner = icmp + kIcmpHeader;
    const std::size_t left = size - header - kIcmpHeader;
    if (left < kMinIpHeader || (inner[0] >> 4) != 4) return false;
    const std::size_t inner_header = static_cast<std::size_t>(inner[0] & 0x0F) * 4;
    // The quoted header must be IPv4 ICMP, sent to the target (destination at bytes 16-19), and
    // long enough to hold the request's 8-byte header. Errors about other requests or hosts are
    // dropped.
    if (inner_header < kMinIpHeader || left < inner_header + kIcmpHeader || inner[9] != IPPROTO_ICMP ||
        ReadAddress(inner + 16) != target || !IsOurRequest(inner + inner_header, id, true, seq)) {
      return false;
    }
    answer.data.clear();
  }
  answer.from = from;
  answer.status = status;
  answer.ttl = packet[8];
  answer.tos = packet[1];
  return true;
}

// A datagram socket reads no IP header, so the packet starts at the ICMP header. The identifier is
// not checked here; ReadOne checks the sender.
bool ParseDatagramReply(const std::uint8_t* packet, std::size_t size, std::uint16_t seq, EchoAnswer& answer) {
  if (size < kIcmpHeader || packet[0] != kEchoReply || Read16(packet + 6) != seq) return false;
  answer.status = IP_SUCCESS;
  answer.data.assign(packet + kIcmpHeader, packet + size);
  return true;
}

// The one's-complement sum of 16-bit words, carries folded back, then complemented. For 08 00 00
// 00 12 34 00 01 the sum is 0x1A35 and the result 0xE5CA. An odd last byte counts as a word's high
// byte.
std::uint16_t Checksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += Read16(data + i);
  if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

std::unique_ptr<EchoSocket> EchoSocket::Open(unsigned kinds) {
  // The errno of the last failed attempt sets the last error. With no kind allowed it stays EPERM,
  // which is reported as ERROR_ACCESS_DENIED.
  int err = EPERM;
  if (kinds & kIcmpDatagramSocket) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
      // Errors from routers to the error queue; the TTL and TOS of replies.
      if (SetInt(fd, IPPROTO_IP, IP_RECVERR, 1) && SetInt(fd, IPPROTO_IP, IP_RECVTTL, 1) &&
          SetInt(fd, IPPROTO_IP, IP_RECVTOS, 1)) {
        return std::unique_ptr<EchoSocket>(new EchoSocket(fd, kIcmpDatagramSocket, 0));
      }
      err = errno;
      close(fd);
    } else {
      err = errno;
    }
  }
  if (kinds & kIcmpRawSocket) {
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
      // Only the types that answer an echo request reach this socket.
      icmp_filter filter{};
      // A set bit blocks that type, so the complement of the four wanted types blocks every other
      // type.
      filter.data =
          ~((1u << kEchoReply) | (1u << kUnreachable) | (1u << kTimeExceeded) | (1u << kParameterProblem));
      if (setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0) {
        return std::unique_ptr<EchoSocket>(new EchoSocket(fd, kIcmpRawSocket, NextRawId()));
      }
      err = errno;
      close(fd);
    } else {
      err = errno;
    }
  }
  SetLastError(ErrorOfErrno(err));
  return nullptr;
}

EchoSocket::~EchoSocket() { close(fd_); }

DWORD EchoSocket::Send(IPAddr to, const std::uint8_t* data, std::size_t size,
                       const IP_OPTION_INFORMATION& options, std::uint16_t seq) {
  // TTL, TOS and fragmenting are set before every send, since each echo on a handle may carry
  // other options. IP_FLAG_DF selects IP_PMTUDISC_DO.
  if (!SetInt(fd_, IPPROTO_IP, IP_TTL, options.Ttl) || !SetInt(fd_, IPPROTO_IP, IP_TOS, options.Tos) ||
      !SetInt(fd_, IPPROTO_IP, IP_MTU_DISCOVER,
              (options.Flags & IP_FLAG_DF) ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT)) {
    return ErrorOfErrno(errno);
  }
  std::vector<std::uint8_t> packet(kIcmpHeader + size);
  packet[0] = kEchoRequest;
  packet[4] = static_cast<std::uint8_t>(id_ >> 8);
  packet[5] = static_cast<std::uint8_t>(id_);
  packet[6] = static_cast<std::uint8_t>(seq >> 8);
  packet[7] = static_cast<std::uint8_t>(seq);
  if (size) std::memcpy(packet.data() + kIcmpHeader, data, size);
  if (kind_ == kIcmpRawSocket) {  // the kernel fills in the datagram socket's
    const std::uint16_t sum = Checksum(packet.data(), packet.size());
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = to;
  ssize_t sent;
  // A send cut short by a signal is retried; a short send counts as a general failure.
  do {
    sent = sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                  sizeof address);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return ErrorOfErrno(errno);
  return sent == static_cast<ssize_t>(packet.size()) ? 0 : IP_GENERAL_FAILURE;
}

EchoSocket::Outcome EchoSocket::Receive(IPAddr to, std::uint16_t seq,
                                        std::chrono::steady_clock::time_point deadline, EchoAnswer& answer,
                                        DWORD& error) {
  using namespace std::chrono;
  for (;;) {
    const auto left = deadline - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return kTimedOut;
    // Rounded up, so that the wait never ends before the deadline.
    const auto ms = duration_cast<milliseconds>(left + milliseconds(1) - nanoseconds(1)).count();
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(ms, 1'000'000'000)));
    if (ready < 0 && errno != EINTR) {
      error = ErrorOfErrno(errno);
      return kFailed;
    }
    // A poll time-out or a signal loops back to the deadline check, which ends the wait once the
    // deadline passes.
    if (ready <= 0) continue;
    if (p.revents & POLLERR) {
      if (kind_ == kIcmpDatagramSocket) {
        // On a datagram socket POLLERR means a report on the error queue. A report that is not
        // about this echo falls through to taking the pending error.
        const Outcome outcome = ReadOne(true, to, seq, answer, error);
        if (outcome != kTimedOut) return outcome;
      }
      // A pending socket error that no queued report carries (a raw socket
      // told of an unreachable host) would wake every poll: take it. The
      // answer itself comes as a packet or a queued report.
      int pending = 0;
      socklen_t size = sizeof pending;
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &size);
    }
    if (p.revents & POLLIN) {
      // kTimedOut from ReadOne means "not this echo's answer", so the loop keeps waiting until the
      // deadline.
      const Outcome outcome = ReadOne(false, to, seq, answer, error);
      if (outcome != kTimedOut) return outcome;
    }
  }
}

EchoSocket::Outcome EchoSocket::ReadOne(bool error_queue, IPAddr to, std::uint16_t seq, EchoAnswer& answer,
                                        DWORD& error) {
  // Room for the largest IPv4 packet, so nothing is cut; the control buffer receives the TTL, the
  // TOS or an error report.
  std::vector<std::uint8_t> buffer(kMaxPacket);
  alignas(cmsghdr) char control[512];
  sockaddr_in from{};
  iovec iov{buffer.data(), buffer.size()};
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  const ssize_t got = recvmsg(fd_, &msg, MSG_DONTWAIT | (error_queue ? MSG_ERRQUEUE : 0));
  if (got < 0) return kTimedOut;  // nothing there after all, or a stale error: keep waiting
  const std::size_t size = static_cast<std::size_t>(got);

  if (kind_ == kIcmpRawSocket)
    return ParseRawAnswer(buffer.data(), size, to, id_, seq, answer) ? kAnswered : kTimedOut;

  if (!error_queue) {
    // The TTL and TOS arrive as control messages because the socket was opened with IP_RECVTTL and
    // IP_RECVTOS.
    if (from.sin_addr.s_addr != to || !ParseDatagramReply(buffer.data(), size, seq, answer)) return kTimedOut;
    answer.from = from.sin_addr.s_addr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_len < CMSG_LEN(sizeof(int))) continue;
      int value = 0;
      std::memcpy(&value, CMSG_DATA(c), sizeof value);
      if (c->cmsg_type == IP_TTL) answer.ttl = static_cast<UCHAR>(value);
      if (c->cmsg_type == IP_TOS) answer.tos = static_cast<UCHAR>(value);
    }
    return kAnswered;
  }

  // The error queue gives back our request, and what the network said of it.
  if (size < kIcmpHeader || !IsOurRequest(buffer.data(), 0, false, seq) || from.sin_addr.s_addr != to) {
    return kTimedOut;
  }
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR ||
        c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err))) {
      continue;
    }
    sock_extended_err ee;
    std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
    // An ICMP report is a router's answer and ends the wait. Without the offender's address,
    // Address stays 0.
    if (ee.ee_origin == SO_EE_ORIGIN_ICMP && StatusOfAnswer(ee.ee_type, ee.ee_code, answer.status)) {
      answer.from = 0;
      // The offender's address follows the structure, when the room is there.
      if (c->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in))) {
        sockaddr_in offender;
        std::memcpy(&offender, CMSG_DATA(c) + sizeof(sock_extended_err), sizeof offender);
        if (offender.sin_family == AF_INET) answer.from = offender.sin_addr.s_addr;
      }
      answer.data.clear();
      answer.ttl = 0;
      answer.tos = 0;
      return kAnswered;
    }
    // A report from this host's own stack carries an errno, mapped through ErrorOfErrno, and fails
    // the echo.
    if (ee.ee_origin == SO_EE_ORIGIN_LOCAL) {
      error = ErrorOfErrno(static_cast<int>(ee.ee_errno));
      return kFailed;
    }
  }
  return kTimedOut;
}

}  // namespace kt::inet::icmp
