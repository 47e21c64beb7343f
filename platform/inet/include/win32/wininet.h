// The internet client calls: sessions, connections, requests, status codes
// and status callbacks over HTTP and HTTPS, on libcurl.
//
//   HINTERNET root = InternetOpenA("Tessaroval", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
//   HINTERNET con = InternetConnectA(root, "example.org", 443, nullptr, nullptr,
//                                    INTERNET_SERVICE_HTTP, 0, 0);
//   HINTERNET req = HttpOpenRequestA(con, "GET", "/file.bin", "HTTP/1.1", nullptr, accept,
//                                    INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD, 0);
//   HttpSendRequestA(req, nullptr, 0, nullptr, 0);
//   DWORD status = 0, size = sizeof(status);
//   HttpQueryInfoA(req, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
//   while (InternetReadFile(req, buf, 1024, &got) && got > 0) ...
//   InternetCloseHandle(req); InternetCloseHandle(con); InternetCloseHandle(root);
//
// Every call blocks its caller until it is done or a time-out passes; the
// status callback of a handle runs on the thread that made the call, as it
// does for a blocking session. A session opened with INTERNET_FLAG_ASYNC
// sends its requests on a worker thread instead: HttpSendRequestA answers
// FALSE with ERROR_IO_PENDING at once, and the request's callback later gets
// INTERNET_STATUS_REQUEST_COMPLETE on that worker thread. Time-outs are measured on the installed clock
// (win32/clock.h). Any thread may close a handle while another thread waits
// in a call on it: the waiting call ends with ERROR_INTERNET_OPERATION_CANCELLED.
//
// Certificates are always checked against the system's store plus the PEM
// file named by the environment variable TESSAROVAL_CA_FILE, with the host
// name; redirects are followed within one scheme only (never from https to
// http).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "win32/wintypes.h"

using HINTERNET = void*;
using LPHINTERNET = HINTERNET*;
using INTERNET_PORT = WORD;

// InternetOpenA access types. PRECONFIG uses the proxy settings of the
// user's environment (http_proxy, https_proxy, no_proxy).
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define INTERNET_SERVICE_HTTP 3

// InternetOpenA flag: requests are sent asynchronously (see above).
#define INTERNET_FLAG_ASYNC 0x10000000u

// Request flags (HttpOpenRequestA). There is no cache: RELOAD and
// NO_CACHE_WRITE always hold; PRAGMA_NOCACHE sends "Pragma: no-cache".
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_DONT_CACHE INTERNET_FLAG_NO_CACHE_WRITE
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100u

// Options (InternetSetOptionA). Time-outs are DWORD milliseconds, on a
// handle (and the handles opened under it) or, with a null handle, for the
// whole process. User names and passwords are NUL-terminated texts.
#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_DATA_SEND_TIMEOUT 7
#define INTERNET_OPTION_DATA_RECEIVE_TIMEOUT 8
#define INTERNET_OPTION_USERNAME 28
#define INTERNET_OPTION_PASSWORD 29
#define INTERNET_OPTION_PROXY_USERNAME 43
#define INTERNET_OPTION_PROXY_PASSWORD 44

// HttpQueryInfoA levels and modifier.
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_STATUS_TEXT 20
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_LOCATION 33
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define HTTP_STATUS_OK 200
#define HTTP_STATUS_PARTIAL_CONTENT 206
#define HTTP_STATUS_MOVED 301
#define HTTP_STATUS_REDIRECT 302
#define HTTP_STATUS_DENIED 401
#define HTTP_STATUS_NOT_FOUND 404
#define HTTP_STATUS_PROXY_AUTH_REQ 407
#define HTTP_STATUS_SERVICE_UNAVAIL 503

