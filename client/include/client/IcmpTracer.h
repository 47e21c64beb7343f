// The trace route of the network test: CIcmpTracer sends ICMP echoes with a
// growing time-to-live to a host, one hop at a time, through the ICMP echo
// functions of "ICMP.DLL", loaded at run time on first use (with Winsock
// started); TraceHopLogger writes each hop to the client log.
//
// Used by the log-in worker only, on its thread; the module state is written
// once, by the first trace (thread-safe all the same).
#pragma once

#include <vector>

#include "win32/wintypes.h"

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif

namespace kt::client {

// One echo: error 0 when a reply came (from the target, or a router's
// time-exceeded answer), else the echo's error (IP_REQ_TIMED_OUT ...).
struct IcmpEchoResult {
  DWORD dwError;
  DWORD dwAddress;    // IPv4, network order
  DWORD dwRoundTrip;  // milliseconds
};

// One hop: the address of its last echo and the round-trip times of its
// echoes (all 0 with an error).
struct IcmpHopResult {
  DWORD dwError;
  DWORD dwAddress;
  DWORD dwMinRtt;
  DWORD dwAvgRtt;
  DWORD dwMaxRtt;
};

// Whether the three ICMP echo functions could be loaded (tried once).
bool IcmpAvailable();

class CIcmpTracer {
 public:
  virtual ~CIcmpTracer() = default;

  // After each echo that got a reply (`echo` counted from 1) and after each
  // hop; false cancels the trace. Both go on in this class.
  virtual bool OnEchoDone(int echo, const IcmpEchoResult& result);
  virtual bool OnHopDone(int hop, const IcmpHopResult& result);

  // Traces the route to `host` (a dotted IPv4 address or a host name), with
  // `echoes` echoes of `timeout_ms` each per hop, for TTL 1 up to `max_hops`
  // (1-255) or until the target answers; each hop is appended to `hops`.
  // True when it ran to its end; false (with the last error) when ICMP cannot
  // be used, the host is not found (WSAHOST_NOT_FOUND), an echo cannot be
  // sent, a callback cancelled (ERROR_CANCELLED) or an argument is out of
  // range (ERROR_INVALID_PARAMETER).
  bool Trace(const char* host, std::vector<IcmpHopResult>& hops, int max_hops, DWORD timeout_ms, int echoes);

  // One echo of `data_size` bytes of 'E' to `address` (network order) with
  // time-to-live `ttl`. False only when no ICMP handle can be opened.
  bool Ping(DWORD address, IcmpEchoResult& result, int ttl, DWORD timeout_ms, int data_size);
};

// Logs each hop as a line of the trace route.
class TraceHopLogger : public CIcmpTracer {
 public:
  bool OnHopDone(int hop, const IcmpHopResult& result) override;
};

}  // namespace kt::client
