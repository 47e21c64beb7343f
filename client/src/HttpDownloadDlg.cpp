// The download dialog on the user-interface thread: the start (address,
// local file, worker), Cancel and closing with their abort timer, the stall
// timer's end, the worker's finish message and credential question, the
// display setters the worker calls, and the logo.
#include "client/HttpDownloadDlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "afx/format_string.h"
#include "client/SkinControl.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "com/invoke.h"
#include "com/variant_value.h"
#include "win32/common_controls.h"
#include "win32/files.h"
#include "win32/internet_error_dlg.h"
#include "win32/sync.h"
#include "win32/thread.h"

using namespace kt::client;

namespace {

// The skin control's call that frames a dialog.
constexpr DISPID kSkinDialogFrame = 6;

// Whether the main window runs a mandatory update (no main window: no).
bool UpdateMandatory() {
  // dynamic_cast gives null when the main window is missing or of another class, and both cases
  // read as not mandatory.
  const auto* main = dynamic_cast<CTessarovalDlg*>(AfxGetMainWnd());
  return main != nullptr && main->m_bUpdateMandatory == 1;
}

std::string LoadText(UINT id) {
  std::string text;
  AfxLoadString(id, text);
  return text;
}

std::string FormatText(UINT id, const std::string& arg) {
  std::string text;
  // The resource string's %1 is replaced by arg, as in "Connecting to %1".
  AfxFormatString1(text, id, arg.c_str());
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CHttpDownloadDlg, CDialog)
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_PAINT()
ON_MESSAGE(WM_DOWNLOAD_FINISHED, &CHttpDownloadDlg::OnDownloadFinished)
ON_MESSAGE(WM_DOWNLOAD_AUTHENTICATE, &CHttpDownloadDlg::OnAuthenticate)
END_MESSAGE_MAP()

CHttpDownloadDlg::CHttpDownloadDlg() : CDialog(IDD_HTTP_DOWNLOAD, nullptr) {}

// Tears down in order: stop and join the worker, then close the request, connection and session
// handles, then the local file.
CHttpDownloadDlg::~CHttpDownloadDlg() {
  if (m_pThread) {
    // The worker ends after its finish message. A dialog that ended another
    // way stops it first, so that the wait is short.
    if (WaitForSingleObject(m_pThread, 0) == WAIT_TIMEOUT) {
      m_bAbort = 1;
      // Closing the request handle makes a blocked network read fail, so the infinite wait below
      // ends.
      CloseRequest();
    }
    WaitForSingleObject(m_pThread, INFINITE);
    CloseHandle(m_pThread);
    m_pThread = nullptr;
  }
  // A second CloseRequest after the worker is gone does nothing, because the handle was exchanged
  // for null.
  CloseRequest();
  if (m_hHttpConnection) InternetCloseHandle(m_hHttpConnection);
  if (m_hInternetSession) InternetCloseHandle(m_hInternetSession);
  m_hHttpConnection = m_hInternetSession = nullptr;
  // Only when the worker never ran; it closes the file itself.
  CloseLocalFile(false);
}

void CHttpDownloadDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DOWNLOAD_STATUS, m_ctrlStatus);
  DDX_Control(pDX, IDC_DOWNLOAD_RATE, m_ctrlTransferRate);
  DDX_Control(pDX, IDC_DOWNLOAD_TIMELEFT, m_ctrlTimeLeft);
  DDX_Control(pDX, IDC_DOWNLOAD_PROGRESS, m_ctrlProgress);
  DDX_Control(pDX, IDC_DOWNLOAD_FILEDESC, m_ctrlFileStatus);
  DDX_Control(pDX, IDC_DOWNLOAD_ANIMATE, m_ctrlAnimate);
}

