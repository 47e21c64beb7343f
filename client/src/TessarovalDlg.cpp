// The main window: construction, initialisation, the message map, the
// conference panel's creation and the deferred start.
#include "client/TessarovalDlg.h"

#include <atomic>
#include <cstdio>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/SkinControl.h"
#include "client/TessarovalApp.h"
#include "client/UpdateDlg.h"
#include "ui/cross_process.h"
#include "win32/images.h"
#include "win32/sync.h"
#include "win32/version.h"

namespace kt::client {
namespace {

// Set by OnInitDialog just before the conference panel's factory runs, and cleared by the
// destructor only while it still points at this object. TheMainWindow therefore returns null
// before initialisation and after destruction.
CTessarovalDlg* g_main_window = nullptr;
// Atomic because threads other than the window's read it through MainWindowHandle. OnInitDialog
// stores it, and ForgetMainWindowHandle clears it only if it still holds this window's handle.
std::atomic<HWND> g_main_window_handle{nullptr};

// The status strip's skin elements, in the order they are skinned.
const ControlSkin kStripSkins[] = {
    {IDC_LOGIN, "LoginButton"},
    {IDC_LOGOUT, "LogoutButton"},
    {IDC_STATUS_PANE, "StatusBarButton"},
    {IDC_STATUS_LEFT, "StatusBarButtonLft"},
    {IDC_STATUS_RIGHT, "StatusBarButtonRgt"},
    {IDC_ONHOOK, "OnHookButton"},
    {IDC_OFFHOOK, "OffHookButton"},
    {IDC_RECORDING_ON, "RcStatButton"},
    {IDC_RECORDING_OFF, "RcStatDisButton"},
};

// The status strip's layout: left, top, width and height shares in parts of
// 100 of the window's change in size.
const CResizeInfo kStripLayout[] = {
    {IDC_LOGIN, 100, 100, 0, 0},
    {IDC_LOGOUT, 100, 100, 0, 0},
    {IDC_STATUS_LEFT, 0, 100, 0, 0},
    {IDC_STATUS_RIGHT, 100, 100, 0, 0},
    {IDC_STATUS_PANE, 0, 100, 40, 0},
    {IDC_RECORDING_ON, 100, 100, 0, 0},
    {IDC_RECORDING_OFF, 100, 100, 0, 0},
    {IDC_ONHOOK, 100, 100, 0, 0},
    {IDC_OFFHOOK, 100, 100, 0, 0},
    {IDC_CALLTIME, 40, 100, 60, 0},
    {0, 0, 0, 0, 0},
};

// LayOut passes this as both the largest width and the largest height that the window can be
// dragged to.
constexpr int kMaxTrackSize = 825;

}  // namespace

// Returns null until OnInitDialog has run, and again once the destructor has cleared the pointer.
CTessarovalDlg* TheMainWindow() { return g_main_window; }

// An atomic load, so any thread may call it; it returns null before OnInitDialog and after
// ForgetMainWindowHandle.
HWND MainWindowHandle() { return g_main_window_handle.load(); }

}  // namespace kt::client

using namespace kt::client;

