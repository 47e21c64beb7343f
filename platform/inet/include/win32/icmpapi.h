// ICMP echo with a time-to-live, for the trace route: IcmpCreateFile,
// IcmpSendEcho, IcmpCloseHandle.
//
// A handle owns one ICMP socket: a datagram ("ping") socket where the system
// allows one to this process (net.ipv4.ping_group_range), else a raw socket
// (root or CAP_NET_RAW); with neither, IcmpCreateFile fails with
// INVALID_HANDLE_VALUE. An echo waits with poll() for the caller's time-out.
// A router's "time exceeded" or "unreachable" answer to the echo counts as a
// reply from that router, with its status. IPv4 only.
//
//   HANDLE icmp = IcmpCreateFile();
//   IP_OPTION_INFORMATION options{};
//   options.Ttl = 3;
//   char data[32];
//   alignas(ICMP_ECHO_REPLY) unsigned char reply[sizeof(ICMP_ECHO_REPLY) + sizeof data + 8];
//   if (IcmpSendEcho(icmp, address, data, sizeof data, &options, reply, sizeof reply, 2000) == 1) {
//     const auto* r = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply);  // r->Address, r->Status ...
//   }
//   IcmpCloseHandle(icmp);
#pragma once

#include "win32/wintypes.h"

using UCHAR = unsigned char;
using USHORT = std::uint16_t;
using PUCHAR = UCHAR*;
// An IPv4 address as four bytes in network order.
using IPAddr = ULONG;

// The options of a request.
struct IP_OPTION_INFORMATION {
  UCHAR Ttl;
  UCHAR Tos;
  UCHAR Flags;        // IP_FLAG_DF: do not fragment
  UCHAR OptionsSize;  // IP options are not supported: must be 0
  PUCHAR OptionsData;
};
using PIP_OPTION_INFORMATION = IP_OPTION_INFORMATION*;

#define IP_FLAG_DF 0x2

// The options as a reply carries them, in the 32-bit layout: OptionsData is
// always 0 here (no IP options are returned).
struct IP_OPTION_INFORMATION32 {
  UCHAR Ttl;
  UCHAR Tos;
  UCHAR Flags;
  UCHAR OptionsSize;
  std::uint32_t OptionsData;
};

// One reply, 28 bytes, at the start of the reply buffer. `Data` is the offset
// of the echoed data from the start of the buffer (the data follows this
// header) rather than a pointer, so that the layout stays 28 bytes.
struct ICMP_ECHO_REPLY {
  IPAddr Address;       // who answered: the target, or a router on the way
  ULONG Status;         // IP_SUCCESS or one of the IP_* codes below
  ULONG RoundTripTime;  // milliseconds
  USHORT DataSize;      // bytes of echoed data copied
  USHORT Reserved;      // the number of replies in the buffer
  std::uint32_t Data;
  IP_OPTION_INFORMATION32 Options;  // the reply's TTL and type of service
};
static_assert(sizeof(ICMP_ECHO_REPLY) == 28, "the echo reply header is 28 bytes");
using PICMP_ECHO_REPLY = ICMP_ECHO_REPLY*;

// Reply status and error codes.
#define IP_SUCCESS 0
#define IP_STATUS_BASE 11000
#define IP_BUF_TOO_SMALL 11001
#define IP_DEST_NET_UNREACHABLE 11002
#define IP_DEST_HOST_UNREACHABLE 11003
#define IP_DEST_PROT_UNREACHABLE 11004
#define IP_DEST_PORT_UNREACHABLE 11005
#define IP_BAD_OPTION 11007
#define IP_PACKET_TOO_BIG 11009
#define IP_REQ_TIMED_OUT 11010
#define IP_TTL_EXPIRED_TRANSIT 11013
#define IP_TTL_EXPIRED_REASSEM 11014
#define IP_PARAM_PROBLEM 11015
#define IP_GENERAL_FAILURE 11050

// A handle for echoes; INVALID_HANDLE_VALUE (last error set) when this
// process may open no ICMP socket.
HANDLE IcmpCreateFile();

// Sends one echo request of `RequestSize` bytes of `RequestData` to
// `DestinationAddress` with the given options (null: TTL 128) and waits up to
// `Timeout` ms for its answer. Returns the number of replies written to
// `ReplyBuffer` (1), or 0 with the last error: IP_REQ_TIMED_OUT when nothing
// answered in time, IP_BUF_TOO_SMALL when `ReplySize` is smaller than the
// header plus 8 bytes, IP_DEST_*_UNREACHABLE when the echo could not be
// sent for want of a route, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER.
// Echoed data that does not fit the buffer is cut (DataSize says how much).
DWORD IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, LPVOID RequestData, WORD RequestSize,
                   PIP_OPTION_INFORMATION RequestOptions, LPVOID ReplyBuffer, DWORD ReplySize, DWORD Timeout);

// Closes a handle of IcmpCreateFile; FALSE with ERROR_INVALID_HANDLE for any other.
BOOL IcmpCloseHandle(HANDLE IcmpHandle);

namespace kt::inet {

// Test hook: which kinds of ICMP socket IcmpCreateFile may open (both by
// default). With none it fails as where the system allows neither.
enum IcmpSocketKinds : unsigned {
  kIcmpNoSocket = 0,
  kIcmpDatagramSocket = 1,
  kIcmpRawSocket = 2,
  kIcmpAnySocket = 3,
};
void SetIcmpSocketKinds(unsigned kinds);

// The kind of socket behind an open handle (kIcmpNoSocket for none).
unsigned IcmpSocketKind(HANDLE IcmpHandle);

}  // namespace kt::inet
