// Starting and ending the use of sockets: WSAStartup and WSACleanup. Sockets
// need no start here; the calls keep the count that the callers pair up and
// the version check they rely on (versions 1.1 to 2.2 are served).
#pragma once

#include "win32/wintypes.h"

#define MAKEWORD(low, high) \
  static_cast<WORD>((static_cast<BYTE>(low)) | (static_cast<WORD>(static_cast<BYTE>(high)) << 8))

struct WSADATA {
  WORD wVersion;      // the version the caller is to use
  WORD wHighVersion;  // the highest this implementation serves
};
using LPWSADATA = WSADATA*;

#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
// A host name that no look-up knows.
#define WSAHOST_NOT_FOUND 11001L

// 0, or WSAVERNOTSUPPORTED for a version below 1.1 (then no start counts).
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
// 0, or -1 with WSANOTINITIALISED when there was no start left to end.
int WSACleanup();

namespace kt::inet {

// Test hook: starts not yet ended.
int WinsockStarts();

}  // namespace kt::inet