// ON_COMMAND_RANGE sends every id from ID_MODERATOR_SETUP through ID_DROP_ALL to OnAccelerator,
// which switches on the id. Both recording buttons go to OnRecordingIndicator, and ID_CLOSE_KEY
// takes the same path as WM_CLOSE.
BEGIN_MESSAGE_MAP(CTessarovalDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_ACTIVATE()
ON_WM_LBUTTONUP()
ON_WM_QUERYDRAGICON()
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_QUERYENDSESSION()
ON_WM_ENDSESSION()
ON_WM_DESTROY()
ON_MESSAGE(WM_FORCE_CLOSE, &CTessarovalDlg::OnForceClose)
ON_MESSAGE(WM_DESKTOP_SESSION_END, &CTessarovalDlg::OnDesktopSessionEnd)
ON_MESSAGE(WM_VIEW_RECORDINGS, &CTessarovalDlg::OnViewRecordings)
ON_MESSAGE(WM_REFRESH_ACTSEL, &CTessarovalDlg::OnRefreshActSel)
ON_MESSAGE(WM_JOURNAL_COMPLETED_CALL, &CTessarovalDlg::OnJournalCompletedCall)
ON_MESSAGE(WM_JOURNAL_ATTEMPTED_CALL, &CTessarovalDlg::OnJournalAttemptedCall)
ON_MESSAGE(WM_CALLBACK_REJECTED, &CTessarovalDlg::OnCallbackRejected)
ON_MESSAGE(WM_RECORD_ACK, &CTessarovalDlg::OnRecordAck)
ON_MESSAGE(WM_SESSION_EVENT, &CTessarovalDlg::OnSessionEvent)
ON_MESSAGE(WM_VERSION_INFO, &CTessarovalDlg::OnVersionInfo)
ON_WM_COPYDATA()
ON_MESSAGE(WM_LOADCONTACTFROMEID, &CTessarovalDlg::OnLoadContactFromEID)
ON_MESSAGE(WM_INITZENTRIMAX, &CTessarovalDlg::OnInitZentrimax)
ON_MESSAGE(WM_BRING_TO_FOREGROUND, &CTessarovalDlg::OnBringToForeground)
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CTessarovalDlg::OnToolTipNotify)
ON_COMMAND(ID_LOGIN, &CTessarovalDlg::OnFileLogIn)
ON_COMMAND(ID_LOGOUT, &CTessarovalDlg::OnFileLogOut)
ON_COMMAND(ID_HIDE, &CTessarovalDlg::HideToTray)
ON_COMMAND(ID_MAXIMIZE, &CTessarovalDlg::RestoreFromTray)
ON_COMMAND(ID_EXIT_LOGOFF, &CTessarovalDlg::OnExitAndLogOff)
ON_COMMAND(ID_EDIT_PARTY, &CTessarovalDlg::OnEditParty)
ON_COMMAND(ID_PREFERENCES, &CTessarovalDlg::OnPreferences)
ON_COMMAND(ID_VIEW_CONNECTED, &CTessarovalDlg::OnViewConnected)
ON_COMMAND(ID_VIEW_ALL, &CTessarovalDlg::OnViewAll)
ON_COMMAND(ID_MEETME, &CTessarovalDlg::OnMeetMe)
ON_COMMAND(ID_VIEW_RECORDINGS, &CTessarovalDlg::OnRecordingViewrecordings)
ON_COMMAND(ID_HELP_TOPICS, &CTessarovalDlg::OnHelpTopics)
ON_COMMAND(ID_PROBLEMS, &CTessarovalDlg::OnProblems)
ON_COMMAND(ID_CHECK_UPDATES, &CTessarovalDlg::OnCheckForUpdates)
ON_COMMAND(ID_SYSINFO, &CTessarovalDlg::OnSystemInformation)
ON_COMMAND(ID_VISIT_WEB, &CTessarovalDlg::OnVisitWeb)
ON_COMMAND(ID_ABOUT_US, &CTessarovalDlg::OnAboutUs)
ON_COMMAND(ID_ABOUTBOX, &CTessarovalDlg::OnAbout)
ON_COMMAND_RANGE(ID_MODERATOR_SETUP, ID_DROP_ALL, &CTessarovalDlg::OnAccelerator)
ON_COMMAND(ID_CLOSE_KEY, &CTessarovalDlg::OnClose)
ON_BN_CLICKED(IDC_LOGIN, &CTessarovalDlg::OnLogIn)
ON_BN_CLICKED(IDC_LOGOUT, &CTessarovalDlg::OnLogOut)
ON_BN_CLICKED(IDC_OFFHOOK, &CTessarovalDlg::OnOffHook)
ON_BN_CLICKED(IDC_RECORDING_ON, &CTessarovalDlg::OnRecordingIndicator)
ON_BN_CLICKED(IDC_RECORDING_OFF, &CTessarovalDlg::OnRecordingIndicator)
END_MESSAGE_MAP()

CTessarovalDlg::CTessarovalDlg(const PendingRequest& request, MainWindowParts parts)
    : CDialog(IDD_TESSAROVAL_DIALOG, nullptr), m_parts(std::move(parts)) {
  m_hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_MAINFRAME));
  m_hAccel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(IDR_MAINMENU));
  // Only the fields that suit the request's kind are copied. kDialNumber copies the number,
  // kDialContact and kAddContact copy eid and sid, and only kDialContact also keeps number_type as
  // the pending auto-dial.
  m_pendingRequest.kind = request.kind;
  if (request.kind == kDialNumber) CopyField(m_pendingRequest.number, request.number);
  if (request.kind == kDialContact || request.kind == kAddContact) {
    CopyField(m_pendingRequest.eid, request.eid);
    CopyField(m_pendingRequest.sid, request.sid);
  }
  if (request.kind == kDialContact) m_nPendingAutoDial = request.number_type;
  // Each log-in event is manual-reset (TRUE) and starts unsignalled. The destructor closes them
  // only after the log-in dialog is gone.
  for (HANDLE& event : m_hLoginEvents) event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Reads the settings known at construction; ApplySettings reads the rest during OnInitDialog.
  m_settings.ReadAtConstruction(InstallFolder());
}

