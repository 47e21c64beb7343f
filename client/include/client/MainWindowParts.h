// The parts of the client that the main window creates and calls but that
// live elsewhere: the conference panel (console/, which links the client,
// never the other way round) and the child dialogs. The program hands the
// main window a MainWindowParts with a factory for each part it has; a part
// without a factory is not available: its command shows nothing and logs one
// line. A factory that answers null failed to construct its object (the main
// window then shows "Error Creating <class> Object").
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "afx/dialog.h"

class CTessarovalDlg;

namespace kt::client {

class Message;
struct SessionEvent;

// What the client's one outstanding record request asks of the service.
enum class RecordRequestKind { kNone, kStart, kStop };

// The conference panel (CDialout): a modeless child dialog on template 187
// that fills the main window and owns the session client.
class ConferencePanel : public CDialog {
 public:
  using CDialog::CDialog;

  virtual Message& Session() = 0;

  // The call list: parties active (the moderator row included), a party
  // dialling, the selection.
  virtual int CountActive() = 0;
  virtual bool IsDialing() = 0;
  virtual void ClearSelection() = 0;
  // The call list erased and redrawn at once, frame included.
  virtual void RedrawCallList() = 0;
  // The DataId of the (first) selected row; false when no row is selected.
  virtual bool SelectedDataId(int& data_id) = 0;
  // The row of the party with `data_id`; -1 when it is no longer listed.
  virtual int FindPartyRow(int data_id) = 0;
  // Sorted by the STATUS column, scrolled to its first row, which is selected.
  virtual void ShowConnectedParties() = 0;
  virtual void ResortParties() = 0;
  // The call list's and the moderator row's columns fitted to the window.
  virtual void RefitColumns() = 0;
  virtual void ResetColumnWidths() = 0;
  virtual void SetMaximized(bool maximized) = 0;
  virtual void InvalidateModeratorArea() = 0;
  virtual void InvalidateBottomArea() = 0;
  virtual void SetModerator(const char* name, const char* company, const char* number,
                            const char* extension) = 0;

  // The last-activity time (seconds) that measures idleness: user activity
  // in the panel sets it, and so do the software update's steps.
  virtual std::time_t LastActivity() const = 0;
  virtual void SetLastActivity(std::time_t when) = 0;

  // Commands.
  virtual void RenewActivity() = 0;
  virtual void OnDialbut() = 0;
  virtual void OnStartbut() = 0;
  virtual void OnCancelbut() = 0;
  virtual void OnDropbut() = 0;
  virtual void OnDropallbut() = 0;
  virtual void OnRemovebut() = 0;
  virtual void EndSession() = 0;
  // Ends a conference in which only the moderator is left.
  virtual void EndIdleSession() = 0;
  // Dials the selected party if it is idle; clears *pending_flag (the
  // pending auto-dial) once logged in.
  virtual void DialSelectedParty(int* pending_flag) = 0;
  // A dial request for the party of `row` that came while a party is
  // dialling (the selection stays on that party): the party is dialled once
  // none is, after the parties held before it.
  virtual void HoldDial(int row) = 0;
  // Dials the parties held so far, one at a time in their order, once the
  // client is logged in and no dial is under way.
  virtual void DialHeldParties() = 0;
  virtual void StopStartDialTimer() = 0;
  // Whether a start waits for the network's first report (the service is
  // starting the conference).
  virtual bool StartPending() = 0;
  // The buttons of a panel with no call going on.
  virtual void SetIdleButtons() = 0;
  virtual void UpdateHint() = 0;
  // What the network events report.
  virtual void OnRemoteLogin() = 0;
  virtual void OnReconnect() = 0;
  virtual void OnNetworkLost() = 0;
  virtual void ShowServiceUnavailable() = 0;
  virtual bool IsRecording() = 0;
  virtual void StartRecording() = 0;
  virtual void StopRecording() = 0;
  virtual void EditParty(int data_id) = 0;
  virtual void OpenAddPartyDialog() = 0;
  virtual void OnModeratorSetup() = 0;

  // The party store and the call list, for the requests of other programs.
  // A new party with the next DataId (the values in this order, `source`
  // the row's ZL_SRC note or null): with `put_on_call_list` its call-list
  // row (-1 when the list cannot take it), else its row in the store.
  virtual int AddNewParty(const char* name, const char* number, const char* extension, const char* work1,
                          const char* work1_ext, const char* work2, const char* work2_ext, const char* home,
                          const char* mobile, const char* other, const char* other_ext, const char* company,
                          const char* groups, int put_on_call_list, const char* email1, const char* email2,
                          const char* email3, const char* default_email, const char* source) = 0;
  // The call-list row with this name and company; -1 for none.
  virtual int FindParty(const char* name, const char* company) = 0;
  virtual void SelectParty(int row) = 0;
  // The row's source note (ZL_SRC).
  virtual void SetPartySource(int row, const char* source) = 0;
  // The Outlook contact of `eid` in store `sid` ("" the explorer's selection,
  // "6" the open item) onto the call list; sets the pending auto-dial when
  // *number_type asks for a dial.
  virtual void LoadOutlookContact(const char* eid, const char* sid, int* number_type) = 0;
  // The Outlook contact with a number written `written` ("(212) 555-0100"):
  // the type (1-5) of its first number that holds it, with its EntryID and
  // StoreID; 0 when none has it; -1 when Outlook cannot be started.
  virtual int FindOutlookContactByNumber(const char* written, std::string& eid, std::string& sid) = 0;

