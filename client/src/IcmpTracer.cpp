/*
 * Loads the system's ICMP echo functions once per process and uses them to ping and trace routes
 * over IPv4. Ping sends one echo with a chosen time-to-live and payload size and reports the
 * answering address, round trip or error. Trace resolves the host, then raises the time-to-live
 * from 1, pinging each hop a set number of times and gathering minimum, average and maximum round
 * trips. It stops at the target or at max_hops. The OnEchoDone and OnHopDone hooks see each echo
 * and hop and can stop the trace by returning false; TraceHopLogger logs each hop.
 */
#include "client/IcmpTracer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "client/LogMessage.h"
#include "win32/icmpapi.h"
#include "win32/modules.h"
#include "win32/winsock.h"

namespace kt::client {
namespace {

using CreateFn = HANDLE (*)();
using SendEchoFn = DWORD (*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);
using CloseFn = BOOL (*)(HANDLE);

// The ICMP module of the process: loaded on first use, freed (and Winsock
// cleaned up) at process end.
class IcmpModule {
 public:
  // Winsock version 1.1 is started first and the module is loaded only after that succeeds. If
  // startup, loading or any of the three look-ups fails, Available stays false.
  IcmpModule() {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return;
    started_ = true;
    module_ = LoadLibraryA("ICMP.DLL");
    if (!module_) return;
    create_ = reinterpret_cast<CreateFn>(GetProcAddress(module_, "IcmpCreateFile"));
    send_ = reinterpret_cast<SendEchoFn>(GetProcAddress(module_, "IcmpSendEcho"));
    close_ = reinterpret_cast<CloseFn>(GetProcAddress(module_, "IcmpCloseHandle"));
  }
  // Runs at static destruction, and only undoes the steps that succeeded.
  ~IcmpModule() {
    if (module_) FreeLibrary(module_);
    if (started_) WSACleanup();
  }
  IcmpModule(const IcmpModule&) = delete;
  IcmpModule& operator=(const IcmpModule&) = delete;

  bool Available() const { return create_ && send_ && close_; }

  CreateFn create_ = nullptr;
  SendEchoFn send_ = nullptr;
  CloseFn close_ = nullptr;