CTessarovalDlg::~CTessarovalDlg() {
  // KillTimer needs a live window, so timers are only killed while m_hWnd exists, and a zero id (a
  // timer never set) is skipped.
  if (m_hWnd) {
    for (const UINT_PTR timer : {m_nCallTimer, m_nModeratorOnlyTimer, m_nRecordAckTimer,
                                 m_nDeferredStartTimer, m_nUpdateCheckTimer, m_nLoginCompletionTimer}) {
      if (timer) KillTimer(timer);
    }
  }
  // The log-in dialog's worker waits on the log-in events and reads the
  // panel's session: it is stopped and joined before either goes.
  m_pLoginDlg.reset();
  for (HANDLE& event : m_hLoginEvents) {
    if (event) CloseHandle(event);
    event = nullptr;
  }
  // The window takes its menu bar with it; a menu never attached goes here.
  if (m_hWnd && ::GetMenu(m_hWnd) == m_menu.m_hMenu) ::SetMenu(m_hWnd, nullptr);
  // Runs whether or not the menu was ever loaded or attached; an attached menu was detached just
  // above, so it is destroyed only once.
  m_menu.DestroyMenu();
  // Destroys a child's window only if it has one, then frees the object. m_pLoginDlg was already
  // reset above, so dropping it here does nothing.
  const auto drop = [](auto& dialog) {
    if (dialog && dialog->m_hWnd) dialog->DestroyWindow();
    dialog.reset();
  };
  drop(m_pDialout);
  drop(m_pMeetMe);
  drop(m_pUpdateDlg);
  drop(m_pPrefsDlg);
  drop(m_pLoginDlg);
  drop(m_pSetupDlg);
  drop(m_pAddPDlg);
  drop(m_pRecDlg);
  // Cleared only if it still points here, so a pointer set by another main window object is left
  // alone.
  if (g_main_window == this) g_main_window = nullptr;
}

void CTessarovalDlg::ForgetMainWindowHandle() {
  HWND mine = m_hWnd;
  // On a mismatch, compare_exchange_strong writes the stored handle into mine and changes nothing,
  // so another window's published handle survives.
  g_main_window_handle.compare_exchange_strong(mine, nullptr);
}

// The conference panel owns the session; without a panel there is no session.
Message* CTessarovalDlg::Session() const { return m_pDialout ? &m_pDialout->Session() : nullptr; }

int CTessarovalDlg::ConnectionState() const {
  const Message* session = Session();
  // With no panel and so no session, the window counts as logged out.
  return session ? session->GetConnectionState() : kStateLoggedOut;
}

// False without a panel; otherwise true only when the panel counts at least one active party.
bool CTessarovalDlg::AnyPartyActive() const { return m_pDialout && m_pDialout->CountActive() > 0; }

bool CTessarovalDlg::PartyDialing() const { return m_pDialout && m_pDialout->IsDialing(); }

