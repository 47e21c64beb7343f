// LoginDlg: the "Log In" dialog (template 137), modeless, made once by the
// main window and shown again for each log-in, by hand or automatically with
// the saved credentials. It checks what was typed, hands the server settings
// and the credentials to the session client and shows its progress view;
// its worker thread waits on the main window's log-in events for the outcome
// (10 s at most) and posts it back as one of the WM_LOGIN_* messages, whose
// handlers set the connection state, the main window's texts, the tray tip
// and the saved credentials.
//
// Source files by concern: LoginDlg.cpp (construction, the form, its views,
// submission, cancel, painting, sign-up), LoginDlgWorker.cpp (the worker
// thread), LoginDlgResults.cpp (the handlers of the worker's messages),
// LoginDlgResources.cpp (template 137).
//
// Threads: everything runs on the user-interface thread except the worker,
// which only waits on events, reads the session's connection state and
// server flag and the trace target (under m_targetLock), runs the network
// test, logs and posts to the dialog. The destructor stops and joins it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "client/ColorLabel.h"
#include "client/MainWindowParts.h"
#include "client/Picture.h"
#include "win32/messages.h"
#include "win32/thread.h"

class CTessarovalDlg;

namespace kt::client {

class Message;

enum LoginDlgIds : UINT {
  IDD_LOGIN = 137,
  IDC_LOGIN_PASSCODE = 1046,
  IDC_LOGIN_USERID = 1048,
  IDC_LOGIN_AUTO = 1050,
  IDC_LOGIN_PASSCODE_LABEL = 1164,
  IDC_LOGIN_PROGRESS = 1166,
  IDC_LOGIN_ABORT = 1167,
  IDC_LOGIN_RESELLER = 1239,
  IDC_LOGIN_USERID_LABEL = 1323,
  IDC_LOGIN_SIGNUP = 1341,
};

// Registers template 137.
void RegisterLoginDlgResources();

// How long the worker waits for the outcome of one log-in.
inline constexpr DWORD kLoginWaitMs = 10000;

}  // namespace kt::client

// What the worker posts to the dialog (wParam 0, lParam 0).
#define WM_LOGIN_SUCCEEDED 0x404u
#define WM_LOGIN_REFUSED 0x405u
#define WM_LOGIN_SERVICE_UNAVAILABLE 0x406u
#define WM_LOGIN_NETWORK_ERROR 0x407u
#define WM_LOGIN_CANCELLED 0x409u
#define WM_LOGIN_TIMEOUT 0x410u
#define WM_LOGIN_TESTING_NETWORK 0x411u
// The worker asks the user-interface thread to show the dialog.
#define WM_LOGIN_SHOW 0x41Au

class LoginDlg : public kt::client::LoginDialogPart {
 public:
  // Starts the worker; `main` outlives the dialog.
  explicit LoginDlg(CTessarovalDlg& main);
  // Stops and joins the worker before anything it uses goes.
  ~LoginDlg() override;
  LoginDlg(const LoginDlg&) = delete;
  LoginDlg& operator=(const LoginDlg&) = delete;

  void LoadFields() override;

  int Failures() const { return m_nFailures; }
  bool InProgress() const { return m_bProgress; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnAbort();
  afx_msg void OnSignUp();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  // The worker's messages (LoginDlgResults.cpp).
  afx_msg LRESULT OnShowRequest(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSucceeded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRefused(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnServiceUnavailable(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNetworkError(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTimeout(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTestingNetwork(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  static DWORD WINAPI WorkerThread(LPVOID self);
  void RunWorker();
  void Post(UINT message);
  // Step 5 of the worker: the time-out's network test, then its message.
  void ReportTimeout();

  // The entry view (fields) or the progress view (text and in-progress Cancel).
  void ShowFields(bool entry);
  // Hides the dialog and gives the main window its input back.
  void Close();
  // Shows `text` in a warning box captioned `caption`, selects the text of
  // field `id` and puts the focus there.
  void RejectField(UINT id, const char* text);
  // Hands the server settings to the session, with `host` as the server.
  void SetServerInfo(const char* host);
  // Clears the five result events and makes the attempt with m_szUserId
  // and m_szPasscode: 0 when the session took the log-in (the progress view
  // then shows and the worker waits), else non-zero.
  int StartLogin();
  // The logged-out display: state 0, "Logged Out" / "Please Log In".
  void ShowLoggedOut();
  // The tray tip "<product name> - <status>".
  void SetTrayTip(const char* status);
  void ShowWarning(const char* text, const char* caption);
  // From the third failure on, the problem report.
  void CheckFailures();
  bool ProxyConfigured() const;
  std::string FieldText(UINT id) const;

  CTessarovalDlg& m_main;
  kt::client::Message* m_session;  // the conference panel's; null without one
  HANDLE m_hEvents[6] = {};        // the main window's log-in events
  HANDLE m_hStop = nullptr;        // the destructor's stop request
  // The window the worker posts to: set when it is made, cleared when it goes.
  std::atomic<HWND> m_hPostTo{nullptr};

 public:
  CPicture m_logo;
  char m_szPasscode[21] = {};
  char m_szUserId[64] = {};
  int m_nFailures = 0;
  CColorLabel m_signUpLink;
  HANDLE m_hWorker = nullptr;
  DWORD m_dwWorkerId = 0;

 private:
  bool m_bProgress = false;
  // The host the worker's network test traces to, set with each attempt.
  mutable std::mutex m_targetLock;
  std::string m_traceTarget;  // under m_targetLock
};
