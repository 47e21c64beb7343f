// The software update in the main window: the version answer and what it
// decides (nothing, a waiting start-up dial, an update at once, or an update
// pending for an idle moment), the "Check for updates..." command, timer 5's
// idle rule, the download at once, and the silent countdown's dialog.
#include <cstdio>

#include "client/HttpDownloadDlg.h"
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/SoftwareUpdate.h"
#include "client/TessarovalDlg.h"
#include "client/UpdateDlg.h"
#include "client/VersionCompare.h"
#include "win32/clock.h"

using namespace kt::client;

namespace {

// Idle seconds before a pending update runs at a timer 5 tick.
constexpr long long kMandatoryIdleSeconds = 900;
constexpr long long kOptionalIdleSeconds = 3600;

}  // namespace

int CTessarovalDlg::IsUpdateAvailable() const {
  const char* client = m_settings.m_szVersionInfo;
  const char* addin = m_settings.m_szVersionInfoAddin;
  const bool has_addin = addin[0] != '\0';
  if (VersionOlder(client, LatestVersion(3))) return 1;
  if (has_addin && VersionOlder(addin, LatestVersion(4))) return 1;
  if (VersionOlder(client, LatestVersion(1))) return 1;
  if (has_addin && VersionOlder(addin, LatestVersion(2))) return 1;
  return 0;
}

LRESULT CTessarovalDlg::OnVersionInfo(WPARAM, LPARAM) {
  m_bLoginCompleting = 0;
  if (IsUpdateAvailable()) {
    if (m_bManualUpdateCheck || m_bUpdateMandatory == 1) {
      // The manual flag stays set: the download's boxes belong to a check
      // the user asked for.
      m_nPendingAutoDial = 0;
      m_bUpdatePending = 0;
      RunUpdateNow();
    } else {
      if (m_nPendingAutoDial == 0) m_bUpdatePending = 1;
      DialWaitingParties();
    }
  } else if (m_bManualUpdateCheck) {
    m_nPendingAutoDial = 0;
    m_bManualUpdateCheck = 0;
    char text[256];
    std::snprintf(text, sizeof text,
                  "You have the latest version of %s Desktop. No upgrade is available at this time.",
                  m_settings.m_szAppName);
    MessageBox(text, "Update Information", MB_ICONINFORMATION);
  } else {
    DialWaitingParties();
  }
  ResumeHeldRequests();
  return 0;
}

void CTessarovalDlg::OnCheckForUpdates() {
  Message* session = Session();
  if (ConnectionState() != kStateLoggedIn || !session) {
    MessageBox("To check for updates, please log in.", "Please Log In", MB_ICONINFORMATION);
    return;
  }
  m_bManualUpdateCheck = 1;
  LogMessage("Checking for upgrades...");
  if (session->GetVersionInfo() != 0) {
    MessageBox("Updates are currently unavailable. \nPlease try again at a later time.", "Update Information",
               MB_ICONINFORMATION);
  }
}

void CTessarovalDlg::StartUpdateTimer() { m_nUpdateCheckTimer = SetTimer(kUpdateCheckTimer, kUpdateCheckMs); }

void CTessarovalDlg::RunUpdateTimerRule() {
  if (!m_bUpdatePending || ConnectionState() != kStateLoggedIn || !m_pDialout) return;
  const long long idle = static_cast<long long>(kt::clock::Time() - m_pDialout->LastActivity());
  const bool mandatory = m_bUpdateMandatory == 1;
  if (idle <= (mandatory ? kMandatoryIdleSeconds : kOptionalIdleSeconds)) return;
  if (m_pDialout->CountActive() != 0) return;
  m_bUpdatePending = 0;
  if (mandatory) {
    RunUpdateNow();
  } else {
    ShowUpdateDlg();
  }
}

void CTessarovalDlg::RunUpdateNow() {
  EnableWindow(FALSE);
  RunUpdater();
  EnableWindow(TRUE);
}

void CTessarovalDlg::RunUpdater() {
  if (!PrepareUpdateFolder()) {
    MessageBox(
        "There was an error retrieving the update. If this problem persists, please contact us for "
        "assistance.",
        "Update Error", MB_ICONERROR);
    return;
  }
  const int result = DownloadCheckedUpdater(*this);
  if (result == kDownloadComplete) {
    m_bUpdatePending = 0;
    if (StartUpdater()) OnExitAndLogOff();
    return;
  }
  if (result == kDownloadUnavailable) {
    m_bUpdatePending = 1;
    return;
  }
  if (m_pDialout) m_pDialout->SetLastActivity(kt::clock::Time());
  if (m_bUpdateMandatory == 1) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "You will not be able to use %s Desktop until you complete this update. \n\nYou will now be "
        "logged out.",
        m_settings.m_szAppName);
    MessageBox(text, "Update Required", MB_ICONERROR);
    OnLogOut();
  } else {
    m_bUpdatePending = 1;
  }
}

void CTessarovalDlg::ShowUpdateDlg() {
  if (!m_pUpdateDlg) {
    m_pUpdateDlg.reset(new (std::nothrow) UpdateDlg(*this));
    if (!m_pUpdateDlg) {
      MessageBox("Error Creating UpdateDlg Object", "Initialization Error", MB_ICONERROR);
      EnableWindow(TRUE);
      return;
    }
    if (!m_pUpdateDlg->Create(IDD_UPDATE, this)) {
      MessageBox("Error creating Update dialog", "Initialization Error", MB_ICONERROR);
      EnableWindow(TRUE);
      return;
    }
  }
  if (!m_pUpdateDlg->m_hWnd) {
    // Its window could not be made before: nothing to count down in.
    EnableWindow(TRUE);
    return;
  }
  m_pUpdateDlg->Prepare();
  m_pUpdateDlg->ShowWindow(SW_HIDE);
}
