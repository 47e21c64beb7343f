// The internet client calls: argument checks and handle look-ups here; the
// handles in inet_handle.*, the exchange over libcurl in inet_transfer.*.
#include "win32/wininet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "inet_handle.h"
#include "inet_secret.h"
#include "inet_text.h"

using kt::inet::Connection;
using kt::inet::HandleKind;
using kt::inet::InternetObject;
using kt::inet::Request;
using kt::inet::Session;

namespace {

// The failure the next send is to meet (kt::inet::FailNextSend); 0: none.
std::atomic<DWORD> g_fail_next_send{0};

template <class T>
T Fail(DWORD error, T value) {
  // Sets the last error and returns the failure value in one expression.
  SetLastError(error);
  return value;
}

// The object behind `h` when it is of `kind`; else null with the error set.
std::shared_ptr<InternetObject> Expect(HINTERNET h, HandleKind kind) {
  // The returned shared_ptr holds the object for the rest of the caller's work.
  std::shared_ptr<InternetObject> object = kt::inet::FindHandle(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->kind() != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return object;
}

// A null string reads as empty.
std::string Text(LPCSTR s) { return s != nullptr ? std::string(s) : std::string(); }

// A host name or address as a request may name it: no spaces, controls or
// characters that would change the address around it.
bool ValidHost(const std::string& host) {
  // Limits a host to 1 to 255 bytes.
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    // For example, "user@host" and "host/path" are both refused. Square brackets are refused too,
    // so an IPv6 literal passes only after InternetConnectA strips them.
    if (byte <= 0x20 || byte == 0x7f || std::strchr("/?#@[]\\", c) != nullptr) return false;
  }
  return true;
}

// An HTTP method: letters only.
bool ValidVerb(const std::string& verb) {
  // Allows 1 to 32 ASCII letters.
  if (verb.empty() || verb.size() > 32) return false;
  for (char c : verb) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// Copies a text answer of HttpQueryInfoA, or reports the size needed.
BOOL CopyText(const std::string& text, LPVOID buffer, LPDWORD length) {
  // On a short buffer, the size needed including the NUL is written back. On success, the length
  // excludes the NUL. For example, "200" needs 4: a length of 3 fails and becomes 4, while a
  // length of 4 copies and becomes 3.
  if (buffer == nullptr || *length < text.size() + 1) {
    *length = static_cast<DWORD>(text.size() + 1);
    return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<DWORD>(text.size());
  return TRUE;
}

// One part of InternetCrackUrlA's answer (see wininet.h).
bool GivePart(std::string_view part, LPSTR& pointer, DWORD& length, const char* url) {
  // Works in three ways. A caller's buffer gets a NUL-terminated copy. A null pointer with a
  // non-zero length gets a pointer to the part and its length, with lpszUrl used when the part has
  // no data. A null pointer with a zero length means the part is not wanted.
  if (pointer != nullptr) {
    // The size needed, including the NUL, is written back.
    if (length < part.size() + 1) {
      length = static_cast<DWORD>(part.size() + 1);
      return false;
    }
    std::memcpy(pointer, part.data(), part.size());
    pointer[part.size()] = '\0';
    length = static_cast<DWORD>(part.size());
  } else if (length != 0) {
    pointer = part.data() != nullptr ? const_cast<LPSTR>(part.data()) : const_cast<LPSTR>(url);
    length = static_cast<DWORD>(part.size());
  }
  return true;
}

}  // namespace

HINTERNET InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass,
                        DWORD dwFlags) {
  // INTERNET_FLAG_ASYNC is the only flag accepted.
  if ((dwFlags & ~INTERNET_FLAG_ASYNC) != 0) return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
  if (dwAccessType != INTERNET_OPEN_TYPE_PRECONFIG && dwAccessType != INTERNET_OPEN_TYPE_DIRECT &&
      dwAccessType != INTERNET_OPEN_TYPE_PROXY) {
    return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
  }
  if (dwAccessType == INTERNET_OPEN_TYPE_PROXY && Text(lpszProxy).empty()) {
    return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
  }
  const std::string agent = Text(lpszAgent);
  // A CR or LF in the agent would break the header line it is sent in.
  if (agent.find_first_of("\r\n") != std::string::npos)
    return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
  auto session = std::make_shared<Session>(agent, dwAccessType, Text(lpszProxy), Text(lpszProxyBypass),
                                           (dwFlags & INTERNET_FLAG_ASYNC) != 0);
  SetLastError(ERROR_SUCCESS);
  return kt::inet::AddHandle(std::move(session));
}

HINTERNET InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCSTR lpszUserName, LPCSTR lpszPassword, DWORD dwService, DWORD,
                           DWORD_PTR dwContext) {
  std::shared_ptr<InternetObject> session = Expect(hInternet, HandleKind::kSession);
  if (!session) return nullptr;
  if (dwService != INTERNET_SERVICE_HTTP) return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
  std::string host = Text(lpszServerName);
  // For example, "[::1]" becomes "::1". The size test leaves "[]" as it is, so ValidHost refuses
  // it.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!ValidHost(host)) return Fail<HINTERNET>(ERROR_INTERNET_INVALID_URL, nullptr);
  auto connection = std::make_shared<Connection>(std::move(session), dwContext, host, nServerPort,
                                                 Text(lpszUserName), Text(lpszPassword));
  SetLastError(ERROR_SUCCESS);
  return kt::inet::AddHandle(std::move(connection));
}

