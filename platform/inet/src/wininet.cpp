// Placeholder bodies until the libcurl transfer lands: every call fails.
#include "win32/wininet.h"

namespace {
template <class T>
T Fail(T value) {
  SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
  return value;
}
}  // namespace

HINTERNET InternetOpenA(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD) { return Fail<HINTERNET>(nullptr); }
HINTERNET InternetConnectA(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR) {
  return Fail<HINTERNET>(nullptr);
}
HINTERNET HttpOpenRequestA(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR) {
  return Fail<HINTERNET>(nullptr);
}
BOOL HttpSendRequestA(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD) { return Fail(FALSE); }
BOOL HttpQueryInfoA(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD) { return Fail(FALSE); }
BOOL InternetReadFile(HINTERNET, LPVOID, DWORD, LPDWORD) { return Fail(FALSE); }
BOOL InternetSetOptionA(HINTERNET, DWORD, LPVOID, DWORD) { return Fail(FALSE); }
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET, INTERNET_STATUS_CALLBACK) {
  return Fail(INTERNET_INVALID_STATUS_CALLBACK);
}
BOOL InternetCloseHandle(HINTERNET) { return Fail(FALSE); }
BOOL InternetCrackUrlA(LPCSTR, DWORD, DWORD, LPURL_COMPONENTSA) { return Fail(FALSE); }