BOOL CHttpDownloadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The window the worker's calls reach; it is set before the worker exists and cleared in
  // OnDestroy.
  m_hPostTo.store(m_hWnd);
  if (IDispatch* skin = Skin()) {
    using kt::com::Variant;
    // When a skin control exists, it frames this dialog, given the window handle as an int.
    kt::com::Invoke(skin, kSkinDialogFrame, DISPATCH_METHOD, nullptr,
                    {Variant(static_cast<int>(kt::ui::HwndToValue(m_hWnd))), Variant(1)});
  }
  m_ctrlAnimate.Open(IDR_DOWNLOAD_ANIMATION);
  // Without a known install folder no logo is loaded, and OnPaint draws nothing.
  if (InstallFolder() != kValueNotFound) m_logo.LoadFile(InstallFilePath("logo3.bmp").c_str());

  if (!ParseAddress()) {
    EndDialog(kDownloadCancelled);
    return TRUE;
  }
  // OpenLocalFile ends the dialog itself on failure.
  if (!OpenLocalFile()) return TRUE;
  m_sFilename = DownloadFileName(m_sObject);
  SetDlgItemText(IDC_DOWNLOAD_FILEDESC, "Checking for software updates...");

  // Created suspended, so the worker starts only after m_pThread holds its handle.
  m_pThread = CreateThread(nullptr, 0, &CHttpDownloadDlg::WorkerThread, this, CREATE_SUSPENDED, nullptr);
  if (!m_pThread) {
    // No worker will run to close the file, so it is closed here.
    CloseLocalFile(false);
    EndDialog(kDownloadCancelled);
    return TRUE;
  }
  ResumeThread(m_pThread);
  return TRUE;
}

bool CHttpDownloadDlg::ParseAddress() {
  auto parse = [this](const std::string& url) {
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    // Pointers into `url` with their lengths.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts)) return false;
    // Only http and https are accepted; any other scheme fails this try.
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
    if (parts.dwHostNameLength == 0) return false;
    m_dwServiceType = static_cast<DWORD>(parts.nScheme);
    m_sServer.assign(parts.lpszHostName, parts.dwHostNameLength);
    m_sObject.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The query part is kept with the path, so the request names the same object.
    m_sObject.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (m_sObject.empty()) m_sObject = "/";
    // When the address names no port, InternetCrackUrl gives the scheme's default.
    m_nPort = parts.nPort;
    return true;
  };
  // An address without a scheme fails the first parse and is retried as http.
  return parse(m_sURLToDownload) || parse("http://" + m_sURLToDownload);
}

bool CHttpDownloadDlg::OpenLocalFile() {
  const std::string path = kt::files::NativePath(m_sFileToDownloadInto);
  struct stat existing {};
  // Only a fresh download (start position 0) over an existing file asks first, and only if
  // prompting is on; a resume goes on without asking.
  if (m_dwStartPos == 0 && m_bPromptOverwrite && ::stat(path.c_str(), &existing) == 0) {
    const std::string question = FormatText(IDS_HTTPDOWNLOAD_OK_TO_OVERWRITE, m_sFileToDownloadInto);
    if (AfxMessageBox(question.c_str(), MB_YESNO) != IDYES) {
      EndDialog(kDownloadCancelled);
      return false;
    }
  }
  // Truncation is for a fresh start only; a resume keeps the bytes before m_dwStartPos. A new file
  // is readable and writable by its owner alone.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (m_dwStartPos == 0 ? O_TRUNC : 0);
  m_nFile = ::open(path.c_str(), flags, 0600);
  if (m_nFile < 0) {
    AfxMessageBox(FormatText(IDS_HTTPDOWNLOAD_FAIL_FILE_OPEN, std::to_string(errno)).c_str());
    EndDialog(kDownloadCancelled);
    return false;
  }
  // Moves to the resume point and cuts any bytes past it left by an earlier attempt.
  if (::lseek(m_nFile, m_dwStartPos, SEEK_SET) < 0 || ::ftruncate(m_nFile, m_dwStartPos) != 0) {
    // errno is saved before the close in CloseLocalFile can change it.
    const int error = errno;
    CloseLocalFile(false);
    AfxMessageBox(FormatText(IDS_HTTPDOWNLOAD_FAIL_FILE_SEEK, std::to_string(error)).c_str());
    EndDialog(kDownloadCancelled);
    return false;
  }
  return true;
}

