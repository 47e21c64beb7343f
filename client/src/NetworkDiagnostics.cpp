/*
 * Runs a network check: an HTTP GET of "/" on a host and port read from the settings, then, only
 * if that gets a 200 answer, an ICMP route trace to the given target. TestHttpConnection parses
 * the setting with ParseHttpTestTarget, TestConnection opens a session with short send and receive
 * time-outs, and FetchRoot connects, sends the request and reads the status code. Each WinINet
 * handle is held in an InternetHandle, so every early return closes it, the request before its
 * connection and the session last. Each step writes a log line, so the log shows how far the check
 * got.
 */
#include "client/NetworkDiagnostics.h"

#include <charconv>
#include <vector>

#include "afx/win_app.h"
#include "client/IcmpTracer.h"
#include "client/LogMessage.h"
#include "client/SettingsStore.h"
#include "win32/wininet.h"

namespace kt::client {
namespace {

// Used when the setting names a host with no colon.
constexpr int kDefaultHttpPort = 80;
// Applied to the send and receive options of the session in TestConnection.
constexpr DWORD kInternetTimeoutMs = 5000;
// The trace of the log-in worker: hops, time-out of each echo, echoes per hop.
constexpr int kTraceHops = 10;
constexpr DWORD kTraceEchoMs = 2000;
constexpr int kTraceEchoes = 1;

// Closes an internet handle on every path.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_) InternetCloseHandle(handle_);
  }
  // Copying is deleted so that a handle is closed exactly once, by its single owner.
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// True only for codes strictly between 12000 and 13000; other failures of a send do not end the
// test.
bool IsInternetError(DWORD code) { return code > 12000 && code < 13000; }

// The log line of an internet error.
void LogInternetError(DWORD code) {
  const int c = static_cast<int>(code);
  switch (code) {
    case ERROR_INTERNET_TIMEOUT:
      LogMessage("HTTP error: Internet timeout=%d", c);
      break;
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      LogMessage("HTTP error: Internet name not resolved: %d", c);
      break;
    case ERROR_INTERNET_CANNOT_CONNECT:
      LogMessage("HTTP error: Internet cannot connect=%d", c);
      break;
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
      LogMessage("HTTP error: Invalid server response: %d", c);
      break;
    default:
      LogMessage("HTTP error: CInternetException error = %d", c);
      break;
  }
}

// Steps 3 to 7 of the test, on an open session: true when the server
// answered 200.
bool FetchRoot(HINTERNET session, const std::string& host, int port) {
  // The connection is declared before the request, so on return the request closes first.
  const InternetHandle connection(InternetConnectA(session, host.c_str(), static_cast<INTERNET_PORT>(port),
                                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    LogMessage("Error GetHttpConnection()");
    return false;
  }
  LogMessage("GetHttpConnection() OK");

  // A redirect is an answer other than 200 too: it is not followed.
  const InternetHandle request(HttpOpenRequestA(connection.get(), "GET", "/", nullptr, nullptr, nullptr,
                                                INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                                    INTERNET_FLAG_PRAGMA_NOCACHE |
                                                    INTERNET_FLAG_NO_AUTO_REDIRECT,
                                                0));
  if (!request) {
    LogMessage("Error HTTP OpenRequest() failed");
    return false;
  }
  LogMessage("OpenRequest() OK");

  // A failed send whose code is outside the internet range is only logged, and control falls
  // through to the status query.
  if (HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) {
    LogMessage("HTTP SendRequest() OK");
  } else {
    const DWORD error = GetLastError();
    if (IsInternetError(error)) {
      LogInternetError(error);
      return false;
    }
    LogMessage("HTTP SendRequest()");
  }

  DWORD status = 0;
  DWORD size = sizeof status;
  // A failed status query and any status other than 200 both return false without a log line of
  // their own.
  if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                      nullptr) ||
      status != HTTP_STATUS_OK) {
    return false;
  }
  LogMessage("HTTP_STATUS_OK");
  return true;
}

bool TestConnection(const std::string& host, int port) {
  const char* name = AfxGetAppName();
  const InternetHandle session(
      InternetOpenA(name && *name ? name : "Tessaroval", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) {
    LogInternetError(GetLastError());
    return false;
  }
  // The connect time-out stays the system's.
  DWORD timeout = kInternetTimeoutMs;
  for (DWORD option : {INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT}) {
    InternetSetOptionA(session.get(), option, &timeout, sizeof timeout);
  }
  LogMessage("Testing HTTP connection to: %s:%d", host.c_str(), port);
  return FetchRoot(session.get(), host, port);
}

}  // namespace

// Splits at the last colon: "host:8080" gives host "host" and port 8080, "host" gives port 80,
// while "host:", "host:12x" and "host:70000" set port to 0 and return false. A value such as ":80"
// parses a port but returns false because the host is empty.
bool ParseHttpTestTarget(std::string_view text, std::string& host, int& port) {
  const std::size_t colon = text.rfind(':');
  host = text.substr(0, colon);
  port = kDefaultHttpPort;
  if (colon != std::string_view::npos) {
    const std::string_view digits = text.substr(colon + 1);
    port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || port < 1 ||
        port > 65535) {
      port = 0;
      return false;
    }
  }
  return !host.empty();
}

bool TestHttpConnection() {
  std::string host;
  int port = 0;
  const bool valid = ParseHttpTestTarget(ReadSettingText(qv_settings::HttpTestTarget), host, port);
  if (valid && TestConnection(host, port)) return true;
  // On a bad setting the host and port logged are whatever the parse left, for example port 0
  // after a rejected port.
  LogMessage("Error testing HTTP connection to %s:%d", host.c_str(), port);
  return false;
}

bool RunNetworkTest(const std::string& target) {
  // The route trace is skipped when the HTTP test fails.
  if (!TestHttpConnection()) return false;
  LogMessage("Tracing route to %s over a maximum of 10 hops:", target.c_str());
  TraceHopLogger tracer;
  std::vector<IcmpHopResult> hops;
  if (tracer.Trace(target.c_str(), hops, kTraceHops, kTraceEchoMs, kTraceEchoes)) {
    LogMessage("Trace complete");
    return true;
  }
  LogMessage("Trace route failed / Error Code: %d", static_cast<int>(GetLastError()));
  return false;
}

}  // namespace kt::client
