// CTessarovalDlg: the client's main window, a modal dialog on template 189
// that the primary copy runs for its whole life. It carries the menu bar,
// the status strip (Log In / Log Out, call time, status pane, hook and
// recording indicators), the tray icon and the conference panel, owns the
// settings, the moderator information and the saved log-in, and creates every
// other dialog of the client (through MainWindowParts).
//
// Source files by concern: TessarovalDlg.cpp (construction, initialisation,
// the message map), TessarovalDlgCommands.cpp (menus, accelerators, log-in
// and log-out, party view, tray), TessarovalDlgChildren.cpp (child dialogs),
// TessarovalDlgStatus.cpp (status strip, tooltips, painting),
// TessarovalDlgClose.cpp (close, exit and end-of-session paths),
// TessarovalDlgSettings.cpp (settings, moderator information, saved log-in),
// TessarovalDlgTimers.cpp (the five timers and the deferred start),
// TessarovalDlgMessages.cpp (the private messages of other threads and
// processes), TessarovalDlgEvents.cpp (the network's event records handed to
// the conference panel, the latest versions), TessarovalDlgUpdate.cpp (the
// software update).
//
// Lives on the user-interface thread; other threads only post to it.
#pragma once

#include <ctime>
#include <deque>
#include <memory>
#include <string>

#include "afx/dialog.h"
#include "afx/menu.h"
#include "afx/tool_tip_ctrl.h"
#include "client/ClientSettings.h"
#include "client/InstanceChecker.h"
#include "client/MainWindowHost.h"
#include "client/MainWindowParts.h"
#include "client/ModeratorInfo.h"
#include "client/PendingRequest.h"
#include "client/PostedRecords.h"
#include "client/ResizeCtrl.h"
#include "client/SavedLogin.h"
#include "client/SessionHooks.h"
#include "client/SystemTray.h"
#include "win32/menu.h"

namespace kt::client {

// Ids of the main window's resources and controls.
enum MainWindowIds : UINT {
  IDD_TESSAROVAL_DIALOG = 189,
  IDD_DIALOUT = 187,
  IDR_MAINMENU = 131,
  IDR_TRAYMENU = 178,
  IDI_MAINFRAME = 128,
  IDI_TRAY_SMALL = 262,
  IDC_LOGIN = 1011,
  IDC_LOGOUT = 1049,
  IDC_ONHOOK = 1012,
  IDC_OFFHOOK = 1013,
  IDC_RECORDING_ON = 1016,
  IDC_RECORDING_OFF = 1015,
  IDC_CALLTIME = 1067,
  IDC_STATUS_PANE = 1297,
  IDC_STATUS_LEFT = 1298,
  IDC_STATUS_RIGHT = 1299,
};

// Menu and accelerator commands.
enum MainWindowCommands : UINT {
  ID_ABOUTBOX = 32771,
  ID_EXIT_LOGOFF = 32772,
  ID_LOGIN = 32789,
  ID_LOGOUT = 32790,
  ID_MODERATOR_SETUP = 32801,
  ID_ADD_PARTY = 32802,
  ID_DROP = 32803,
  ID_REMOVE = 32804,
  ID_CANCEL_DIAL = 32805,
  ID_DIAL = 32806,
  ID_DROP_ALL = 32807,
  ID_HIDE = 32847,
  ID_MAXIMIZE = 32848,
  ID_CLOSE_KEY = 32853,
  ID_PREFERENCES = 32854,
  ID_MEETME = 32858,
  ID_CHECK_UPDATES = 32879,
  ID_VIEW_RECORDINGS = 32884,
  ID_HELP_TOPICS = 32892,
  ID_SYSINFO = 32905,
  ID_VIEW_CONNECTED = 32906,
  ID_VIEW_ALL = 32907,
  ID_PROBLEMS = 32909,
  ID_ABOUT_US = 32910,
  ID_VISIT_WEB = 32911,
  ID_EDIT_PARTY = 32912,
};

inline constexpr UINT kTrayCallbackMessage = 0x800A;
// The main window's timers.
inline constexpr UINT_PTR kCallTimer = 1;
inline constexpr UINT_PTR kModeratorOnlyTimer = 2;
inline constexpr UINT_PTR kRecordAckTimer = 3;
inline constexpr UINT_PTR kDeferredStartTimer = 4;
inline constexpr UINT_PTR kUpdateCheckTimer = 5;
// The bound on a log-in's completion: dials held for the version answer go
// ahead when it has not come by then.
inline constexpr UINT_PTR kLoginCompletionTimer = 6;
inline constexpr UINT kCallTimerMs = 1000;
inline constexpr UINT kModeratorOnlyMs = 60000;
inline constexpr UINT kRecordAckMs = 5000;
inline constexpr UINT kDeferredStartMs = 1000;
inline constexpr UINT kUpdateCheckMs = 900000;
inline constexpr UINT kLoginCompletionMs = 15000;
inline constexpr char kProductVersion[] = "3.0";

// Registers template 189, menus 131 and 178, accelerators 131 and icons 128
// and 262 for the program.
void RegisterMainWindowResources();

// The process's main window object from its initialisation on; null before
// and after.
CTessarovalDlg* TheMainWindow();
// Its window from its initialisation until it is destroyed, for other
// threads to post to; null before and after.
HWND MainWindowHandle();

}  // namespace kt::client

