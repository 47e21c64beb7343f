// CHttpDownloadDlg (template 308): downloads one file over HTTP(S) into a
// local file on a worker thread, showing status, description, progress, time
// left, rate and an animation. The software update is its user: it sets the
// address and the local path, runs it modally and reads the result.
//
// Source files by concern: HttpDownloadDlg.cpp (the dialog on the
// user-interface thread: start, cancel, timers, the finish message,
// painting), HttpDownloadDlgWorker.cpp (the transfer on the worker thread),
// HttpDownloadDlgTexts.cpp (sizes, time left, rate and file name as texts),
// HttpDownloadDlgResources.cpp (template 308 and strings 32890-32920).
//
// Threads: the worker runs Download and the status callback; it changes the
// controls only through window messages (text and control calls, marshalled
// to the user-interface thread) and ends by posting WM_DOWNLOAD_FINISHED.
// Those calls wait for the user-interface thread, which waits for the worker
// when the dialog goes: each is made under m_windowCalls, which the window's
// end takes (answering the worker's call meanwhile) before it stops them, so
// that no call of the worker is left waiting on a thread that waits for it.
// Shared with it: m_bAbort and m_hHttpFile (atomics; the user-interface
// thread's timers close the request to break a blocked read), and the
// credential question, which the worker asks the user-interface thread to
// put (WM_DOWNLOAD_AUTHENTICATE, a sent message). The rest of the transfer's
// state is the worker's alone while it runs; the destructor joins it before
// closing the handles.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "afx/afxcmn.h"
#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "client/Picture.h"
#include "qvshared/QvSettings.h"
#include "win32/thread.h"
#include "win32/wininet.h"

// Posted by the worker to the dialog: wParam 0 finished (complete, or stopped
// after an abort), 1 failed, 2 the server answered 503.
inline constexpr UINT WM_DOWNLOAD_FINISHED = 0x8001;