void CHttpDownloadDlg::CloseLocalFile(bool remove) {
  // -1 marks "no file open", so repeated calls are harmless.
  if (m_nFile < 0) return;
  ::close(m_nFile);
  m_nFile = -1;
  // With remove, the partial file is deleted too.
  if (remove) ::unlink(kt::files::NativePath(m_sFileToDownloadInto).c_str());
}

void CHttpDownloadDlg::CloseRequest() {
  // exchange takes the handle and leaves null in one step, so of repeated or concurrent callers
  // only one closes it.
  if (HINTERNET request = m_hHttpFile.exchange(nullptr)) InternetCloseHandle(request);
}

void CHttpDownloadDlg::OnCancel() {
  // m_bSafeToClose is set by OnDownloadFinished; before that, Cancel only requests an abort.
  if (m_bSafeToClose) {
    CDialog::OnCancel();
    return;
  }
  m_bAbort = 1;
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
  SetStatusResource(IDS_HTTPDOWNLOAD_ABORTING_TRANSFER);
  // The abort timer is armed once; when it fires, OnTimer closes the request, so a worker stuck in
  // a read gives up.
  if (!m_bAbortTimerSet) {
    m_bAbortTimerSet = true;
    SetTimer(m_nAbortTimerId, kDownloadAbortMs, nullptr);
  }
}

// Unlike Cancel, closing arms no abort timer.
void CHttpDownloadDlg::OnClose() {
  if (m_bSafeToClose) {
    CDialog::OnClose();
    return;
  }
  // The window stays until the worker has finished.
  m_bAbort = 1;
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
  SetStatusResource(IDS_HTTPDOWNLOAD_ABORTING_TRANSFER);
}

void CHttpDownloadDlg::OnTimer(UINT_PTR nIDEvent) {
  // Both the abort timer and the stall timer end the same way, and each fires only once.
  if (nIDEvent == m_nAbortTimerId || nIDEvent == m_nStallTimerId) {
    KillTimer(nIDEvent);
    // A read waiting on the network fails, and the worker ends.
    CloseRequest();
    return;
  }
  CDialog::OnTimer(nIDEvent);
}

void CHttpDownloadDlg::OnDestroy() {
  // A call of the worker may wait for this thread while it holds the lock:
  // answer it (the window is going: it changes nothing) until the lock is
  // free, then no call can reach the window any more.
  while (!m_windowCalls.try_lock()) {
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // runs the messages sent to this thread
    std::this_thread::yield();
  }
  m_hPostTo.store(nullptr);
  m_windowCalls.unlock();
  CDialog::OnDestroy();
}

// wParam from the worker: 1 means failure, 2 means update unavailable, and any other value means
// complete; an abort overrides all three.
LRESULT CHttpDownloadDlg::OnDownloadFinished(WPARAM wParam, LPARAM) {
  // The worker is done, so Cancel and close now end the dialog directly.
  m_bSafeToClose = 1;
  m_ctrlAnimate.Stop();
  // Both timers are killed whether or not they were set.
  KillTimer(m_nAbortTimerId);
  KillTimer(m_nStallTimerId);
  if (m_bAbort) {
    EndDialog(kDownloadCancelled);
    return 0;
  }
  if (wParam == 1) {
    // Message boxes appear only for a mandatory update; otherwise the caller sees only the result
    // code.
    if (UpdateMandatory()) {
      const std::string text = "The software update failed: " + m_sError +
                               "\r\n\r\nVerify your Internet connection is active and try again." +
                               " If this problem persists, please contact us for assistance.";
      MessageBox(text.c_str(), "File Download Failed", MB_OK | MB_ICONERROR);
    }
    EndDialog(kDownloadFailed);
  } else if (wParam == 2) {
    if (UpdateMandatory()) {
      MessageBox("The software update was cancelled", "The software update is temporarily unavailable.",
                 MB_OK | MB_ICONERROR);
    }
    EndDialog(kDownloadUnavailable);
  } else {
    EndDialog(kDownloadComplete);
  }
  return 0;
}

