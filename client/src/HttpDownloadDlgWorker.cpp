// The download dialog's worker: opens the session, connection and request,
// sends it (answering 401 and 407 a few times at most), reads the body into
// the local file in reads of 1,024 bytes under the stall timer, keeps the
// progress, rate and time left up to date, and posts how it ended.
//
// Every ending closes the local file; only a complete body keeps it. A
// complete body is one that ended without a read error and, when the server
// gave its length, with that many bytes. A body that is announced larger than
// the dialog's limit, or grows beyond it, fails the download at once.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "afx/format_string.h"
#include "afx/win_app.h"
#include "client/HttpDownloadDlg.h"
#include "client/LogMessage.h"
#include "win32/clock.h"
#include "win32/files.h"
#include "win32/internet_error_dlg.h"

using namespace kt::client;

namespace {

// Bytes of a refusal's body read away before the request is sent again;
// the rest is dropped with the next send.
constexpr DWORD kRefusalBodyLimit = 64 * 1024;

bool WriteAll(int fd, const char* data, DWORD size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<DWORD>(n);
  }
  return true;
}

// The body's length as the server announced it (Content-Length): false when
// it gave none, or not a number. It is read as text, so that a length beyond
// 32 bits still counts; one beyond 64 bits stays above every limit.
bool AnnouncedLength(HINTERNET request, std::uint64_t& length) {
  DWORD size = 0;
  if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, nullptr, &size, nullptr) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= 1) {
    return false;
  }
  std::string text(size, '\0');
  if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text.data(), &size, nullptr)) return false;
  text.resize(size);
  length = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    length = length > (UINT64_MAX - digit) / 10 ? UINT64_MAX : length * 10 + digit;
  }
  return !text.empty();
}

}  // namespace

DWORD WINAPI CHttpDownloadDlg::WorkerThread(LPVOID self) {
  static_cast<CHttpDownloadDlg*>(self)->Download();
  return 0;
}

void CHttpDownloadDlg::Post(WPARAM result) {
  // A window that is gone takes nothing; that is harmless.
  if (const HWND dialog = m_hPostTo.load()) ::PostMessageA(dialog, WM_DOWNLOAD_FINISHED, result, 0);
}

void CHttpDownloadDlg::Finish() { Post(0); }

void CHttpDownloadDlg::FinishAborted() {
  CloseLocalFile(true);
  Finish();
}

void CHttpDownloadDlg::HandleError(UINT nID, DWORD dwError) {
  const DWORD code = dwError != 0 ? dwError : GetLastError();
  AfxFormatString1(m_sError, nID, std::to_string(code).c_str());
  CloseLocalFile(true);
  Post(dwError == HTTP_STATUS_SERVICE_UNAVAIL ? 2 : 1);
}

void CHttpDownloadDlg::FailTooLarge(std::uint64_t bytes, bool announced) {
  AfxFormatString1(m_sError, IDS_HTTPDOWNLOAD_TOO_LARGE, DownloadSizeText(m_nMaxBytes).c_str());
  LogMessage(
      "@E The download of %s %s %llu bytes, more than the %llu allowed; the partial file is deleted "
      "(Download())",
      m_sURLToDownload.c_str(), announced ? "announced" : "passed", static_cast<unsigned long long>(bytes),
      static_cast<unsigned long long>(m_nMaxBytes));
  CloseLocalFile(true);
  Post(1);
}

void CHttpDownloadDlg::HandleErrorText(UINT nID) {
  // Nothing else fills "%1" here: the status query's error does.
  AfxFormatString1(m_sError, nID, std::to_string(GetLastError()).c_str());
  CloseLocalFile(true);
  Post(1);
}

void CHttpDownloadDlg::Download() {
  if (!OpenSession()) return;
  DWORD status = 0;
  if (!SendUntilAnswered(status)) return;
  ReadBody();
}