namespace kt::client {

// Results of DoModal.
inline constexpr int kDownloadComplete = 1;     // IDOK: the file is complete
inline constexpr int kDownloadCancelled = 2;    // IDCANCEL: aborted by the user, or the start failed
inline constexpr int kDownloadFailed = 3;       // the transfer failed
inline constexpr int kDownloadUnavailable = 0;  // the server answered 503

inline constexpr UINT IDD_HTTP_DOWNLOAD = 308;
inline constexpr UINT IDR_DOWNLOAD_ANIMATION = 309;

enum HttpDownloadDlgIds : int {
  IDC_DOWNLOAD_PROGRESS = 1162,
  IDC_DOWNLOAD_TIMELEFT = 1267,
  IDC_DOWNLOAD_RATE = 1268,
  IDC_DOWNLOAD_ANIMATE = 1269,
  IDC_DOWNLOAD_FILEDESC = 1270,
  IDC_DOWNLOAD_STATUS = 1271,
};

// The dialog's strings.
enum HttpDownloadStrings : UINT {
  IDS_HTTPDOWNLOAD_CONNECTED = 32891,
  IDS_HTTPDOWNLOAD_RESOLVING_NAME = 32892,
  IDS_HTTPDOWNLOAD_CONNECTING = 32894,
  IDS_HTTPDOWNLOAD_REDIRECTING = 32895,
  IDS_HTTPDOWNLOAD_GENERIC_ERROR = 32898,
  IDS_HTTPDOWNLOAD_FAIL_CONNECT_SERVER = 32899,
  IDS_HTTPDOWNLOAD_INVALID_SERVER_RESPONSE = 32900,
  IDS_HTTPDOWNLOAD_INVALID_HTTP_RESPONSE = 32901,
  IDS_HTTPDOWNLOAD_ERROR_READFILE = 32902,
  IDS_HTTPDOWNLOAD_PERCENTAGE = 32903,
  IDS_HTTPDOWNLOAD_OF = 32905,
  IDS_HTTPDOWNLOAD_SECONDS = 32906,
  IDS_HTTPDOWNLOAD_MINUTES = 32907,
  IDS_HTTPDOWNLOAD_MINUTES_AND_SECONDS = 32908,
  IDS_HTTPDOWNLOAD_BYTES = 32909,
  IDS_HTTPDOWNLOAD_KILOBYTES = 32910,
  IDS_HTTPDOWNLOAD_MEGABYTES = 32911,
  IDS_HTTPDOWNLOAD_TIMELEFT = 32912,
  IDS_HTTPDOWNLOAD_BYTESPERSECOND = 32913,
  IDS_HTTPDOWNLOAD_KILOBYTESPERSECOND = 32914,
  IDS_HTTPDOWNLOAD_OK_TO_OVERWRITE = 32915,
  IDS_HTTPDOWNLOAD_FAIL_FILE_OPEN = 32916,
  IDS_HTTPDOWNLOAD_ABORTING_TRANSFER = 32917,
  IDS_HTTPDOWNLOAD_FAIL_FILE_SEEK = 32918,
  IDS_HTTPDOWNLOAD_GETTING_FILE_INFORMATION = 32919,
  IDS_HTTPDOWNLOAD_RESOLVED_NAME = 32920,
  IDS_HTTPDOWNLOAD_TOO_LARGE = 32921,
};

// Registers template 308 and the strings.
void RegisterHttpDownloadDlgResources();

// The texts the dialog shows (HttpDownloadDlgTexts.cpp); they need the strings.
// A size: "1023 Bytes", "1024.0 KB", "1.00 MB".
std::string DownloadSizeText(std::uint64_t bytes);
// Time left with the sizes: "2 min 5 sec (1.5 KB of 3.0 KB copied)".
std::string DownloadTimeLeftText(std::uint64_t seconds, std::uint64_t total, std::uint64_t length);
// A rate in bytes per millisecond: "512 Bytes/Sec", "2.50 KB/Sec", "12 KB/Sec".
std::string DownloadRateText(double bytes_per_ms);
// The caption: "42% of setup.bin Completed".
std::string DownloadPercentageText(int percentage, const std::string& file_name);
// The file name of an object path: after its last "/" or "\", the whole
// path when there is none or what follows is shorter than 2 characters.
std::string DownloadFileName(const std::string& object);

// The credential question the worker sends to the dialog (lParam: the request).
inline constexpr UINT WM_DOWNLOAD_AUTHENTICATE = WM_USER + 0x301;
// Re-sends of one request after 401/407, in all.
inline constexpr int kDownloadAuthRetries = 3;
// Timers (milliseconds) and the network time-outs.
inline constexpr UINT kDownloadAbortMs = 5000;
inline constexpr UINT kDownloadStallMs = 20000;
inline constexpr DWORD kDownloadNetworkTimeoutMs = 10000;
// Bytes of one read.
inline constexpr DWORD kDownloadReadSize = 1024;
// The most a download may bring unless its caller says otherwise.
inline constexpr std::uint64_t kDownloadDefaultLimit = std::uint64_t{QV_DEFAULT_UPDATE_MAX_MIB} * 1024 * 1024;

}  // namespace kt::client

class CHttpDownloadDlg : public CDialog {
 public:
  CHttpDownloadDlg();
  ~CHttpDownloadDlg() override;
  CHttpDownloadDlg(const CHttpDownloadDlg&) = delete;
  CHttpDownloadDlg& operator=(const CHttpDownloadDlg&) = delete;

  // Set by the caller before DoModal; every other option keeps its default.
  std::string m_sURLToDownload;
  std::string m_sFileToDownloadInto;
  std::string m_sProxyServer;
  std::string m_sProxyUserName;
  std::string m_sProxyPassword;
  std::string m_sUserName;
  std::string m_sPassword;
  std::string m_sUserAgent;  // empty: the application's name
  int m_nAccessType = 0;     // 0 the system's configured settings, 1 direct, 2 the named proxy
  int m_bPromptOverwrite = 0;
  double m_dbLimit = 0;  // bytes per millisecond; 0: no limit
  int m_dwStartPos = 0;  // bytes already in the file; 0: start afresh
  // The most the file may hold: a server that announces or sends more fails
  // the download (IDS_HTTPDOWNLOAD_TOO_LARGE) and the partial file goes.
  std::uint64_t m_nMaxBytes = kt::client::kDownloadDefaultLimit;

  // The failure's text once DoModal has returned kDownloadFailed or kDownloadUnavailable.
  const std::string& ErrorText() const { return m_sError; }