 private:
  bool started_ = false;
  HMODULE module_ = nullptr;
};

IcmpModule& Module() {
  static IcmpModule module;  // the one attempt, made by the first caller
  return module;
}

constexpr BYTE kEchoByte = 0x45;  // 'E'
// Least room for payload in the reply buffer, so a zero-byte echo still gets space after the reply
// header.
constexpr std::size_t kErrorRoom = 8;

// The IPv4 address of `host` (network order): dotted, else the first that
// a look-up gives.
bool Resolve(const char* host, DWORD& address) {
  // A dotted address is used as given with no look-up; otherwise only the first IPv4 result is
  // taken, and the list is freed after its address is copied.
  in_addr dotted{};
  if (inet_pton(AF_INET, host, &dotted) == 1) {
    address = dotted.s_addr;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}

// Lets a cancelled Trace return false with ERROR_CANCELLED as the reason.
bool Cancel() {
  SetLastError(ERROR_CANCELLED);
  return false;
}

}  // namespace

bool IcmpAvailable() { return Module().Available(); }

// The default hooks accept every echo and hop, so Trace runs until it reaches the target or
// max_hops.
bool CIcmpTracer::OnEchoDone(int, const IcmpEchoResult&) { return true; }
bool CIcmpTracer::OnHopDone(int, const IcmpHopResult&) { return true; }

// Returns false only when the module is missing or no handle can be made. Otherwise it returns
// true with the outcome in result.dwError, including ERROR_INVALID_PARAMETER for a TTL outside 1
// to 255 or a size outside 0 to 65,535.
bool CIcmpTracer::Ping(DWORD address, IcmpEchoResult& result, int ttl, DWORD timeout_ms, int data_size) {
  const IcmpModule& icmp = Module();
  if (!icmp.Available()) return false;
  if (ttl < 1 || ttl > 255 || data_size < 0 || data_size > 0xFFFF) {
    result = {static_cast<DWORD>(ERROR_INVALID_PARAMETER), 0, 0};  // nothing that could be sent
    return true;
  }
  const HANDLE handle = icmp.create_();
  if (handle == INVALID_HANDLE_VALUE) return false;
  IP_OPTION_INFORMATION options{static_cast<UCHAR>(ttl), 0, 0, 0, nullptr};
  std::vector<BYTE> data(static_cast<std::size_t>(data_size), kEchoByte);
  // For example, 32 bytes of data gives the header plus 32 bytes, and 0 bytes gives the header
  // plus 8.
  std::vector<BYTE> reply(sizeof(ICMP_ECHO_REPLY) + std::max<std::size_t>(data.size(), kErrorRoom));
  const DWORD replies = icmp.send_(handle, address, data.data(), static_cast<WORD>(data.size()), &options,
                                   reply.data(), static_cast<DWORD>(reply.size()), timeout_ms);
  if (replies == 1) {
    // A router's time-exceeded answer counts as a reply from that router.
    ICMP_ECHO_REPLY header;
    std::memcpy(&header, reply.data(), sizeof header);
    result = {0, header.Address, header.RoundTripTime};
  } else {
    // Any count other than exactly one reply is taken as a failure, with the error from
    // GetLastError.
    result = {GetLastError(), 0, 0};
  }
  icmp.close_(handle);
  return true;
}

bool CIcmpTracer::Trace(const char* host, std::vector<IcmpHopResult>& hops, int max_hops, DWORD timeout_ms,
                        int echoes) {
  if (!IcmpAvailable()) return false;
  if (!host || max_hops < 1 || max_hops > 255 || echoes < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  DWORD target = 0;
  if (!Resolve(host, target)) {
    SetLastError(WSAHOST_NOT_FOUND);
    return false;
  }
  for (int ttl = 1; ttl <= max_hops; ++ttl) {
    // The minimum starts at the largest DWORD and the maximum at 0, so the first good echo sets
    // both.
    IcmpHopResult hop{0, 0, std::numeric_limits<DWORD>::max(), 0, 0};
    std::uint64_t sum = 0;
    IcmpEchoResult echo{};
    for (int n = 1; n <= echoes; ++n) {
      if (!Ping(target, echo, ttl, timeout_ms, 32)) return false;
      // The first failed echo ends the hop's remaining echoes.
      if (echo.dwError) {
        hop.dwError = echo.dwError;
        break;
      }
      hop.dwMinRtt = std::min(hop.dwMinRtt, echo.dwRoundTrip);
      hop.dwMaxRtt = std::max(hop.dwMaxRtt, echo.dwRoundTrip);
      if (!OnEchoDone(n, echo)) return Cancel();
      sum += echo.dwRoundTrip;
    }
    // The address comes from the hop's last echo, which is 0 when that echo failed.
    hop.dwAddress = echo.dwAddress;
    if (hop.dwError) {
      hop.dwMinRtt = hop.dwAvgRtt = hop.dwMaxRtt = 0;
    } else {
      // Only reached when every echo succeeded, so the sum covers all of them: 10, 12 and 14 ms
      // give 36 / 3 = 12.
      hop.dwAvgRtt = static_cast<DWORD>(sum / static_cast<std::uint64_t>(echoes));
    }
    if (!OnHopDone(ttl, hop)) return Cancel();
    hops.push_back(hop);
    // A hop that failed has address 0, so it does not end the trace.
    if (hop.dwAddress == target) break;
  }
  return true;
}

// Failed hops print stars and the error code. NI_NAMEREQD makes the reverse look-up fail rather
// than return digits, so the name is shown only when one exists.
bool TraceHopLogger::OnHopDone(int hop, const IcmpHopResult& result) {
  if (result.dwError) {
    LogMessage("  %d\t*\t*\t*\tError:%d", hop, static_cast<int>(result.dwError));
    return true;
  }
  BYTE b[4];
  // The bytes taken in memory order give the dotted parts in order.
  std::memcpy(b, &result.dwAddress, sizeof b);  // network order: first byte first
  const int min = static_cast<int>(result.dwMinRtt);
  const int avg = static_cast<int>(result.dwAvgRtt);
  const int max = static_cast<int>(result.dwMaxRtt);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = result.dwAddress;
  char name[NI_MAXHOST];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                  NI_NAMEREQD) == 0) {
    LogMessage("  %2d\t%d ms\t%d ms\t%d ms\t%s [%d.%d.%d.%d]", hop, min, avg, max, name, b[0], b[1], b[2],
               b[3]);
  } else {
    LogMessage("  %2d\t%d ms\t%d ms\t%d ms\t%d.%d.%d.%d", hop, min, avg, max, b[0], b[1], b[2], b[3]);
  }
  return true;
}

}  // namespace kt::client
