// CDialout: the conference panel, a modeless child dialog on template 187
// that fills the main window. It shows the moderator row and the call list,
// holds the hidden group dial list, owns the session client through which
// every conference command goes, and carries the call buttons (Start or Dial,
// Cancel Dial, Drop, Mute or UnMute, Hold or Unhold, Record or Stop
// recording, Drop All, Remove), Add with its quick-dial combo box, the
// moderator, logo and powered-by buttons and the LOADING panel.
//
// Source files by concern: Dialout.cpp (construction, initialisation, the
// message map, what the lists and the main window ask of the panel),
// DialoutResources.cpp (template 187), DialoutButtons.cpp (button operations,
// button sets, the selection's button rule), DialoutInput.cpp (keyboard,
// cursor, tooltips, painting, logo), DialoutCalls.cpp (Start, Dial, the party
// look-up, "Last Dialed", DialSelectedParty), DialoutHangUp.cpp (Cancel Dial,
// Drop, Drop All, the ends of a conference, hold and mute), DialoutHint.cpp
// (the hint line, the dial report timer and the given-up dials, the moderator
// set-up check), DialoutStart.cpp (a start's life: the start-dial timer, its
// cancel and give-up, the answer of a start cancelled or given up),
// DialoutNetwork.cpp (what the network events report, and the restart),
// DialoutEvents.cpp (the network's event records applied to the rows, the
// buttons and the main window), DialoutRecording.cpp (the record button, its
// indicator and acknowledgement), DialoutContacts.cpp (the row an after-call
// entry names), DialoutImport.cpp (one contact onto the call list),
// DialoutOutlook*.cpp and DialoutAct*.cpp (the contact managers: import,
// look-up, after-call entries), DialoutParties.cpp (the party store's operations),
// DialoutPartyCommands.cpp (Add, Remove, Edit, the party editor and the
// moderator set-up), DialoutQuickDial.cpp (the quick-dial list and its
// entries), DialoutMenu.cpp (the context menu), DialoutRequests.cpp (the
// request the client was started or called with).
//
// There is one panel in the process. Every operation runs on the
// user-interface thread; the network's events reach it through the main
// window, so the panel holds no lock.
#pragma once

#include <cstddef>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/menu.h"
#include "afx/tool_tip_ctrl.h"
#include "client/MainWindowParts.h"
#include "client/Message.h"
#include "client/ResizeCtrl.h"
#include "client/SessionHooks.h"
#include "client/TessarovalDlg.h"
#include "console/CallListHost.h"
#include "console/GroupDialList.h"
#include "console/ImportedContact.h"
#include "console/ModeratorList.h"
#include "console/PartyList.h"
#include "console/StartState.h"
#include "win32/dispatch.h"