LRESULT CHttpDownloadDlg::OnAuthenticate(WPARAM, LPARAM lParam) {
  // After an abort no credential dialog appears, and ERROR_CANCELLED goes back to the worker.
  if (m_bAbort) return ERROR_CANCELLED;
  // lParam carries the worker's request handle; the flags let InternetErrorDlg store the
  // credentials entered on that handle, and its result is this message's return.
  return static_cast<LRESULT>(
      InternetErrorDlg(m_hWnd, reinterpret_cast<HINTERNET>(lParam), ERROR_INTERNET_INCORRECT_PASSWORD,
                       FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA |
                           FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS,
                       nullptr));
}

void CHttpDownloadDlg::OnPaint() {
  CPaintDC dc(this);
  if (!m_logo.m_pPicture) return;
  RECT client{};
  GetClientRect(&client);
  // Centred across the client area, with the top at a tenth of the logo's height: a 200×60 logo in
  // a 400-wide client goes at x 100, y 6.
  const int x = (client.right - client.left - m_logo.m_Width) / 2;
  const int y = static_cast<int>(m_logo.m_Height * 0.1);
  m_logo.Paint(&dc, x, y, m_logo.m_Width, m_logo.m_Height, 0, 0);
}

// The setters below run on the worker; they reach the controls through the
// window system's calls, which carry them to the user-interface thread.

void CHttpDownloadDlg::SetItemText(int nID, const std::string& text) {
  CallWindow([&](HWND dialog) { ::SetDlgItemTextA(dialog, nID, text.c_str()); });
}

void CHttpDownloadDlg::SetPercentage(int nPercentage) {
  // The caption is built on the worker before the window call.
  const std::string caption = DownloadPercentageText(nPercentage, m_sFilename);
  CallWindow([&](HWND dialog) { ::SetWindowTextA(dialog, caption.c_str()); });
}

void CHttpDownloadDlg::SetTimeLeft(DWORD dwSecondsLeft, DWORD dwBytesRead, DWORD dwFileSize) {
  SetItemText(IDC_DOWNLOAD_TIMELEFT, DownloadTimeLeftText(dwSecondsLeft, dwBytesRead, dwFileSize));
}

void CHttpDownloadDlg::SetProgressRange(DWORD dwFileSize) {
  CallWindow([&](HWND dialog) {
    ::SendDlgItemMessageA(dialog, IDC_DOWNLOAD_PROGRESS, PBM_SETRANGE32, 0,
                          static_cast<LPARAM>((static_cast<std::uint64_t>(dwFileSize) + 512) / 1024));
  });
}

void CHttpDownloadDlg::SetProgress(DWORD dwBytesRead) {
  CallWindow([&](HWND dialog) {
    ::SendDlgItemMessageA(dialog, IDC_DOWNLOAD_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(dwBytesRead / 1024),
                          0);
  });
}

void CHttpDownloadDlg::SetStatusFormat(UINT nID, LPCSTR lpsz1) {
  // A null argument is formatted as an empty string.
  SetStatus(FormatText(nID, lpsz1 ? lpsz1 : ""));
}

void CHttpDownloadDlg::SetStatusResource(UINT nID) { SetStatus(LoadText(nID)); }

void CHttpDownloadDlg::SetStatus(const std::string& sCaption) { SetItemText(IDC_DOWNLOAD_STATUS, sCaption); }

void CHttpDownloadDlg::SetTransferRate(double KbPerSecond) {
  SetItemText(IDC_DOWNLOAD_RATE, DownloadRateText(KbPerSecond));
}

void CHttpDownloadDlg::PlayAnimation() {
  CallWindow([&](HWND dialog) {
    ::SendDlgItemMessageA(dialog, IDC_DOWNLOAD_ANIMATE, ACM_PLAY, static_cast<WPARAM>(-1),
                          MAKELPARAM(0, 0xFFFF));
  });
}