// The order matters. The handle is published first. g_main_window is set before the panel's
// factory runs. If the tray icon fails, the function returns before the panel's window, the layout
// and the deferred-start timer are made.
BOOL CTessarovalDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bStartupInProgress = 1;
  // Other threads may post to the window from now on (before other programs
  // can find it).
  g_main_window_handle.store(m_hWnd);

  RECT window{};
  GetWindowRect(&window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  // Centres the window without resizing it. For example, a screen 1024 pixels wide and a window
  // 800 wide give x = (1024 - 800) / 2 = 112.
  SetWindowPos(nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Taken before the menu bar is attached, so the rectangle does not allow for the menu's height.
  GetClientRect(&m_panelRect);

  // The menu is attached only if it loads; the destructor detaches it before destroying it.
  if (m_menu.LoadMenu(IDR_MAINMENU)) SetMenu(&m_menu);
  m_instanceChecker.PublishMainWindow();

  SkinWindow(::GetDlgItem(m_hWnd, IDC_CALLTIME), "StatusBarButton", 0);
  SetDlgItemText(IDC_CALLTIME, "Call Time: 00:00:00");
  SetMiscInfo(nullptr);

  g_main_window = this;
  CreateConferencePanel();
  // Other programs' request records are answered on the link thread.
  kt::ui::SetCopyDataAnswer(m_hWnd, [this](ULONG_PTR, const void* data, DWORD size) {
    // Requests from other programs are answered with AnswerRequestRecord's result, called with
    // false as its second argument.
    return AnswerRequestRecord(QvReadCopyData(data, size), false);
  });

  SkinWindow(m_hWnd, "MainFrame", 1);
  SkinWindow(m_hWnd, "DialogBgdDrk", 0);
  SkinControls(m_hWnd, kStripSkins);
  ShowLogInButton(1);
  SetHookState(0);
  ShowRecordingState(0, 0);

  // The legacy callback info is tried only when the moderator info fails to load, and
  // m_bSetupRequired becomes 1 only if that legacy load succeeds.
  if (!LoadModeratorInfo()) m_bSetupRequired = LoadLegacyCallbackInfo(m_moderator, InstallFolder()) ? 1 : 0;
  // The same icon handle serves as both the big and the small window icon.
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  ApplySettings();

  m_toolTip.Create(this);
  EnableToolTips(TRUE);
  if (!m_tray.Create(nullptr, kTrayCallbackMessage, m_settings.m_szAppName, m_hIcon, IDR_TRAYMENU)) {
    // The window runs on without the panel's window, the layout and the deferred start.
    LogMessage("@E The tray icon could not be created (OnInitDialog())");
    return TRUE;
  }
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // The small tray icon is used unless the version query succeeds with major version 5 and minor
  // version at least 1. For example, 5.0 and 6.0 get it, while 5.1 and 5.2 keep the default.
  if (!GetVersionEx(&version) || version.dwMajorVersion != 5 || version.dwMinorVersion < 1) {
    m_tray.SetIcon(static_cast<UINT>(IDI_TRAY_SMALL));
  }
  m_tray.SetDefaultMenuItem(ID_HIDE, FALSE);
  if (m_parts.probe_versions) m_parts.probe_versions(*this);
  DetectMailClient();
  SetUseSystemTray(m_settings.m_bUseSystemTray);

  CreateConferencePanelWindow();
  LayOut();
  // The timer id is kept so the destructor can kill the timer.
  m_nDeferredStartTimer = SetTimer(kDeferredStartTimer, kDeferredStartMs);
  return TRUE;
}

void CTessarovalDlg::ApplySettings() {
  m_settings.ReadAtStart();
  char title[128];
  // snprintf cuts the title to 127 characters and always terminates it.
  std::snprintf(title, sizeof title, "%s Desktop %s", m_settings.m_szAppName, kProductVersion);
  SetWindowText(title);
}

// There are two failure modes. With no factory the failure is only logged; with a factory that
// returns null an error box is shown. Either way m_pDialout stays null, so Session is null and
// ConnectionState reports logged out.
void CTessarovalDlg::CreateConferencePanel() {
  if (!m_parts.conference_panel) {
    LogMessage("The conference panel is not available in this build (OnInitDialog())");
    return;
  }
  m_pDialout = m_parts.conference_panel(*this);
  if (!m_pDialout) MessageBox("Error Creating CDialout Object", "Initialization Error", MB_ICONERROR);
}

void CTessarovalDlg::CreateConferencePanelWindow() {
  if (!m_pDialout) return;
  // On failure the panel object is kept without a window, and LayOut then leaves it out of the
  // resizing.
  if (!m_pDialout->Create(IDD_DIALOUT, this)) {
    MessageBox("Error creating CDialout dialog", "Initialization Error", MB_ICONERROR);
  }
}

void CTessarovalDlg::LayOut() {
  m_resize.Create(m_hWnd, TRUE, 100);
  // kStripLayout ends with an all-zero entry.
  m_resize.AddControls(kStripLayout);
  // The panel takes the window's whole change in size, with 0 shares for left and top and 100 for
  // width and height.
  if (m_pDialout && m_pDialout->m_hWnd) m_resize.Add(m_pDialout->m_hWnd, 0, 0, 100, 100);
  m_resize.SetMinTrackSize();
  m_resize.SetMaxTrackSize(kMaxTrackSize, kMaxTrackSize);
}