HINTERNET HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR lpszVersion,
                           LPCSTR, LPCSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext) {
  std::shared_ptr<InternetObject> connection = Expect(hConnect, HandleKind::kConnection);
  if (!connection) return nullptr;
  // A null or empty verb means GET.
  const std::string verb = lpszVerb != nullptr && *lpszVerb != '\0' ? lpszVerb : "GET";
  if (!ValidVerb(verb)) return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
  const std::string version = Text(lpszVersion);
  // An empty version keeps the default. Only "HTTP/1.0" changes what the Request is given.
  if (!version.empty() && version != "HTTP/1.1" && version != "HTTP/1.0") {
    return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
  }
  std::vector<std::string> accept;
  // Reads the array up to its null entry. Empty types are dropped, and a type holding CR or LF
  // fails the whole call.
  for (LPCSTR* type = lplpszAcceptTypes; type != nullptr && *type != nullptr; ++type) {
    const std::string value = *type;
    if (value.find_first_of("\r\n") != std::string::npos)
      return Fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
    if (!value.empty()) accept.push_back(value);
  }
  auto request = std::make_shared<Request>(std::move(connection), dwContext, verb, Text(lpszObjectName),
                                           version == "HTTP/1.0", std::move(accept), dwFlags);
  SetLastError(ERROR_SUCCESS);
  return kt::inet::AddHandle(std::move(request));
}