  static void CALLBACK OnStatusCallback(HINTERNET hInternet, DWORD_PTR dwContext, DWORD dwInternetStatus,
                                        LPVOID lpvStatusInformation, DWORD dwStatusInformationLength);

 protected:
  virtual BOOL ShouldProceed() { return TRUE; }
  virtual void HandleError(UINT nID, DWORD dwError);
  virtual void HandleErrorText(UINT nID);
  virtual void Download();
  virtual void SetPercentage(int nPercentage);
  virtual void SetTimeLeft(DWORD dwSecondsLeft, DWORD dwBytesRead, DWORD dwFileSize);
  virtual void SetProgressRange(DWORD dwFileSize);
  virtual void SetProgress(DWORD dwBytesRead);
  virtual void SetStatusFormat(UINT nID, LPCSTR lpsz1);
  virtual void SetStatusResource(UINT nID);
  virtual void SetStatus(const std::string& sCaption);
  virtual void SetTransferRate(double KbPerSecond);
  virtual void PlayAnimation();
  virtual void UpdateControls(DWORD dwStartTicks, DWORD dwTotalBytesRead, DWORD dwFileSize,
                              bool bGotFileSize);

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnPaint();
  afx_msg LRESULT OnDownloadFinished(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAuthenticate(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  static DWORD WINAPI WorkerThread(LPVOID self);
  // Start steps 2-5: false when the dialog ended with kDownloadCancelled.
  bool ParseAddress();
  bool OpenLocalFile();
  // The worker's steps (HttpDownloadDlgWorker.cpp).
  bool OpenSession();
  bool SendUntilAnswered(DWORD& dwStatusCode);
  bool Authenticate(DWORD dwStatusCode);
  void ReadBody();
  void Finish();
  // Closes the local file; deletes it too when `remove`.
  void CloseLocalFile(bool remove);
  // Closes the request (from either thread); the worker's waiting call ends.
  void CloseRequest();
  // The worker's control changes: text and messages to the controls.
  void SetItemText(int nID, const std::string& text);
  // Posts WM_DOWNLOAD_FINISHED with `result` to the dialog.
  void Post(WPARAM result);
  // Ends after an abort: the unfinished file goes, then the finish message.
  void FinishAborted();
  // Fails because the file passes m_nMaxBytes (`bytes` announced or reached).
  void FailTooLarge(std::uint64_t bytes, bool announced);

  std::string m_sError;

 public:
  CPicture m_logo;
  UINT_PTR m_nAbortTimerId = 1;
  UINT_PTR m_nStallTimerId = 2;
  CStatic m_ctrlStatus;
  CStatic m_ctrlTransferRate;
  CStatic m_ctrlTimeLeft;
  CProgressCtrl m_ctrlProgress;
  CStatic m_ctrlFileStatus;
  CAnimateCtrl m_ctrlAnimate;
  std::string m_sServer;
  DWORD m_dwServiceType = 0;  // INTERNET_SCHEME_HTTP or _HTTPS
  std::string m_sObject;
  INTERNET_PORT m_nPort = 0;
  std::string m_sFilename;
  HINTERNET m_hInternetSession = nullptr;
  HINTERNET m_hHttpConnection = nullptr;
  std::atomic<HINTERNET> m_hHttpFile{nullptr};
  std::atomic<int> m_bAbort{0};
  std::atomic<int> m_bSafeToClose{0};
  int m_nFile = -1;  // the open local file (a descriptor)
  HANDLE m_pThread = nullptr;

 private:
  // The dialog's window for the worker: set when it is made, cleared when it
  // goes (under m_windowCalls).
  std::atomic<HWND> m_hPostTo{nullptr};
  // Held by the worker around each call that waits for the window's thread.
  std::mutex m_windowCalls;
  // Runs call(window) under m_windowCalls while the window is there.
  template <class Call>
  void CallWindow(Call call) {
    std::lock_guard<std::mutex> hold(m_windowCalls);
    if (const HWND dialog = m_hPostTo.load()) call(dialog);
  }
  bool m_bAbortTimerSet = false;  // the user-interface thread's
  // The worker's progress bookkeeping (UpdateControls).
  DWORD m_dwLastRateTicks = 0;
  DWORD m_dwLastRateTotal = 0;
  int m_nLastPercentage = -1;
};