class UpdateDlg;

class CTessarovalDlg : public CDialog,
                       public kt::client::MainWindowHost,
                       public kt::client::MainWindowStatus {
 public:
  explicit CTessarovalDlg(const kt::client::PendingRequest& request, kt::client::MainWindowParts parts = {});
  ~CTessarovalDlg() override;

  // Start-up (MainWindowHost).
  CWnd* Window() override { return this; }
  CInstanceChecker& InstanceChecker() override { return m_instanceChecker; }
  INT_PTR DoModal() override { return CDialog::DoModal(); }

  // Status strip.
  void SetCallStatus(const char* text) override;
  void SetMiscInfo(const char* text) override;
  bool ShowZL() const override { return m_settings.m_bShowZL != 0; }
  void ShowLoginState(int unused1, int logged_out, int unused2, int logged_in);
  void ShowLogInButton(int show);
  void SetHookState(int off_hook);
  void ShowRecordingState(int recording, int stopped);
  void EnableEditPartyMenu(int enable);

  // Account values from the log-in.
  void SetAccountUserId(int user_id) { m_nUserIdNum = user_id; }
  void SetMaxPorts(int max_ports) { m_nMaxPorts = max_ports; }
  void SetAccountFlags(const char* unused, int meet_me_security, int unused2);
  void SetMeetMeSecurity(int security) { m_bMeetMeSecurity = security != 0; }
  void SetAccountDetails(const char* dial_in, int international, const char* email);
  void SetSessionId(int session_id);
  void ReportVersions();

  // Timers (TessarovalDlgTimers.cpp). The call clock: started once per call
  // (a second start keeps the first start time), stopped with the pane
  // showing no time.
  void StartCallTimer();
  void StopCallTimer();
  void UpdateCallClock();
  void StartModeratorOnlyTimer();
  void StopModeratorOnlyTimer();
  // The running timer's id, or the new one's.
  UINT_PTR StartRecordAckTimer();
  void StopRecordAckTimer();
  bool CallTimerRunning() const { return m_nCallTimer != 0; }
  bool ModeratorOnlyTimerRunning() const { return m_nModeratorOnlyTimer != 0; }
  bool RecordAckTimerRunning() const { return m_nRecordAckTimer != 0; }
  std::time_t CallStartTime() const { return m_tCallStart; }

  // The version answer (TessarovalDlgEvents.cpp): versions 1 to 4 from the
  // record's texts in their order (first, second, third, fourth: the first
  // text is version 1, the third version 2, the second version 3, the fourth
  // version 4) and the mandatory flag.
  void SetLatestVersions(const char* first, const char* second, const char* third, const char* fourth,
                         const int* mandatory);
  const char* LatestVersion(int n) const { return n >= 1 && n <= 4 ? m_szLatestVersion[n - 1] : ""; }

  // The software update (TessarovalDlgUpdate.cpp): whether the latest
  // versions call for an update (1) or not (0); timer 5, started at each
  // successful log-in; the download at once with the window disabled
  // (RunUpdateNow around RunUpdater); the optional update's silent countdown.
  int IsUpdateAvailable() const;
  void StartUpdateTimer();
  void RunUpdateNow();
  void RunUpdater();
  void ShowUpdateDlg();

  // The problem report (ProblemsDlg), modal, with `text`.
  void ShowProblemsDlg(const char* text);
  // `text` in the modal help window owned by `owner`.
  void ShowHelp(CWnd* owner, const char* text);

  // Commands other parts call.
  void OnLogIn();
  void OnLogOut();
  int AutoLogIn(const char* user_id, const char* passcode);
  void ForceLogout();
  void SetPartyView(int view);
  void BringToForeground();
  // Loads an Outlook contact onto the call list and dials it when
  // *number_type asks for it (logging in first when needed).
  void RunLoadContactFromEID(const char* eid, const char* sid, int* number_type);
  // Hands the requests held back while the client was not ready (start-up,
  // a log-in completing) to the handlers again, in their order.
  void ResumeHeldRequests();
  // The log-in has completed: the dial pressed while logged out (the
  // selected party) and the parties that requests asked to dial meanwhile
  // are dialled, one at a time.
  void DialWaitingParties();
  // The account check succeeded: dials wait for the version answer, or
  // kLoginCompletionMs at most (m_bLoginCompleting set until then).
  void BeginLoginCompletion();
  std::size_t HeldRequestCount() const { return m_heldRequests.size(); }
  void OnExitAndLogOff();
  void OnVisitWeb();
  void OnRecordingViewrecordings();
  void HideToTray();
  void RestoreFromTray();

  // Child dialogs; each answers whether it is shown.
  bool ShowLoginDlg(int automatic, const char* title);
  bool ShowSetupDlg();
  bool ShowPrefsDlg(int page);
  bool ShowRecDlg();
  bool ShowAddPartyDlg(const char* name, const char* number);
  bool ShowEditPartyDlg(int data_id);
  bool IsAddPartyDlgVisible() const;
  void OnRecordAcknowledged();
  void CloseRecDlg();
  // The name typed in the recording dialog (cut to `size` - 1); its length
  // plus 1, or 0 when the dialog does not exist.
  int GetRecordingName(char* name, std::size_t size) const;

  // Settings (the fields live in m_settings).
  void SetUseSystemTray(int use);
  void SetUseAutoExt(int use) { m_settings.SetUseAutoExt(use); }
  void SetDefaultContactMgr(int manager) { m_settings.SetDefaultContactMgr(manager); }
  void SetExtWaitSecs(int seconds) { m_settings.SetExtWaitSecs(seconds); }
  bool SetServerAddress(int use_default, const char* host, const char* port);
  void SetKeepAlive(int seconds, int type) { m_settings.SetKeepAlive(seconds, type); }
  bool SetProxySettings(int type, const char* host, const char* port);
  void SaveLoadCount(int count) { m_settings.SaveLoadCount(count); }
  void SetResellerId(int id) { m_settings.SetResellerId(id); }
  void DetectMailClient();

  // Moderator information.
  void SetModeratorSummary(const char* name, const char* company, const char* number, const char* extension);
  void SetModeratorInfo(const char* name, const char* company, const char* number, const char* extension,
                        const kt::client::ModeratorNumbers& numbers);
  int GetModeratorName(char* name, std::size_t size) const;
  int GetModeratorNameCompany(char* name, std::size_t name_size, char* company,
                              std::size_t company_size) const;
  int GetModeratorPhone(char* number, std::size_t size) const;
  int GetModeratorExtension(char* extension, std::size_t size) const;
  int GetModeratorNumbers(kt::client::ModeratorNumbers& numbers) const;
  std::string GetSessionNumber() const { return kt::client::SessionNumber(m_moderator); }
  bool LoadModeratorInfo();
  bool SaveModeratorInfo(const char* name, const char* company, const kt::client::ModeratorNumbers& numbers,
                         int def);

  // Saved log-in.
  int LoadSavedLogin(std::string& user_id, std::string& passcode);
  bool SaveLoginSettings() { return m_savedLogin.Save(); }
  void SetLoginInfo(const char* user_id, const char* passcode, int auto_login);

  // The session client of the conference panel; null without a panel.
  kt::client::Message* Session() const;
  // Message's connection state; 0 (logged out) without a panel.
  int ConnectionState() const;
  kt::client::ConferencePanel* Panel() const { return m_pDialout.get(); }
  bool AnyPartyActive() const;
  bool PartyDialing() const;

  // Settings and account state (the conference panel, the dialogs and the
  // network events read and set these fields).
  kt::client::ClientSettings m_settings;
  kt::client::ModeratorInfo m_moderator;
  kt::client::SavedLogin m_savedLogin;
  kt::client::PendingRequest m_pendingRequest;
  int m_nPendingAutoDial = 0;  // the pending request's auto-dial type
  int m_bStartupInProgress = 0;
  int m_bRelayoutPending = 0;
  int m_bLoginCompleting = 0;
  int m_bAskingExit = 0;  // "Exit Now?" is open
  // The desktop session ends (a signal): the program ends and starts no new copy.
  int m_bDesktopSessionEnding = 0;
  int m_nPartyView = 0;
  int m_nSessionId = 0;
  int m_nUserIdNum = 0;
  int m_nMaxPorts = 2;
  int m_bMeetMeSecurity = 1;
  char m_szConferenceId[21] = {};
  char m_szOutlookVersion[128] = {};
  char m_szActVersion[128] = {};
  char m_szWindowsVersion[128] = {};
  char m_szClientVersion[64] = {};
  char m_szAddinVersion[64] = {};
  int m_nPlatformId = 0;
  int m_nOsMajor = 0;
  int m_nOsMinor = 0;
  int m_nMailVia = -1;
  int m_bSetupRequired = 0;
  int m_bUpdatePending = 0;
  int m_bUpdateMandatory = 0;
  int m_bAutoUpdateRunning = 0;
  int m_bManualUpdateCheck = 0;
  // The report of a rejected callback is up: a repeat is not shown again.
  bool m_bCallbackRejectedShown = false;
  // LoginRequest, LoggedIn, LoginRefused, NetworkError, ServiceUnavailable, LoginCancelled.
  HANDLE m_hLoginEvents[6] = {};  // indexed by kt::client::LoginEvent
  CSystemTray m_tray;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}      // Enter does not close the window
  void OnCancel() override {}  // nor does Esc
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Commands (TessarovalDlgCommands.cpp).
  afx_msg void OnFileLogIn();
  afx_msg void OnFileLogOut();
  afx_msg void OnEditParty();
  afx_msg void OnPreferences();
  afx_msg void OnViewConnected();
  afx_msg void OnViewAll();
  afx_msg void OnMeetMe();
  afx_msg void OnHelpTopics();
  afx_msg void OnProblems();
  afx_msg void OnCheckForUpdates();
  afx_msg void OnSystemInformation();
  afx_msg void OnAboutUs();
  afx_msg void OnAbout();
  afx_msg void OnAccelerator(UINT id);
  afx_msg void OnOffHook();
  afx_msg void OnRecordingIndicator();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  // Close paths (TessarovalDlgClose.cpp).
  afx_msg void OnClose();
  afx_msg LRESULT OnForceClose(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnViewRecordings(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg LRESULT OnDesktopSessionEnd(WPARAM wParam, LPARAM lParam);
  // Status strip and painting (TessarovalDlgStatus.cpp).
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg BOOL OnToolTipNotify(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  // Timers (TessarovalDlgTimers.cpp).
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  // Private messages (TessarovalDlgMessages.cpp).
  afx_msg LRESULT OnRefreshActSel(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnJournalCompletedCall(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnJournalAttemptedCall(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCallbackRejected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecordAck(WPARAM wParam, LPARAM lParam);
  // Requests of other programs (TessarovalDlgRequests.cpp).
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg LRESULT OnLoadContactFromEID(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnInitZentrimax(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnBringToForeground(WPARAM wParam, LPARAM lParam);
  // Network events and the version answer (TessarovalDlgEvents.cpp).
  afx_msg LRESULT OnSessionEvent(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnVersionInfo(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  void ApplySettings();
  // Log-out steps: the library's log-out, then the logged-out (or, when it
  // failed, the logged-in) state shown.
  void LogOutNow(bool tell_failure);
  void CreateConferencePanel();
  void CreateConferencePanelWindow();
  void LayOut();
  void RunDeferredStart();
  // The log-in's completion took too long: what waited for it goes ahead.
  void EndLoginCompletionWait();
  // Timer 5's rule: a pending update runs once the panel has been idle long
  // enough with no party on the call.
  void RunUpdateTimerRule();
  // The after-call entry of WM_JOURNAL_COMPLETED_CALL / _ATTEMPTED_CALL for
  // the party with `data_id` (wParam).
  void WriteJournal(int data_id, int completed);
  // Frees the event records still queued for this window (it is going).
  void DropQueuedSessionEvents();
  // Hands out the drawing and timers due (at most kPaintAndTimersPerRecord)
  // between two session events.
  void LetPaintAndTimersIn();
  static constexpr int kPaintAndTimersPerRecord = 16;
  // Other threads stop posting to this window (it is going).
  void ForgetMainWindowHandle();
  // The close rule of WM_CLOSE: hide to the tray from the caption's close
  // button, else the exit path.
  void CloseOrHide();
  // Asks "Exit Now?" unless that question is open already: then its box comes
  // forward and answers for this close too (0 here).
  int AskExitNow(const char* caller);
  // The refit of the lists and the panel's repaint after a size or view change.
  void RefitPanel();
  void ShowPane(int id, bool show);
  template <class Part>
  Part* EnsureChild(std::unique_ptr<Part>& dialog, const kt::client::PartFactory<Part>& factory,
                    UINT template_id, const char* object_error, const char* window_error, const char* name,
                    const char* method);
  // Shows a web page of the installation through the shell.
  void OpenPage(const std::string& address);
  HMENU FindMenuBarPopup(const char* text) const;

  // A request record posted to this window (WM_LOADCONTACTFROMEID or
  // WM_INITZENTRIMAX) that arrived before the client could carry it out.
  struct HeldRequest {
    UINT message = 0;
    std::unique_ptr<QV_COPYDATA_COMMAND> record;
  };
  // The reply to a request record: it is logged, copied and posted to this
  // window, never carried out here. Runs on the window's thread (a send from
  // inside the process) or on the link thread (from another program, so that
  // its reply never waits for this window's backlog); there it reads only
  // the session's connection state and asks for the foreground by a post.
  LRESULT AnswerRequestRecord(const QV_COPYDATA_COMMAND& request, bool on_window_thread);
  // Posts `record` to this window with `message`; its handler owns it from
  // then on. False (the record freed) when the post fails.
  bool PostRequest(UINT message, std::unique_ptr<QV_COPYDATA_COMMAND> record);
  // The record a request message carries, when this window posted it; none
  // for an lParam of another origin (another program may post the message).
  std::unique_ptr<QV_COPYDATA_COMMAND> TakePostedRequest(UINT message, LPARAM lParam);
  // Keeps `record` for later when the client is not ready for it (true).
  bool HoldRequestIfNotReady(UINT message, std::unique_ptr<QV_COPYDATA_COMMAND>& record);
  // The work of WM_LOADCONTACTFROMEID and WM_INITZENTRIMAX for a record the
  // client is ready for.
  void LoadContactFromRecord(const QV_COPYDATA_COMMAND& record);
  void InitZentrimaxFromRecord(const QV_COPYDATA_COMMAND& record);
  // Closes the shown log-in, set-up, party editor and recording dialogs and
  // the help window, and restores the window from the tray when no window
  // shows its title (`caller` names the handler in the log).
  void CloseDialogsForRequest(const char* caller);
  // When logged out: the saved log-in when it logs in by itself, else the
  // log-in dialog.
  void LogInUnlessLoggedIn();
  // Frees the held request records and those still queued for this window
  // (it is going).
  void DropRequests();

  kt::client::MainWindowParts m_parts;
  std::deque<HeldRequest> m_heldRequests;
  // Records posted to this window whose handler has not run yet.
  kt::client::PostedRecords<QV_COPYDATA_COMMAND> m_postedRequests;
  std::unique_ptr<kt::client::ConferencePanel> m_pDialout;
  std::unique_ptr<kt::client::MeetMeDialogPart> m_pMeetMe;
  std::unique_ptr<UpdateDlg> m_pUpdateDlg;
  std::unique_ptr<kt::client::PrefsDialogPart> m_pPrefsDlg;
  std::unique_ptr<kt::client::LoginDialogPart> m_pLoginDlg;
  std::unique_ptr<kt::client::SetupDialogPart> m_pSetupDlg;
  std::unique_ptr<kt::client::PartyEditorPart> m_pAddPDlg;
  std::unique_ptr<kt::client::RecordingDialogPart> m_pRecDlg;
  RECT m_panelRect{};
  HACCEL m_hAccel = nullptr;
  HICON m_hIcon = nullptr;
  CMenu m_menu;
  CToolTipCtrl m_toolTip;
  CInstanceChecker m_instanceChecker{kt::client::kInstanceMutexName};
  CResizeCtrl m_resize;
  UINT_PTR m_nDeferredStartTimer = 0;
  UINT_PTR m_nCallTimer = 0;
  UINT_PTR m_nModeratorOnlyTimer = 0;
  UINT_PTR m_nRecordAckTimer = 0;
  UINT_PTR m_nUpdateCheckTimer = 0;
  UINT_PTR m_nLoginCompletionTimer = 0;
  std::time_t m_tCallStart = 0;
  char m_szLatestVersion[4][64] = {};
};