// Status callback notices. The information that goes with each:
//   RESOLVING_NAME, NAME_RESOLVED, CONNECTING_TO_SERVER, CONNECTED_TO_SERVER:
//     a NUL-terminated text (the host name; then the address it resolved to);
//   SENDING_REQUEST, RECEIVING_RESPONSE: none (null, length 0);
//   REQUEST_SENT, RESPONSE_RECEIVED: a DWORD, the bytes sent or received;
//   REDIRECT: the new address as a NUL-terminated text;
//   HANDLE_CLOSING: the HINTERNET being closed;
//   REQUEST_COMPLETE: an INTERNET_ASYNC_RESULT (dwResult TRUE, or FALSE with
//     the error in dwError), once per asynchronous send.
// CONNECTION_CLOSED is defined for callers that handle it; it is not sent.
// Notices go only to handles opened with a context other than 0.
#define INTERNET_STATUS_RESOLVING_NAME 10
#define INTERNET_STATUS_NAME_RESOLVED 11
#define INTERNET_STATUS_CONNECTING_TO_SERVER 20
#define INTERNET_STATUS_CONNECTED_TO_SERVER 21
#define INTERNET_STATUS_SENDING_REQUEST 30
#define INTERNET_STATUS_REQUEST_SENT 31
#define INTERNET_STATUS_RECEIVING_RESPONSE 40
#define INTERNET_STATUS_RESPONSE_RECEIVED 41
#define INTERNET_STATUS_CONNECTION_CLOSED 51
#define INTERNET_STATUS_HANDLE_CLOSING 70
#define INTERNET_STATUS_REQUEST_COMPLETE 100
#define INTERNET_STATUS_REDIRECT 110

#define INTERNET_NO_CALLBACK 0

using INTERNET_STATUS_CALLBACK = void (*)(HINTERNET hInternet, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                          LPVOID lpvStatusInformation, DWORD dwStatusInformationLength);
using LPINTERNET_STATUS_CALLBACK = INTERNET_STATUS_CALLBACK*;

struct INTERNET_ASYNC_RESULT {
  DWORD_PTR dwResult;
  DWORD dwError;
};
using LPINTERNET_ASYNC_RESULT = INTERNET_ASYNC_RESULT*;
#define INTERNET_INVALID_STATUS_CALLBACK \
  (reinterpret_cast<INTERNET_STATUS_CALLBACK>(static_cast<std::intptr_t>(-1)))

// Error codes (GetLastError after a call that returned FALSE or null).
#ifndef ERROR_IO_PENDING
#define ERROR_IO_PENDING 997L
#endif
#define ERROR_INTERNET_OUT_OF_HANDLES 12001L
#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_INVALID_OPTION 12009L
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_CONNECTION_RESET 12031L
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037L
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038L
#define ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR 12039L
#define ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR 12040L
#define ERROR_INTERNET_INVALID_CA 12045L
#define ERROR_INTERNET_SEC_CERT_ERRORS 12055L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_INVALID_HEADER 12153L
#define ERROR_HTTP_INVALID_QUERY_REQUEST 12154L
#define ERROR_HTTP_REDIRECT_FAILED 12156L
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157L
#define ERROR_INTERNET_SEC_CERT_REVOKED 12170L

// Opens a root handle. `lpszProxy` (INTERNET_OPEN_TYPE_PROXY only) names the
// proxy as "host:port", "http://host:port", "socks=host:port" (SOCKS5) or a
// list of "http=...", "https=..." entries separated by spaces or ";";
// `lpszProxyBypass` lists hosts that go direct ("<local>": names without a
// dot). dwFlags is 0 (every call blocks) or INTERNET_FLAG_ASYNC (sends run
// on a worker thread of the request). Null with the error on bad arguments.
HINTERNET InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass,
                        DWORD dwFlags);

// A connection handle for host and port (INTERNET_INVALID_PORT_NUMBER: the
// scheme's default). The user name and password, when given, answer the
// server's authentication. Only INTERNET_SERVICE_HTTP is offered. Nothing
// goes over the network until a request is sent.
HINTERNET InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCSTR lpszUserName, LPCSTR lpszPassword, DWORD dwService, DWORD dwFlags,
                           DWORD_PTR dwContext);

// A request handle: verb (null: "GET"), object (path and query, null: "/"),
// version (null or "HTTP/1.1"; "HTTP/1.0"), accept types (a null-terminated
// list, may be null), INTERNET_FLAG_* flags. The referrer is not sent.
HINTERNET HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR lpszVersion,
                           LPCSTR lpszReferrer, LPCSTR* lplpszAcceptTypes, DWORD dwFlags,
                           DWORD_PTR dwContext);