namespace kt::console {

// Template 187 and its controls.
enum DialoutIds : UINT {
  IDD_DIALOUT = kt::client::IDD_DIALOUT,
  IDR_DIALOUT_ACCEL = kt::client::IDR_MAINMENU,  // the main window's table
  IDR_PARTY_MENU = 136,
  IDC_RECORD = 1002,
  IDC_CALL_LIST = 1003,
  IDC_REMOVE_ALL = 1004,
  IDC_ADD = 1005,
  IDC_DIAL = 1006,
  IDC_DROP = 1007,
  IDC_MUTE = 1008,
  IDC_HOLD = 1009,
  IDC_DROP_ALL = 1010,
  IDC_MODERATOR_ROW = 1012,
  IDC_UNHOLD = 1013,
  IDC_STOP_RECORD = 1014,
  IDC_GROUP_STORE = 1027,
  IDC_REMOVE = 1029,
  IDC_START = 1030,
  IDC_CANCEL_DIAL = 1031,
  IDC_UNMUTE = 1076,
  IDC_OUTLOOK_CONTACTS = 1156,
  IDC_UNUSED_COMBO = 1220,
  IDC_PHONE_AREA_TOP = 1298,
  IDC_MOD_AREA = 1299,
  IDC_MOD_AREA_BOTTOM = 1300,
  IDC_LIST_BORDER_TOP = 1301,
  IDC_PHONE_AREA_LEFT = 1302,
  IDC_PHONE_AREA_BOTTOM = 1305,
  IDC_MOD_AREA_LEFT = 1307,
  IDC_LIST_BORDER_BOTTOM = 1308,
  IDC_LIST_BORDER_RIGHT = 1309,
  IDC_LIST_BORDER_LEFT = 1310,
  IDC_MODERATOR_BUTTON = 1312,
  IDC_QUICK_DIAL = 1315,
  IDC_LOGO = 1322,
  IDC_POWERED_BY = 1323,
  IDC_LOADING = 1331,
  IDC_LOADING_BELOW = 1332,
  IDC_LOADING_ABOVE = 1333,
  IDC_PROGRESS = 1334,
  IDC_LOADING_LEFT = 1336,
  IDC_LOADING_RIGHT = 1337,
};

// The panel's commands: its accelerators (table 131) and the context menu (136).
enum DialoutCommands : UINT {
  ID_CONTEXT_ADD_NEW = 32791,
  ID_CONTEXT_DIAL_FOR_DIAL = 32792,
  ID_CONTEXT_DROP = 32793,
  ID_CONTEXT_END_CALL = 32794,
  ID_CONTEXT_REMOVE = 32795,
  ID_CONTEXT_DIAL_FOR_START = 32796,
  ID_CONTEXT_CANCEL_DIAL = 32797,
  ID_CONTEXT_SETUP = 32800,
  ID_ACCEL_SETUP = kt::client::ID_MODERATOR_SETUP,
  ID_ACCEL_ADD = kt::client::ID_ADD_PARTY,
  ID_ACCEL_DROP = kt::client::ID_DROP,
  ID_ACCEL_REMOVE = kt::client::ID_REMOVE,
  ID_ACCEL_ESCAPE = kt::client::ID_CANCEL_DIAL,
  ID_ACCEL_DIAL = kt::client::ID_DIAL,
  ID_ACCEL_DROP_ALL = kt::client::ID_DROP_ALL,
  ID_CONTEXT_EDIT = 32841,
  ID_CONTEXT_MUTE = 32844,  // shown greyed; no handler
  ID_CONTEXT_HOLD = 32845,  // shown greyed; no handler
};

// The quick-dial list's first item (item data 0) above the "Last Dialed" entries.
inline constexpr const char* kQuickDialHeader = "------------ Most Recently Dialed ------------";
// The longest quick-dial label that names the company.
inline constexpr std::size_t kQuickDialLabelMax = 40;

// Posted by the combo box's loss of focus: by the time it arrives the focus
// has reached its new window.
inline constexpr UINT WM_QUICKDIAL_FOCUS_LEFT = WM_APP + 0x103;

inline constexpr UINT_PTR kStartDialTimer = 3;
inline constexpr UINT kStartDialMs = 5000;
// A dial into a running conference that the network has not reported within
// kStartDialMs is given up as a start is (the start-dial timer's rule).
inline constexpr UINT_PTR kDialReportTimer = 4;
// The pause before a restart (RestartPause.h) and the watch that forgets the
// restarts in a row once a log-in has lasted.
inline constexpr UINT_PTR kRestartTimer = 5;
inline constexpr UINT_PTR kLogInWatchTimer = 6;
// A start cancelled or given up unanswered is ended at the service once its
// answer comes; its answer, and then its end's answer, are waited for this
// long each before the start counts as lost (no other start goes meanwhile).
inline constexpr UINT_PTR kLateStartTimer = 7;
inline constexpr UINT kLateStartMs = 60000;
// Why the held dials are dropped; the person is told which parties.
enum class HeldDropReason { kNotStarted, kNewConference, kCancelled, kEnded, kExit };
inline constexpr int kToolTipMax = 79;  // characters a tooltip keeps

// Registers template 187, menu 136 and the panel's accelerators.
void RegisterDialoutResources();

// True when "grpitems.dat" exists in the per-user data folder or, failing
// that, in the install folder.
bool GroupItemsFileExists();

// True when the moderator must complete the set-up before a conference:
// the name still holds "Your Name", the call-back number is not valid, or
// the main window says the set-up is needed.
bool IsModeratorSetupIncomplete();

}  // namespace kt::console

