// The main window's timers: the call clock (1), the moderator-alone end (2),
// the recording acknowledgement (3), the deferred start (4), the update
// check (5), the bound on a log-in's completion (6) and the report of the
// network's records a flood merged (7, TessarovalDlgEvents.cpp). All run on the
// user-interface thread on the installed clock.
#include <cstdio>
#include <string>

#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/TessarovalDlg.h"
#include "win32/clock.h"

using namespace kt::client;

namespace {

// Timer 3's expiry: the server did not acknowledge the record start or stop.
// The recording state stays as it was; the request is given up, so that its
// answer, should it still come, changes nothing. Once the conference has
// ended there is no recording left to start or stop: nothing to warn about
// (a stop asked for with the end of the conference often goes unanswered).
void ReportMissingRecordAck(CTessarovalDlg& main) {
  main.StopRecordAckTimer();
  ConferencePanel* panel = main.Panel();
  const RecordRequestKind asked = panel ? panel->ForgetRecordRequest() : RecordRequestKind::kNone;
  if (panel && panel->CountActive() == 0) {
    LogMessage("Record acknowledgement missing after the conference ended: nothing to report");
    return;
  }
  const bool stop = asked == RecordRequestKind::kStop ||
                    (asked == RecordRequestKind::kNone && panel && panel->IsRecording());
  if (stop) {
    main.MessageBox(
        "Recording could not be stopped. \nPlease try again. \n\nIf this problem persists, select 'End Call' "
        "to abort your conference.",
        "Call Recording", MB_ICONWARNING);
    return;
  }
  main.MessageBox("Recording is currently unavailable. \nPlease try again at a later time.", "Call Recording",
                  MB_ICONWARNING);
  main.CloseRecDlg();
}

// Kills `timer` when it runs, logging `stopped`; its id becomes 0.
void StopTimer(CWnd& window, UINT_PTR& timer, const char* stopped) {
  if (!timer) return;
  LogMessage("%s", stopped);
  window.KillTimer(timer);
  timer = 0;
}

}  // namespace

void CTessarovalDlg::StartCallTimer() {
  LogMessage("DEBUG: Call timer started");
  if (m_nCallTimer) return;  // the first start time stays
  m_tCallStart = kt::clock::Time();
  m_nCallTimer = SetTimer(kCallTimer, kCallTimerMs);
}

void CTessarovalDlg::StopCallTimer() {
  StopTimer(*this, m_nCallTimer, "DEBUG: Call timer stopped");
  SetDlgItemText(IDC_CALLTIME, "Call Time: 00:00:00");
  if (CWnd* pane = GetDlgItem(IDC_CALLTIME)) pane->UpdateWindow();
}

void CTessarovalDlg::UpdateCallClock() {
  long long elapsed = static_cast<long long>(kt::clock::Time() - m_tCallStart);
  if (elapsed < 0) elapsed = 0;                               // the wall clock was set back
  const int hours = static_cast<int>((elapsed / 3600) % 24);  // whole days are dropped
  const int minutes = static_cast<int>((elapsed / 60) % 60);
  const int seconds = static_cast<int>(elapsed % 60);
  char text[32];
  std::snprintf(text, sizeof text, "Call Time: %02d:%02d:%02d", hours, minutes, seconds);
  SetDlgItemText(IDC_CALLTIME, text);
  if (CWnd* pane = GetDlgItem(IDC_CALLTIME)) pane->UpdateWindow();
  // The recording indicator changes once every two seconds.
  if (m_pDialout && m_pDialout->IsRecording() && seconds % 2 == 1) m_pDialout->BlinkRecordIndicator();
}

void CTessarovalDlg::StartModeratorOnlyTimer() {
  if (m_nModeratorOnlyTimer) return;
  LogMessage("DEBUG: Moderator only timer started");
  m_nModeratorOnlyTimer = SetTimer(kModeratorOnlyTimer, kModeratorOnlyMs);
}

void CTessarovalDlg::StopModeratorOnlyTimer() {
  StopTimer(*this, m_nModeratorOnlyTimer, "DEBUG: Moderator only timer stopped");
}

UINT_PTR CTessarovalDlg::StartRecordAckTimer() {
  if (m_nRecordAckTimer) return m_nRecordAckTimer;
  LogMessage("DEBUG: Record ack timer started");
  m_nRecordAckTimer = SetTimer(kRecordAckTimer, kRecordAckMs);
  return m_nRecordAckTimer;
}

void CTessarovalDlg::StopRecordAckTimer() {
  StopTimer(*this, m_nRecordAckTimer, "DEBUG: Record ack timer stopped");
}

void CTessarovalDlg::OnTimer(UINT_PTR nIDEvent) {
  // Ids of timers not running are 0 and never match.
  if (m_nCallTimer && nIDEvent == m_nCallTimer) {
    UpdateCallClock();
  } else if (m_nUpdateCheckTimer && nIDEvent == m_nUpdateCheckTimer) {
    RunUpdateTimerRule();
  } else if (m_nDeferredStartTimer && nIDEvent == m_nDeferredStartTimer) {
    RunDeferredStart();
  } else if (m_nModeratorOnlyTimer && nIDEvent == m_nModeratorOnlyTimer) {
    // CountActive counts the moderator too: 1 means the moderator is alone.
    if (m_pDialout && m_pDialout->CountActive() == 1) {
      StopModeratorOnlyTimer();
      m_pDialout->EndIdleSession();
    }
  } else if (m_nRecordAckTimer && nIDEvent == m_nRecordAckTimer) {
    ReportMissingRecordAck(*this);
  } else if (m_nLoginCompletionTimer && nIDEvent == m_nLoginCompletionTimer) {
    EndLoginCompletionWait();
  } else if (m_nCoalescedReportTimer && nIDEvent == m_nCoalescedReportTimer) {
    OnCoalescedReportTick();
  }
  CDialog::OnTimer(nIDEvent);
}

void CTessarovalDlg::RunDeferredStart() {
  KillTimer(m_nDeferredStartTimer);
  m_nDeferredStartTimer = 0;
  if (m_pDialout) {
    if (m_pDialout->GroupItemsFileExists()) {
      LogMessage("Loading group items...");
      if (!m_pDialout->GroupItemsLoaded()) {
        m_pDialout->LoadGroupItems();
        m_pDialout->ShowLoadingPanel(0);
      }
    }
    m_pDialout->RunExternalRequest();
  }
  // The requests of other programs that came during start-up, after the
  // group dial list and the start-up request.
  ResumeHeldRequests();
  LogInUnlessLoggedIn();
  m_bStartupInProgress = 0;
  // A box of the log-in runs a message loop: requests held during it are
  // carried out now that the start-up has ended.
  ResumeHeldRequests();
}

void CTessarovalDlg::BeginLoginCompletion() {
  m_bLoginCompleting = 1;
  m_nLoginCompletionTimer = SetTimer(kLoginCompletionTimer, kLoginCompletionMs);
}

void CTessarovalDlg::EndLoginCompletionWait() {
  KillTimer(m_nLoginCompletionTimer);
  m_nLoginCompletionTimer = 0;
  // The version answer, a log-out or a failed log-in ended it already.
  if (!m_bLoginCompleting) return;
  LogMessage("No version answer within %u s of the log-in: waiting dials go ahead (OnTimer())",
             kLoginCompletionMs / 1000);
  m_bLoginCompleting = 0;
  DialWaitingParties();
  ResumeHeldRequests();
}