// Sends the request with the extra header lines ("Name: value\r\n", length
// in bytes, or 0 or 0xFFFFFFFF for a NUL-terminated text) and the optional
// body, and waits for the response's status line and headers. Sending again
// on the same handle drops what was left of the previous response. Under an
// asynchronous session the wait happens on the request's worker thread: the
// call answers FALSE with ERROR_IO_PENDING, and the outcome comes as
// INTERNET_STATUS_REQUEST_COMPLETE (a send while one is pending:
// ERROR_INTERNET_INCORRECT_HANDLE_STATE). Closing the request stops and
// joins its worker; a status callback must not close the request it reports
// on from within the callback.
BOOL HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength);

// Reads one item of the response's headers, as text (*lpdwBufferLength: the
// buffer's size in, the text's length without its NUL out; a short buffer:
// ERROR_INSUFFICIENT_BUFFER and the size needed) or, with
// HTTP_QUERY_FLAG_NUMBER, as a DWORD. A header that is not there:
// ERROR_HTTP_HEADER_NOT_FOUND. `lpdwIndex` may be null.
BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex);

// Reads the response body: fills the buffer unless the body ends first;
// TRUE with 0 bytes at its end. Each wait for more data lasts at most the
// data-receive time-out.
BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                      LPDWORD lpdwNumberOfBytesRead);

// Sets an option (see INTERNET_OPTION_*) on a handle, or process-wide when
// hInternet is null (time-outs only).
BOOL InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength);

// Installs the status callback of a handle (null removes it); handles opened
// under it later take it over. Returns the previous callback (null when there
// was none), or INTERNET_INVALID_STATUS_CALLBACK on a bad handle.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET hInternet,
                                                   INTERNET_STATUS_CALLBACK lpfnInternetCallback);

// Closes a handle and every handle opened under it; a transfer in progress
// stops, and a call waiting on it in another thread ends.
BOOL InternetCloseHandle(HINTERNET hInternet);

// The parts of an address.
enum INTERNET_SCHEME {
  INTERNET_SCHEME_UNKNOWN = -1,
  INTERNET_SCHEME_DEFAULT = 0,
  INTERNET_SCHEME_HTTP = 3,
  INTERNET_SCHEME_HTTPS = 4,
};

struct URL_COMPONENTSA {
  DWORD dwStructSize;
  LPSTR lpszScheme;
  DWORD dwSchemeLength;
  INTERNET_SCHEME nScheme;
  LPSTR lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;
  LPSTR lpszUserName;
  DWORD dwUserNameLength;
  LPSTR lpszPassword;
  DWORD dwPasswordLength;
  LPSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPSTR lpszExtraInfo;
  DWORD dwExtraInfoLength;
};
using LPURL_COMPONENTSA = URL_COMPONENTSA*;

namespace kt::inet {

// Test hook: the next HttpSendRequestA fails at once with `error`, as a send
// the library cannot even start (0 forgets a failure not yet used).
void FailNextSend(DWORD error);

// Test hooks for moving a fake clock only once a time-out can no longer
// shift: each phase of a send, and each wait for the body, counts from when
// it began or bytes last arrived, on the installed clock.
//
// Blocks until at least `count` requests of this process are out in full
// and wait for their answer (the receive time-out counts from the send);
// false when that did not happen within `limit` of real time (0: looks once).
bool WaitForSentRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::minutes(2));
// Blocks until a reader waits for more of a body of which exactly `received`
// bytes arrived; once the server has sent no more than that, the wait's
// time-out is fixed. False after `limit` of real time (0: looks once).
bool WaitForBodyWait(std::uint64_t received, std::chrono::milliseconds limit = std::chrono::minutes(2));

// Test hook: `watch` is called with each secret (a password, a request's
// body) the library wipes as one of its copies goes, just before the wipe,
// on the thread that wipes it; an empty function ends the watch.
void WatchWipes(std::function<void(std::string_view)> watch);

}  // namespace kt::inet

// Splits "scheme://[user[:password]@]host[:port][/path][?query][#fragment]"
// (dwUrlLength 0: NUL-terminated). For each part: a buffer given (pointer and
// size with room for the NUL) receives a copy; a null pointer with a non-zero
// length receives a pointer into lpszUrl and the part's length; a null pointer
// with length 0 skips the part. ExtraInfo is the "?..." and "#..." tail.
// A missing port takes the scheme's default. dwFlags must be 0.
BOOL InternetCrackUrlA(LPCSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags, LPURL_COMPONENTSA lpUrlComponents);