class CDialout : public kt::client::ConferencePanel,
                 public kt::console::CallListHost,
                 public kt::client::ConferenceActivity {
 public:
  // `session` replaces the network library's session (tests); null uses the library's.
  explicit CDialout(CTessarovalDlg* main, std::unique_ptr<kt::client::SessionApi> session = nullptr);
  ~CDialout() override;

  // Button operations (each touches only the controls it names).
  void ShowStartOrDial(bool start);
  void ShowCancelDial(bool show);
  void EnableDrop(bool enable);
  void EnableRemove(bool enable) override;
  void EnableDropAll(bool enable);
  void EnableRemoveAll(bool enable);
  void ShowMuteOrUnmute(bool mute);
  void ShowHoldOrUnhold(bool hold);
  void ShowRecordOrStop(bool show_record) override;
  void EnableStart(bool enable);
  void EnableDial(bool enable);
  void EnableMute(bool enable);
  void EnableHold(bool enable);
  void EnableRecord(bool enable);
  // Button sets.
  void DisableCallButtons() override;
  void SetIdleButtons() override;
  void SetStartPendingButtons();
  void DisableMainWindow();
  // The button rule for the call list's selection, click or refresh variant.
  void ApplyButtonRule(bool click) override;

  int NextDataId();

  // The LOADING panel and its bar.
  void ShowLoadingPanel(int show) override;
  void SetProgressRange(int low, int high, int step) override;
  void StepProgress() override;
  void SetProgressPos(int position) override;
  void InvalidateModeratorArea() override;
  void InvalidateBottomArea() override;

  // Call control.
  void OnStartbut() override;
  void OnDialbut() override;
  void OnCancelbut() override;
  void OnDropbut() override;
  void OnDropallbut() override;
  void OnHoldbut();
  void OnUnholdbut();
  void OnMutebut();
  void OnUnmutebut();
  void DialSelectedParty(int* pending_flag) override;
  void HoldDial(int row) override;
  void EndIdleSession() override;
  void EndSession() override;
  void UpdateHint() override;
  void StartStartDialTimer();
  void StopStartDialTimer() override;
  // A start the person sees waiting: sent and unanswered, or asked for while
  // an earlier one is settled (Cancel Dial stands for it).
  bool StartPending() override { return m_start.Waiting() || m_start.Queued() != 0; }
  const kt::console::StartState& Start() const { return m_start; }
  void StartDialFailed();
  // The dial report timer: (re)started by every dial into a running conference.
  void StartDialReportTimer();
  // The conference has ended (or the session that ran it is gone): the legs
  // of its given-up dials are forgotten and its start's life is over.
  void ConferenceOver();
  void AddToLastDialed(int data_id);
  // What the network events report (through the main window).
  void OnRemoteLogin() override;
  void OnReconnect() override;
  void OnNetworkLost() override;
  void ShowServiceUnavailable() override;
  // (Re)starts the watch over the log-in: a log-in, a loss and a reconnection
  // each start it again, and once the session has stayed logged in for
  // kLastingLogInMs the restarts in a row are forgotten.
  void WatchLogIn();
  // The account was accepted: a restart still waiting out its pause is called
  // off (the user logged in meanwhile), and the watch starts.
  void OnLoggedIn();

  // The cursor rule for a mouse move over the panel.
  virtual void RefreshCursor(UINT flags, CPoint point);

  // ConferencePanel: what the main window asks.
  kt::client::Message& Session() override { return *m_pMessage; }
  int CountActive() override;
  bool IsDialing() override;
  void ClearSelection() override;
  void RedrawCallList() override;
  bool SelectedDataId(int& data_id) override;
  int FindPartyRow(int data_id) override;
  void ShowConnectedParties() override;
  void ResortParties() override;
  void RefitColumns() override;
  void ResetColumnWidths() override;
  void SetMaximized(bool maximized) override;
  void SetModerator(const char* name, const char* company, const char* number,
                    const char* extension) override;
  void RenewActivity() override;
  void OnRemovebut() override;
  bool IsRecording() override { return m_bRecording != 0; }
  void StartRecording() override;
  void StopRecording() override;
  void EditParty(int data_id) override;
  void OpenAddPartyDialog() override;
  void OnModeratorSetup() override;
  bool GroupItemsFileExists() override;
  bool GroupItemsLoaded() override;
  void LoadGroupItems() override;
  void RunExternalRequest() override;
  void HandleSessionEvent(kt::client::SessionEvent& event) override;
  void SelectFirstRowUnlessOtherSelected() override;
  bool ModeratorSetupIncomplete() override { return kt::console::IsModeratorSetupIncomplete(); }
  void BlinkRecordIndicator() override;
  void OnRecordingAck() override;
  kt::client::RecordRequestKind ForgetRecordRequest() override;
  void LoadActContacts() override;
  void WriteActCallNote(int row, int completed) override;
  void WriteOutlookJournal(int row, int completed) override;
  void SetRecFlag(int row, int flag) override;

  // The party store and the call list (DialoutParties.cpp).
  int AddNewParty(const char* name, const char* number, const char* extension, const char* work1,
                  const char* work1_ext, const char* work2, const char* work2_ext, const char* home,
                  const char* mobile, const char* other, const char* other_ext, const char* company,
                  const char* groups, int put_on_call_list, const char* email1, const char* email2,
                  const char* email3, const char* default_email, const char* source) override;
  int FindParty(const char* name, const char* company) override;
  void SelectParty(int row) override;
  void SetPartySource(int row, const char* source) override;
  // Merges an imported contact into the party of `values.data_id`: its
  // call-list row, or a negative value when the store has no such party.
  int UpdatePartyFromImport(const kt::console::GroupItem& values);
  // Writes edited values into the party of `values.data_id`: its record
  // (groups included) and its call-list row.
  void CommitPartyEdit(const kt::console::GroupItem& values);
  // Makes the party's number of `number_type` (1-5) its dialled number.
  void UsePartyNumber(int number_type, int data_id);
  // Puts the store's entry `data_id` (a quick-dial entry) on the call list.
  void AddQuickDialEntry(int data_id);
  // One contact from a contact manager onto the call list (DialoutImport.cpp):
  // its call-list row, or -1 when it was not imported.
  int ImportContact(const kt::console::ImportedContact& contact);
  // Outlook (DialoutOutlook*.cpp).
  void LoadOutlookContact(const char* eid, const char* sid, int* number_type) override;
  int FindOutlookContactByNumber(const char* written, std::string& eid, std::string& sid) override;
  int ImportOutlookItem(IDispatch* item);
  int ImportOutlookContactById(IDispatch* name_space, const char* eid, const char* sid, int* number_type);
  int FindOutlookContactByNumber(const char* name, const char* company, const char* number, int mode,
                                 std::string& eid, std::string& sid, IDispatch* items);
  // ACT! (DialoutAct*.cpp).
  int ImportActView(IDispatch* view, IDispatch* views);

  // CallListHost: what the lists ask.
  void EnsureDialPadGroup(int data_id) override;
  int DataIdCounter() override { return m_nDataId; }
  void SetDataIdCounter(int value) override { m_nDataId = value; }
  int PartyView() override;
  void SetPartyView(int view) override;
  void StartModeratorOnlyTimer() override;
  void StopModeratorOnlyTimer() override;
  void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override;
  int LoadCount() override;
  void SaveLoadCount(int count) override;
  void GetModeratorNameCompany(std::string& name, std::string& company) override;
  int GetModeratorNumbers(kt::client::ModeratorNumbers& numbers) override;
  void SetModeratorCallback(const std::string& number, const std::string& extension, int index) override;

  // ConferenceActivity and ConferencePanel: the session client's requests and
  // the software update renew the activity time; the update's idle rule reads it.
  void SetLastActivity(std::time_t when) override { m_tLastActivity = when; }
  std::time_t LastActivity() const override { return m_tLastActivity; }
  int ReconnectCount() const { return m_nReconnects; }
  // Whether a restart is waiting out its pause.
  bool RestartWaiting() const { return m_nRestartTimer != 0; }
  // The recording flag as the recording's acknowledgement sets it.
  void SetRecordingFlag(int recording) { m_bRecording = recording; }
  // The recording (DialoutRecording.cpp). A record request the service
  // accepted for sending: its answer is awaited for the conference shown now.
  void RecordRequested(kt::client::RecordRequestKind kind);
  // Whether a record answer (`on` 1: a start, 0: a stop; `session` the
  // conference's id) answers the request outstanding; an answer that matches
  // none is logged and ignored.
  bool AcceptRecordAnswer(int on, int session);
  // A start acknowledged: recording, its indicator's first phase, REC "1" on
  // every active row.
  void RecordingStarted();
  UINT_PTR StartDialTimerId() const { return m_nStartDialTimer; }
  UINT_PTR DialReportTimerId() const { return m_nDialReportTimer; }

  CPartyList& Parties() { return m_partyList; }
  CTessarovalDlg* MainWindow() const { return m_pMainWnd; }
  CModeratorList& ModeratorRow() { return m_moderatorList; }
  kt::console::GroupDialList& Store() { return m_groupList; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnToolTipNotify(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnEscape();
  afx_msg void OnAcceleratorDial();
  afx_msg void OnAddbut();
  afx_msg void OnAddNewParty();
  afx_msg void OnEditSelected();
  // Record (1002) and Stop recording (1014): stops a running recording, else
  // opens the recording dialog.
  afx_msg void OnRecordToggle();
  afx_msg void OnCompanyPage();
  afx_msg void OnQuickDialDropDown();
  afx_msg void OnQuickDialSelChange();
  afx_msg void OnQuickDialCloseUp();
  afx_msg void OnQuickDialKillFocus();
  afx_msg LRESULT OnQuickDialFocusLeft(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Shared steps of call control.
  void LogInFirst();
  // The selected row's number and extension, the moderator's number and
  // extension, the session number and the row's ZL_SRC note.
  struct DialTarget {
    int row = -1;
    int data_id = 0;
    std::string number, extension, mod_number, mod_extension, session, note;
  };
  bool LookUpParty(DialTarget& target);
  // A dial request for the party of `data_id` refused before anything was
  // dialled: what its row and the user are shown.
  void ShowDialRefused(int data_id, int result);
  // Every row still off that holds a leg (a dial the network never
  // reported) gives its leg up, with one warning; answers whether there was
  // one. `caller` names the caller in the log.
  bool ReleaseUnreportedDials(const char* caller);
  // A report of `call_state` for `leg`, which no row holds. A leg whose dial
  // was given up unreported goes back to its party's row while that row is
  // still off without a leg (true: the report applies to it); otherwise it is
  // dropped at the service, so that no party is on the call unseen. False
  // also for a leg that was never given up.
  bool TakeBackGivenUpLeg(int leg, int call_state);
  // The warning that a dial was given up, while it is shown, is closed: a
  // given-up leg has joined its row again.
  void CloseDialWarning();
  // The parties whose dial a request asked for while logged out, while a
  // start waited for its first report or while a party was dialling: dialled
  // one at a time, in the order the requests came, once logged in and no
  // dial is under way; those held for a conference are dropped when it never
  // comes up or ends.
  void DialHeldParties() override;
  // Whether a dial is under way: a start waits for its first report, a party
  // (or the moderator) is dialling, or a dialled party's first report is
  // still to come.
  bool DialUnderWay();
  // Drops every held dial: logs it (`caller` names the caller) and, but at
  // exit, names the parties in a box.
  void DropHeldDials(kt::console::HeldDropReason why, const char* caller);
  // Drops the held dials, without naming them: the dropped DataIds.
  std::vector<int> TakeHeldDials();
  // Logs the dropped dials and, but at exit, names the parties in a box.
  void NameDroppedDials(const std::vector<int>& dropped, kt::console::HeldDropReason why, const char* caller);
  // A start (of the party `data_id`) went to the service: it waits for its
  // answer with Cancel Dial standing for it.
  void StartSent(int data_id);
  // Start pressed while an earlier start is unsettled: the selected party is
  // started once it is, and the start shows as waiting meanwhile.
  void QueueStart();
  // Cancel Dial while a start waits or is queued: false when none is.
  bool CancelStart();
  // A report of the moderator's leg, as it bears on the start; false when it
  // belongs to a start cancelled or given up (nothing shows it). Sets
  // `start_answer` when it answers the start that waited.
  bool TakeModeratorReport(const KTMESSAGE_STATUS& record, int session_id, bool& start_answer);
  // A cancelled or given-up start is over: what waited for it goes on.
  void StartSettled(const char* caller);
  // The bound on the wait for a cancelled or given-up start's answer, and
  // then for its end's answer.
  void StartLateStartWait();
  void EndLateStartWait();
  // `why` says for whom the conference ended (the held dials go with it).
  void ResetCallList(kt::console::HeldDropReason why = kt::console::HeldDropReason::kEnded);
  void WarnNetwork(const char* text);
  // Restarts the client once the pause for the restarts in a row so far has passed.
  void Restart();
  // Starts the new copy, which takes over, and closes this one.
  void StartNewCopy();
  // True (and logged) once the desktop session's end has ended the main
  // window: a restart then starts nothing.
  bool EndingWithTheDesktopSession(const char* caller) const;
  // The restart's and the log-in watch's timers; any other timer is left alone.
  void OnRestartTimers(UINT_PTR nIDEvent);
  CWnd* Item(UINT id) { return GetDlgItem(static_cast<int>(id)); }
  // The button rule's step for one selected row of `status`.
  void ApplyRowRule(int status, bool click);
  // Cancel Dial in place of Start and Dial (ShowCancelDial without stopping
  // the start-dial timer).
  void ShowCancelDialButton();
  // The recording state as an acknowledgement of its end leaves it.
  void ResetRecordingState();
  // Party commands: selects the combo box's whole text and deletes it.
  void ClearQuickDialEdit();
  // Disables the main window and opens the party editor for a new party;
  // the window takes input again when the editor cannot be opened.
  void ShowPartyEditor(const char* name, const char* number);
  // A "DialPad" party named `name` (a formatted number) with `digits` as its
  // default and Work1 number, put on the call list: its row, or -1.
  int AddDialPadParty(const std::string& name, const std::string& digits);
  // The bare number of a dial link (request 102).
  void RunDialNumberRequest(const char* text);
  // The quick-dial list.
  void FillQuickDialList();
  void ApplyQuickDialSelection();
  // Unless a party is dialling: selects `row`, shows it and clears the combo box's selection.
  void ShowQuickDialRow(int row);
  // Makes the number a dial's `copy` was dialled on the dialled number of the
  // party `data_id` it was copied from: one of the party's numbers, or an
  // empty slot of the party that it goes into.
  void UseCopyNumber(const kt::console::GroupItem& copy, int data_id);
  // The context menu's items for the buttons' state and the mouse at `cursor` (screen).
  void BuildContextMenu(CMenu& popup, POINT cursor);
  bool ButtonUsable(UINT id);

  CTessarovalDlg* m_pMainWnd;
  HACCEL m_hAccel = nullptr;
  CMenu m_contextMenu;
  CToolTipCtrl m_toolTip;
  CResizeCtrl m_resize;
  UINT_PTR m_nStartDialTimer = 0;
  UINT_PTR m_nDialReportTimer = 0;
  std::vector<int> m_heldDials;  // DataIds, in the order the requests came
  // The held dials are for a conference that runs or starts (not for one
  // that a log-in is awaited to start): dropped when none is active.
  bool m_bHeldForConference = false;
  bool m_bHeldConferenceUp = false;  // that conference has been up (they are dropped as ended)
  kt::console::StartState m_start;
  UINT_PTR m_nLateStartTimer = 0;  // running while a cancelled or given-up start is settled
  bool m_bDialWarningUp = false;   // the given-up dials' warning is shown
  // Legs of this conference whose dial was given up unreported, with their
  // parties' DataIds; forgotten when the conference ends or another starts.
  std::map<int, int> m_givenUpLegs;
  int m_nReconnects = 0;
  // Set once a restart is under way: the reports that reach the panel while
  // its box is up, or before the close arrives, restart nothing more.
  bool m_bRestarting = false;
  UINT_PTR m_nRestartTimer = 0;
  // The restarts in a row as this copy knows them without the data folder:
  // from its command line ("-r,<count>"), then its own restart's; the new
  // copy gets it on its command line. Forgotten with the file.
  int m_nRestartsCarried = 0;
  std::time_t m_tLastActivity = 0;
  int m_nDataId = 0;
  int m_bRecording = 0;
  int m_nRecordPhase = 0;
  // The one record request sent and not yet settled: what it asked, the
  // conference it was sent for and whether its answer has come (the
  // acknowledgement then waits in the main window's queue).
  struct RecordRequest {
    kt::client::RecordRequestKind kind = kt::client::RecordRequestKind::kNone;
    int session = 0;
    bool answered = false;
  };
  RecordRequest m_recordRequest;
  // The match value of request 102's reverse look-up, handed to the main window by address.
  int m_nLookupMatch = 0;
  std::unique_ptr<kt::client::Message> m_pMessage;
  CModeratorList m_moderatorList;
  kt::console::GroupDialList m_groupList;
  CPartyList m_partyList;
};

namespace kt::console {
// The process's panel from its OnInitDialog on; null before and after.
CDialout* ThePanel();
}  // namespace kt::console
