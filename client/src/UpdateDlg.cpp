// The software update alert: the silent countdown of an optional update and
// its download. The dialog is never shown: its timer, its buttons' handlers
// and its component list are the countdown's state.
#include "client/UpdateDlg.h"

#include <cstdio>
#include <string>

#include "client/HttpDownloadDlg.h"
#include "client/LogMessage.h"
#include "client/SkinControl.h"
#include "client/SoftwareUpdate.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "client/VersionCompare.h"
#include "com/invoke.h"
#include "com/variant_value.h"
#include "win32/clock.h"

using namespace kt::client;

namespace {

// SkinControls in OnInitDialog applies these skin names to the dialog's labels and to its two
// buttons.
const ControlSkin kUpdateSkins[] = {
    {IDC_UPDATE_TEXT, "StaticDrk"},
    {IDC_UPDATE_BEGINS_IN, "StaticDrk"},
    {IDC_UPDATE_SECONDS, "StaticDrk"},
    {IDC_UPDATE_LATER_HINT, "StaticDrk"},
    {IDOK, "ButtonDrk"},
    {IDCANCEL, "ButtonDrk"},
};

// The skin control's call (dispid 6) that the countdown number gets, with
// its handle and 1.
constexpr DISPID kSkinCountdownCall = 6;

// The user was active within this many seconds of the countdown's end: the
// update waits.
constexpr long long kRecentActivitySeconds = 30;

}  // namespace

// Only WM_TIMER is mapped here. IDOK and IDCANCEL reach the virtual OnOK and OnCancel through
// CDialog.
BEGIN_MESSAGE_MAP(UpdateDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

UpdateDlg::UpdateDlg(CTessarovalDlg& main) : CDialog(IDD_UPDATE, &main), m_main(main) {}

UpdateDlg::~UpdateDlg() {
  // The dialog is modeless, created with Create and kept hidden, so its window is destroyed here
  // if it still exists.
  if (m_hWnd) DestroyWindow();
}

BOOL UpdateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The countdown state is reset before anything else, so a tick can't use stale values.
  m_nTicks = 0;
  m_nTimerId = 0;
  SkinWindow(m_hWnd, "DialogBgdGry", 0);
  SkinControls(m_hWnd, kUpdateSkins);
  if (IDispatch* skin = Skin()) {
    const HWND countdown = ::GetDlgItem(m_hWnd, IDC_UPDATE_COUNTDOWN);
    kt::com::Invoke(
        skin, kSkinCountdownCall, DISPATCH_METHOD, nullptr,
        {kt::com::Variant(static_cast<int>(kt::ui::HwndToValue(countdown))), kt::com::Variant(1)});
  }
  m_logo.LoadFile(InstallFilePath("logo.bmp").c_str());  // kept, not drawn
  // Subclassing binds m_components to the template's hidden list view, so the calls below act on
  // that control.
  m_components.SubclassDlgItem(IDC_UPDATE_COMPONENTS, this);
  m_components.InsertColumn(0, "Component", LVCFMT_LEFT, 120);
  m_components.InsertColumn(1, "Installed Version", LVCFMT_LEFT, 90);
  m_components.InsertColumn(2, "Latest Version", LVCFMT_LEFT, 90);
  m_components.InsertColumn(3, "Status", LVCFMT_LEFT, 90);
  return TRUE;
}

// name_format gets the app name through its %s. The Status column says "Out of date" when
// VersionOlder reports installed older than latest, and "Current" otherwise.
void UpdateDlg::AddComponentRow(int row, const char* name_format, const char* installed, const char* latest) {
  char name[128];
  std::snprintf(name, sizeof name, name_format, m_main.m_settings.m_szAppName);
  m_components.InsertItem(row, name);
  m_components.SetItemText(row, 1, installed);
  m_components.SetItemText(row, 2, latest);
  m_components.SetItemText(row, 3, VersionOlder(installed, latest) ? "Out of date" : "Current");
}