BOOL HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength) {
  std::shared_ptr<InternetObject> object = Expect(hRequest, HandleKind::kRequest);
  if (!object) return FALSE;
  // exchange(0) spends an injected failure on exactly one send. That send fails with the injected
  // error and the request is not sent.
  if (const DWORD injected = g_fail_next_send.exchange(0)) return Fail(injected, FALSE);
  std::string headers;
  if (lpszHeaders != nullptr) {
    // A length of 0 is read as "NUL-terminated" too, rather than sending the
    // request without the headers its caller gave.
    headers = dwHeadersLength == 0xFFFFFFFFu || dwHeadersLength == 0
                  ? std::string(lpszHeaders)
                  : std::string(lpszHeaders, dwHeadersLength);
  }
  // A non-zero body length needs a buffer to read from.
  if (lpOptional == nullptr && dwOptionalLength != 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The body may hold a secret (a PIN): each copy is wiped once used.
  std::string body = lpOptional != nullptr
                         ? std::string(static_cast<const char*>(lpOptional), dwOptionalLength)
                         : std::string();
  auto& request = static_cast<Request&>(*object);
  const DWORD error = request.async() ? request.SendAsync(headers, body) : request.Send(headers, body);
  kt::inet::Wipe(body);
  // The async path always returns FALSE, with the last error set to whatever SendAsync returned.
  if (request.async()) return Fail(error, FALSE);
  if (error != 0) return Fail(error, FALSE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex) {
  std::shared_ptr<InternetObject> object = Expect(hRequest, HandleKind::kRequest);
  if (!object) return FALSE;
  if (lpdwBufferLength == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Each header is served once, at index 0. A successful call raises the index, so a second call
  // with the same index variable gets ERROR_HTTP_HEADER_NOT_FOUND.
  if (lpdwIndex != nullptr && *lpdwIndex != 0) return Fail(ERROR_HTTP_HEADER_NOT_FOUND, FALSE);
  DWORD error = 0;
  // Answered gives a transfer only once an answer's headers are available; otherwise it fills in
  // the error.
  const std::shared_ptr<kt::inet::Transfer> transfer = static_cast<Request&>(*object).Answered(error);
  if (!transfer) return Fail(error, FALSE);
  const bool number = (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
  std::string text;
  // The number flag is masked off, so the level alone picks the item.
  switch (dwInfoLevel & ~HTTP_QUERY_FLAG_NUMBER) {
    case HTTP_QUERY_STATUS_CODE:
      text = std::to_string(transfer->status());
      break;
    case HTTP_QUERY_STATUS_TEXT:
      text = transfer->status_text();
      break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      text = transfer->raw_headers();
      break;
    case HTTP_QUERY_CONTENT_LENGTH:
      if (!transfer->header("Content-Length", text)) return Fail(ERROR_HTTP_HEADER_NOT_FOUND, FALSE);
      break;
    case HTTP_QUERY_LOCATION:
      if (!transfer->header("Location", text)) return Fail(ERROR_HTTP_HEADER_NOT_FOUND, FALSE);
      break;
    default:
      return Fail(ERROR_HTTP_INVALID_QUERY_REQUEST, FALSE);
  }
  BOOL ok;
  if (number) {
    // Digits only, and a value that fits.
    unsigned long long value = 0;
    // Accepts at most 10 digits. "4294967296" passes the length check but fails the range check,
    // while "4294967295" is taken. Because only digits get this far, stoull cannot throw.
    bool valid = !text.empty() && text.size() <= 10;
    for (char c : text) valid = valid && c >= '0' && c <= '9';
    if (valid) value = std::stoull(text);
    if (!valid || value > 0xFFFFFFFFull) return Fail(ERROR_HTTP_INVALID_HEADER, FALSE);
    // A bad value is reported before a short buffer is.
    if (lpBuffer == nullptr || *lpdwBufferLength < sizeof(DWORD)) {
      *lpdwBufferLength = sizeof(DWORD);
      return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    const auto dword = static_cast<DWORD>(value);
    std::memcpy(lpBuffer, &dword, sizeof(dword));
    *lpdwBufferLength = sizeof(DWORD);
    ok = TRUE;
  } else {
    ok = CopyText(text, lpBuffer, lpdwBufferLength);
    if (!ok) return FALSE;
  }
  if (lpdwIndex != nullptr) ++*lpdwIndex;
  SetLastError(ERROR_SUCCESS);
  return ok;
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                      LPDWORD lpdwNumberOfBytesRead) {
  // Checked before the handle is looked up. A read of 0 bytes may pass a null buffer.
  if (lpdwNumberOfBytesRead == nullptr || (lpBuffer == nullptr && dwNumberOfBytesToRead != 0)) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  *lpdwNumberOfBytesRead = 0;
  std::shared_ptr<InternetObject> object = Expect(hFile, HandleKind::kRequest);
  if (!object) return FALSE;
  DWORD read = 0;
  const DWORD error =
      static_cast<Request&>(*object).Read(static_cast<char*>(lpBuffer), dwNumberOfBytesToRead, read);
  *lpdwNumberOfBytesRead = read;
  if (error != 0) return Fail(error, FALSE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength) {
  if (lpBuffer == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::shared_ptr<InternetObject> object;
  // A null handle is allowed here. Timeouts then apply to the whole process.
  if (hInternet != nullptr) {
    object = kt::inet::FindHandle(hInternet);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  }
  if (kt::inet::IsTimeoutOption(dwOption)) {
    // Only the first four bytes are read, with memcpy, so the buffer needs no alignment.
    if (dwBufferLength < sizeof(DWORD)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH, FALSE);
    DWORD ms = 0;
    std::memcpy(&ms, lpBuffer, sizeof(ms));
    if (object) {
      object->SetTimeout(dwOption, ms);
    } else {
      kt::inet::SetProcessTimeout(dwOption, ms);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (dwOption == INTERNET_OPTION_USERNAME || dwOption == INTERNET_OPTION_PASSWORD ||
      dwOption == INTERNET_OPTION_PROXY_USERNAME || dwOption == INTERNET_OPTION_PROXY_PASSWORD) {
    // Credentials are taken only on a request handle. A null handle fails as well.
    if (!object || object->kind() != HandleKind::kRequest)
      return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, FALSE);
    const char* text = static_cast<const char*>(lpBuffer);
    // The value ends at the first NUL or after dwBufferLength bytes, whichever comes first. Apply
    // passes the length including its NUL.
    const std::string value(text, strnlen(text, dwBufferLength));
    static_cast<Request&>(*object).SetCredential(dwOption, value);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  return Fail(ERROR_INTERNET_INVALID_OPTION, FALSE);
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET hInternet,
                                                   INTERNET_STATUS_CALLBACK lpfnInternetCallback) {
  std::shared_ptr<InternetObject> object = kt::inet::FindHandle(hInternet);
  if (!object) return Fail(ERROR_INVALID_HANDLE, INTERNET_INVALID_STATUS_CALLBACK);
  SetLastError(ERROR_SUCCESS);
  // Returns whatever callback was set before this one.
  return object->SetCallback(lpfnInternetCallback);
}

BOOL InternetCloseHandle(HINTERNET hInternet) {
  // An empty result means the handle was not found. Each object removed is closed first and then
  // told of its own closing, with its handle value as the notice's data.
  const auto closing = kt::inet::RemoveHandleTree(hInternet);
  if (closing.empty()) return Fail(ERROR_INVALID_HANDLE, FALSE);
  for (const auto& object : closing) {
    object->Close();
    HINTERNET h = object->handle();
    object->Notify(INTERNET_STATUS_HANDLE_CLOSING, &h, sizeof(h));
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL InternetCrackUrlA(LPCSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags, LPURL_COMPONENTSA lpUrlComponents) {
  if (lpszUrl == nullptr || lpUrlComponents == nullptr || dwFlags != 0 ||
      lpUrlComponents->dwStructSize != sizeof(URL_COMPONENTSA)) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  // A length of 0 means the URL ends at its NUL.
  const std::string_view url(lpszUrl, dwUrlLength != 0 ? dwUrlLength : std::strlen(lpszUrl));
  kt::inet::UrlParts parts;
  if (!kt::inet::SplitUrl(url, parts)) {
    // Without "://" there is no scheme to recognize, so the error names the scheme. Any other
    // split failure is an invalid URL.
    return Fail(url.find("://") == std::string_view::npos ? ERROR_INTERNET_UNRECOGNIZED_SCHEME
                                                          : ERROR_INTERNET_INVALID_URL,
                FALSE);
  }
  URL_COMPONENTSA& c = *lpUrlComponents;
  // Every part is given, even after one did not fit.
  const bool given[] = {GivePart(parts.scheme, c.lpszScheme, c.dwSchemeLength, lpszUrl),
                        GivePart(parts.host, c.lpszHostName, c.dwHostNameLength, lpszUrl),
                        GivePart(parts.user, c.lpszUserName, c.dwUserNameLength, lpszUrl),
                        GivePart(parts.password, c.lpszPassword, c.dwPasswordLength, lpszUrl),
                        GivePart(parts.path, c.lpszUrlPath, c.dwUrlPathLength, lpszUrl),
                        GivePart(parts.extra, c.lpszExtraInfo, c.dwExtraInfoLength, lpszUrl)};
  const bool fits = std::all_of(std::begin(given), std::end(given), [](bool b) { return b; });
  if (!fits) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  c.nScheme = kt::inet::IEquals(parts.scheme, "http")    ? INTERNET_SCHEME_HTTP
              : kt::inet::IEquals(parts.scheme, "https") ? INTERNET_SCHEME_HTTPS
                                                         : INTERNET_SCHEME_UNKNOWN;
  // A URL without a port gets its scheme's default.
  c.nPort = static_cast<INTERNET_PORT>(parts.port != 0 ? parts.port : kt::inet::DefaultPort(parts.scheme));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace kt::inet {

// A later call replaces an injected failure that has not yet been used.
void FailNextSend(DWORD error) { g_fail_next_send.store(error); }

}  // namespace kt::inet