bool CHttpDownloadDlg::OpenSession() {
  const std::string agent = m_sUserAgent.empty() ? std::string(AfxGetAppName()) : m_sUserAgent;
  const DWORD access = m_nAccessType == 1   ? INTERNET_OPEN_TYPE_DIRECT
                       : m_nAccessType == 2 ? INTERNET_OPEN_TYPE_PROXY
                                            : INTERNET_OPEN_TYPE_PRECONFIG;
  m_hInternetSession =
      InternetOpenA(agent.c_str(), access,
                    access == INTERNET_OPEN_TYPE_PROXY ? m_sProxyServer.c_str() : nullptr, nullptr, 0);
  if (!m_hInternetSession) {
    HandleError(IDS_HTTPDOWNLOAD_GENERIC_ERROR, 0);
    return false;
  }
  if (m_bAbort) {
    FinishAborted();
    return false;
  }
  if (InternetSetStatusCallback(m_hInternetSession, &CHttpDownloadDlg::OnStatusCallback) ==
      INTERNET_INVALID_STATUS_CALLBACK) {
    HandleError(IDS_HTTPDOWNLOAD_GENERIC_ERROR, 0);
    return false;
  }
  DWORD timeout = kDownloadNetworkTimeoutMs;
  InternetSetOptionA(nullptr, INTERNET_OPTION_DATA_SEND_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionA(nullptr, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &timeout, sizeof timeout);

  if (m_bAbort) {
    FinishAborted();
    return false;
  }
  const auto context = reinterpret_cast<DWORD_PTR>(this);
  m_hHttpConnection = InternetConnectA(
      m_hInternetSession, m_sServer.c_str(), m_nPort, m_sUserName.empty() ? nullptr : m_sUserName.c_str(),
      m_sUserName.empty() ? nullptr : m_sPassword.c_str(), INTERNET_SERVICE_HTTP, 0, context);
  if (!m_hHttpConnection) {
    HandleError(IDS_HTTPDOWNLOAD_FAIL_CONNECT_SERVER, 0);
    return false;
  }
  if (m_bAbort || !ShouldProceed()) {
    FinishAborted();
    return false;
  }
  PlayAnimation();

  static LPCSTR kAccept[] = {"*/*", nullptr};
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_DONT_CACHE | INTERNET_FLAG_KEEP_CONNECTION |
                INTERNET_FLAG_PRAGMA_NOCACHE;
  // The server's certificate is always checked in full by the internet client.
  if (m_dwServiceType == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  HINTERNET request = HttpOpenRequestA(m_hHttpConnection, nullptr, m_sObject.c_str(), "HTTP/1.1", nullptr,
                                       kAccept, flags, context);
  if (!request) {
    HandleError(IDS_HTTPDOWNLOAD_FAIL_CONNECT_SERVER, 0);
    return false;
  }
  m_hHttpFile.store(request);
  if (m_bAbort) {
    FinishAborted();
    return false;
  }
  return true;
}

bool CHttpDownloadDlg::SendUntilAnswered(DWORD& dwStatusCode) {
  std::string range;
  if (m_dwStartPos != 0) range = "Range: bytes=" + std::to_string(m_dwStartPos) + "-\r\n";
  for (int resends = 0;; ++resends) {
    if (!HttpSendRequestA(m_hHttpFile.load(), range.empty() ? nullptr : range.c_str(),
                          static_cast<DWORD>(range.size()), nullptr, 0)) {
      HandleError(IDS_HTTPDOWNLOAD_FAIL_CONNECT_SERVER, 0);
      return false;
    }
    dwStatusCode = 0;
    DWORD size = sizeof dwStatusCode;
    if (!HttpQueryInfoA(m_hHttpFile.load(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatusCode,
                        &size, nullptr)) {
      HandleErrorText(IDS_HTTPDOWNLOAD_INVALID_SERVER_RESPONSE);
      return false;
    }
    switch (dwStatusCode) {
      case HTTP_STATUS_OK:
      case HTTP_STATUS_PARTIAL_CONTENT:
        return true;
      case HTTP_STATUS_DENIED:
      case HTTP_STATUS_PROXY_AUTH_REQ:
        // Refused again and again: the credentials are not going to work.
        if (resends >= kDownloadAuthRetries || !Authenticate(dwStatusCode)) {
          HandleError(IDS_HTTPDOWNLOAD_GENERIC_ERROR, dwStatusCode);
          return false;
        }
        continue;
      case HTTP_STATUS_SERVICE_UNAVAIL:
        HandleError(IDS_HTTPDOWNLOAD_GENERIC_ERROR, dwStatusCode);
        return false;
      default:
        // A redirect answered here was not followed (no address, or one the
        // internet client refuses): it brings no file.
        HandleError(IDS_HTTPDOWNLOAD_INVALID_HTTP_RESPONSE, dwStatusCode);
        return false;
    }
  }
}

bool CHttpDownloadDlg::Authenticate(DWORD dwStatusCode) {
  const HINTERNET request = m_hHttpFile.load();
  char refusal[50];
  DWORD got = 0;
  for (DWORD drained = 0; drained < kRefusalBodyLimit; drained += got) {
    if (!InternetReadFile(request, refusal, sizeof refusal, &got) || got == 0) break;
  }
  const bool proxy = dwStatusCode == HTTP_STATUS_PROXY_AUTH_REQ;
  std::string user = proxy ? m_sProxyUserName : m_sUserName;
  std::string password = proxy ? m_sProxyPassword : m_sPassword;
  if (!user.empty()) {
    InternetSetOptionA(request, proxy ? INTERNET_OPTION_PROXY_USERNAME : INTERNET_OPTION_USERNAME,
                       user.data(), static_cast<DWORD>(user.size() + 1));
    InternetSetOptionA(request, proxy ? INTERNET_OPTION_PROXY_PASSWORD : INTERNET_OPTION_PASSWORD,
                       password.data(), static_cast<DWORD>(password.size() + 1));
    return true;
  }
  // The question is a window: the user-interface thread puts it.
  if (m_bAbort) return false;
  DWORD answer = ERROR_CANCELLED;
  CallWindow([&](HWND dialog) {
    answer = static_cast<DWORD>(
        ::SendMessageA(dialog, WM_DOWNLOAD_AUTHENTICATE, 0, reinterpret_cast<LPARAM>(request)));
  });
  return answer == ERROR_INTERNET_FORCE_RETRY;
}

void CHttpDownloadDlg::ReadBody() {
  SetStatusResource(IDS_HTTPDOWNLOAD_GETTING_FILE_INFORMATION);
  std::uint64_t announced = 0;
  const bool announced_length = AnnouncedLength(m_hHttpFile.load(), announced);
  if (announced_length && announced > m_nMaxBytes) {
    FailTooLarge(announced, true);
    return;
  }
  // The progress counts in 32 bits: a longer file (under a limit that
  // large) shows none, as one whose length is not given.
  const bool got_length = announced_length && announced <= UINT32_MAX;
  const DWORD length = got_length ? static_cast<DWORD>(announced) : 0;
  if (got_length) SetProgressRange(length);
  SetItemText(IDC_DOWNLOAD_FILEDESC, "A newer version of Tessaroval Desktop is now available:");
  SetStatus("+ Retrieving the update...");
  const DWORD start = GetTickCount();
  m_dwLastRateTicks = start;
  m_dwLastRateTotal = 0;
  m_nLastPercentage = -1;

  DWORD total = 0;
  char buffer[kDownloadReadSize];
  for (;;) {
    const HWND dialog = m_hPostTo.load();
    if (dialog) ::SetTimer(dialog, m_nStallTimerId, kDownloadStallMs, nullptr);
    DWORD got = 0;
    const BOOL read = InternetReadFile(m_hHttpFile.load(), buffer, sizeof buffer, &got);
    const DWORD read_error = GetLastError();
    if (dialog) ::KillTimer(dialog, m_nStallTimerId);
    if (!read) {
      SetLastError(read_error);
      HandleError(IDS_HTTPDOWNLOAD_ERROR_READFILE, 0);
      return;
    }
    if (got > 0 && !m_bAbort) {
      if (static_cast<std::uint64_t>(total) + got > m_nMaxBytes) {
        FailTooLarge(static_cast<std::uint64_t>(total) + got, false);
        return;
      }
      if (!WriteAll(m_nFile, buffer, got)) {
        HandleError(IDS_HTTPDOWNLOAD_ERROR_READFILE, static_cast<DWORD>(errno));
        return;
      }
      const DWORD elapsed = GetTickCount() - start;
      if (m_dbLimit > 0 && elapsed > 0) {
        const double rate = static_cast<double>(total) / elapsed;
        if (rate > m_dbLimit) Sleep(static_cast<DWORD>(elapsed * rate / m_dbLimit - elapsed));
      }
    }
    total += got;
    UpdateControls(start, total, length, got_length);
    if (got > 0 && !m_bAbort) continue;

    if (m_bAbort) {
      FinishAborted();
      return;
    }
    if (got_length && total < length) {
      // The connection ended before the length the server gave.
      HandleError(IDS_HTTPDOWNLOAD_ERROR_READFILE, ERROR_INTERNET_CONNECTION_ABORTED);
      return;
    }
    const int fd = m_nFile;
    m_nFile = -1;
    if (::close(fd) != 0) {
      const DWORD error = static_cast<DWORD>(errno);
      ::unlink(kt::files::NativePath(m_sFileToDownloadInto).c_str());
      SetLastError(error);
      HandleError(IDS_HTTPDOWNLOAD_ERROR_READFILE, error);
      return;
    }
    Finish();
    return;
  }
}

void CHttpDownloadDlg::UpdateControls(DWORD dwStartTicks, DWORD dwTotalBytesRead, DWORD dwFileSize,
                                      bool bGotFileSize) {
  if (bGotFileSize && dwFileSize > 0) {
    const int percentage = static_cast<int>(static_cast<std::uint64_t>(dwTotalBytesRead) * 100 / dwFileSize);
    if (percentage != m_nLastPercentage) {
      m_nLastPercentage = percentage;
      SetPercentage(percentage);
      SetProgress(dwTotalBytesRead);
    }
  }
  const DWORD now = GetTickCount();
  const DWORD since = now - m_dwLastRateTicks;
  if (since <= 1000) return;
  SetTransferRate(static_cast<double>(dwTotalBytesRead - m_dwLastRateTotal) / since);
  m_dwLastRateTicks = now;
  m_dwLastRateTotal = dwTotalBytesRead;
  if (bGotFileSize && dwTotalBytesRead > 0) {
    const double left =
        dwFileSize > dwTotalBytesRead ? static_cast<double>(dwFileSize - dwTotalBytesRead) : 0.0;
    const double seconds = static_cast<double>(now - dwStartTicks) / dwTotalBytesRead * left / 1000;
    SetTimeLeft(static_cast<DWORD>(seconds), dwTotalBytesRead, dwFileSize);
  }
}

void CALLBACK CHttpDownloadDlg::OnStatusCallback(HINTERNET, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                                 LPVOID lpvStatusInformation,
                                                 DWORD dwStatusInformationLength) {
  auto* self = reinterpret_cast<CHttpDownloadDlg*>(dwContext);
  if (!self) return;
  UINT id = 0;
  switch (dwInternetStatus) {
    case INTERNET_STATUS_RESOLVING_NAME:
      id = IDS_HTTPDOWNLOAD_RESOLVING_NAME;
      break;
    case INTERNET_STATUS_NAME_RESOLVED:
      id = IDS_HTTPDOWNLOAD_RESOLVED_NAME;
      break;
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
      id = IDS_HTTPDOWNLOAD_CONNECTING;
      break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
      id = IDS_HTTPDOWNLOAD_CONNECTED;
      break;
    case INTERNET_STATUS_REDIRECT:
      id = IDS_HTTPDOWNLOAD_REDIRECTING;
      break;
    default:
      return;
  }
  const auto* text = static_cast<const char*>(lpvStatusInformation);
  const std::string notice =
      text ? std::string(text, strnlen(text, dwStatusInformationLength)) : std::string();
  self->SetStatusFormat(id, notice.c_str());
}