// ShowUpdateDlg reuses one dialog for every pending update, so each call first stops any running
// countdown, puts the count back to "30", re-enables both buttons and rebuilds the two component
// rows. Only an optional update (m_bUpdateMandatory of 0) starts the countdown timer. Any other
// value just shows the template text.
void UpdateDlg::Prepare() {
  StopCountdown();
  m_nTicks = 0;
  SetDlgItemText(IDC_UPDATE_COUNTDOWN, "30");
  if (CWnd* now = GetDlgItem(IDOK)) now->EnableWindow(TRUE);
  if (CWnd* later = GetDlgItem(IDCANCEL)) later->EnableWindow(TRUE);
  m_components.DeleteAllItems();
  AddComponentRow(0, "%s - Client", m_main.m_settings.m_szVersionInfo, m_main.LatestVersion(1));
  AddComponentRow(1, "%s - Addin", m_main.m_settings.m_szVersionInfoAddin, m_main.LatestVersion(2));
  if (m_main.m_bUpdateMandatory == 0) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "A newer version of %s Desktop is now available. To ensure you have the latest enhancements, "
        "we recommend installing the update now.",
        m_main.m_settings.m_szAppName);
    SetDlgItemText(IDC_UPDATE_TEXT, text);
    SetDlgItemText(IDCANCEL, "Update Later");
    m_nTimerId = SetTimer(kCountdownTimer, kCountdownTickMs);
  } else {
    SetDlgItemText(IDC_UPDATE_TEXT, kUpdateTemplateText);
  }
}

// Calling this again does nothing. Once m_nTimerId is 0, OnTimer ignores any tick already queued.
void UpdateDlg::StopCountdown() {
  if (m_nTimerId) KillTimer(m_nTimerId);
  m_nTimerId = 0;
}

void UpdateDlg::RenewActivity() {
  if (ConferencePanel* panel = m_main.Panel()) panel->SetLastActivity(kt::clock::Time());
}

void UpdateDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kCountdownTimer || !m_nTimerId) {
    CDialog::OnTimer(nIDEvent);
    return;
  }
  ++m_nTicks;
  // The label shows kCountdownSeconds minus the ticks so far, so the last number shown is 1. The
  // tick that reaches kCountdownSeconds ends the countdown.
  if (m_nTicks < kCountdownSeconds) {
    SetDlgItemText(IDC_UPDATE_COUNTDOWN, std::to_string(kCountdownSeconds - m_nTicks).c_str());
    return;
  }
  StopCountdown();
  m_main.m_bAutoUpdateRunning = 1;
  ConferencePanel* panel = m_main.Panel();
  // With no panel the idle time is 0, which is below the threshold, so the update is postponed.
  const long long idle = panel ? static_cast<long long>(kt::clock::Time() - panel->LastActivity()) : 0;
  if (idle >= kRecentActivitySeconds) {
    m_main.SetMiscInfo("Downloading software update...");
    DownloadAndRun();
    return;
  }
  // The user came back during the countdown: the update waits for the next
  // version answer, and the status pane is free again.
  m_main.m_bAutoUpdateRunning = 0;
  LogMessage("Software update postponed: the user was active during the countdown (OnTimer())");
}

// Returns true only when the updater has started and the client's exit has begun. A failed
// download marks the update pending and renews the last activity, so the idle time counts again
// from now.
bool UpdateDlg::DownloadAndRun() {
  StopCountdown();
  if (!PrepareUpdateFolder()) {
    m_main.m_bAutoUpdateRunning = 0;
    m_main.SetMiscInfo("Software download aborted");
    LogMessage(
        "There was an error retrieving the update. If this problem persists, please contact us for "
        "assistance.");
    OnCancel();
    return false;
  }
  const int result = DownloadCheckedUpdater(m_main);
  m_main.m_bAutoUpdateRunning = 0;
  if (result != kDownloadComplete) {
    m_main.SetMiscInfo("Software download aborted");
    RenewActivity();
    m_main.m_bUpdatePending = 1;
    return false;
  }
  m_main.SetMiscInfo("Software download completed");
  m_main.m_bUpdatePending = 0;
  if (!StartUpdater()) {
    OnCancel();
    return false;
  }
  m_main.OnExitAndLogOff();
  return true;
}

void UpdateDlg::OnCancel() {
  StopCountdown();
  // The flag is cleared before any box is shown, so the status pane is free again whichever way
  // the dialog ends.
  m_main.m_bAutoUpdateRunning = 0;
  RenewActivity();
  // A mandatory update cannot be put off: the client exits after the box. An optional one stays
  // pending, and the waiting dials go ahead.
  if (m_main.m_bUpdateMandatory == 1) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "You will not be able to use %s Desktop until you successfully run the update. \n\n%s Desktop "
        "will now exit.",
        m_main.m_settings.m_szAppName, m_main.m_settings.m_szAppName);
    m_main.MessageBox(text, "Update Required", MB_ICONERROR);
    m_main.OnExitAndLogOff();
    return;
  }
  m_main.m_bUpdatePending = 1;
  m_main.DialWaitingParties();
  EndDialog(IDCANCEL);
}

void UpdateDlg::OnOK() {
  RenewActivity();
  // Once the updater has started the client is ending: nothing waits any more.
  if (DownloadAndRun()) return;
  // Any false result, whether from a failed download or an updater that would not start, goes on
  // to the cancel path.
  OnCancel();
}