  // The deferred start: the group dial list and the start-up request.
  virtual bool GroupItemsFileExists() = 0;
  virtual bool GroupItemsLoaded() = 0;
  virtual void LoadGroupItems() = 0;
  virtual void ShowLoadingPanel(int show) = 0;
  virtual void RunExternalRequest() = 0;

  // One network event record, on the user-interface thread: the main window
  // hands it over, the panel applies it to the rows, its buttons and the
  // main window.
  virtual void HandleSessionEvent(SessionEvent& event) = 0;
  // When no row other than the first is selected, the first row is selected.
  virtual void SelectFirstRowUnlessOtherSelected() = 0;
  virtual bool ModeratorSetupIncomplete() = 0;
  // The recording indicator's blink and the server's acknowledgement of a
  // record start or stop.
  virtual void BlinkRecordIndicator() = 0;
  virtual void OnRecordingAck() = 0;
  // The record request awaiting the service's answer is given up (its answer
  // is overdue; one arriving later is ignored): what it asked.
  virtual RecordRequestKind ForgetRecordRequest() = 0;
  // The contacts selected in ACT! loaded onto the call list; the after-call
  // entries of row `row` (completed 1, attempted 0); the row's REC mark.
  virtual void LoadActContacts() = 0;
  virtual void WriteActCallNote(int row, int completed) = 0;
  virtual void WriteOutlookJournal(int row, int completed) = 0;
  virtual void SetRecFlag(int row, int flag) = 0;
};

// The log-in dialog (LoginDlg, template 137).
class LoginDialogPart : public CDialog {
 public:
  using CDialog::CDialog;
  int m_bAuto = 0;  // an automatic log-in from saved credentials
  virtual void LoadFields() = 0;
};

// The moderator set-up (CSetupDlg, template 306).
class SetupDialogPart : public CDialog {
 public:
  using CDialog::CDialog;
  virtual void LoadForm() = 0;
};

// The preferences (PrefsDlg, template 180).
class PrefsDialogPart : public CDialog {
 public:
  using CDialog::CDialog;
  virtual void Open(int page) = 0;
};

// The recording dialog (RecDlg, template 286).
class RecordingDialogPart : public CDialog {
 public:
  using CDialog::CDialog;
  virtual void ResetFields() = 0;
  virtual void OnRecordAcknowledged() = 0;
  virtual std::string RecordingName() = 0;
};

// The party editor (AddPDlg, template 174).
class PartyEditorPart : public CDialog {
 public:
  using CDialog::CDialog;
  virtual void InitAddParty(const char* name, const char* number) = 0;
  virtual void ClearFields() = 0;
  virtual void LoadParty(int data_id) = 0;
};

// The Meet-Me scheduling dialog (CMeetMe, template 193).
class MeetMeDialogPart : public CDialog {
 public:
  using CDialog::CDialog;
  virtual void SetInstructions(const char* conference_id, const char* dial_in, int security) = 0;
};

template <class Part>
using PartFactory = std::function<std::unique_ptr<Part>(CTessarovalDlg& main)>;

struct MainWindowParts {
  PartFactory<ConferencePanel> conference_panel;
  PartFactory<LoginDialogPart> login;
  PartFactory<SetupDialogPart> setup;
  PartFactory<PrefsDialogPart> prefs;
  PartFactory<RecordingDialogPart> recording;
  PartFactory<PartyEditorPart> party_editor;
  PartFactory<MeetMeDialogPart> meet_me;
  // Modal dialogs and actions the main window only starts.
  std::function<void(CTessarovalDlg& main)> system_information;          // SysInfoDlg
  std::function<void(CTessarovalDlg& main)> about;                       // CAboutDlg
  std::function<void(CTessarovalDlg& main, const char* text)> problems;  // ProblemsDlg
  // Closes the help-text window when one is open.
  std::function<void(CTessarovalDlg& main)> close_help_window;
  // Shows `text` in the modal help window owned by `owner`.
  std::function<void(CWnd* owner, const char* text)> show_help;
  // The start-up probes of the Outlook, ACT!, Windows and client versions.
  std::function<void(CTessarovalDlg& main)> probe_versions;
};

}  // namespace kt::client
