/*
 * Counts WSAStartup calls in a shared atomic that each WSACleanup lowers by one; requested
 * versions below 1.1 are refused, and those above 2.2 are capped.
 */
#include "win32/winsock.h"

#include <atomic>

namespace {

constexpr WORD kHighest = MAKEWORD(2, 2);
std::atomic<int> g_starts{0};

}  // namespace

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  const int major = wVersionRequested & 0xFF;
  const int minor = wVersionRequested >> 8;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  // The caller gets what it asked for, up to the highest served.
  const WORD version = (major > 2 || (major == 2 && minor > 2)) ? kHighest : wVersionRequested;
  if (lpWSAData) *lpWSAData = WSADATA{version, kHighest};
  ++g_starts;
  return 0;
}

int WSACleanup() {
  int starts = g_starts.load();
  // A failed exchange reloads starts, so the count never drops below zero and an unmatched cleanup
  // fails with WSANOTINITIALISED.
  while (starts > 0 && !g_starts.compare_exchange_weak(starts, starts - 1)) {
  }
  if (starts <= 0) {
    SetLastError(WSANOTINITIALISED);
    return -1;
  }
  return 0;
}

namespace kt::inet {

int WinsockStarts() { return g_starts.load(); }

}  // namespace kt::inet
