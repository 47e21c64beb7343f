// A conference start's life on the panel (StartState.h): the start-dial
// timer that gives up on a start the service does not answer, Cancel Dial
// while a start waits, a start asked for while an earlier one is settled, and
// the answer of a start cancelled or given up, whose conference is ended at
// the service and dials nobody.
#include <algorithm>
#include <vector>

#include "CallControl.h"
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/PartyStatus.h"
#include "client/TessarovalDlg.h"
#include "console/Dialout.h"
#include "kelmo/ProtocolTypes.h"
#include "win32/cursor.h"
#include "win32/images.h"

using kt::client::kPartyOff;
using namespace kt::console;

namespace {

void ShowWaitCursor(bool wait) {
  static const HCURSOR wait_cursor = LoadCursor(nullptr, IDC_WAIT);
  static const HCURSOR arrow_cursor = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(wait ? wait_cursor : arrow_cursor);
}

}  // namespace

void CDialout::StartStartDialTimer() {
  if (m_nStartDialTimer == 0) {
    LogMessage("DEBUG: Start dial timer started");
    m_nStartDialTimer = SetTimer(kStartDialTimer, kStartDialMs);
  }
  ShowWaitCursor(true);
}

void CDialout::StopStartDialTimer() {
  if (m_nStartDialTimer == 0) return;
  LogMessage("DEBUG: Start dial timer stopped");
  KillTimer(m_nStartDialTimer);
  m_nStartDialTimer = 0;
  ShowWaitCursor(false);
}

void CDialout::StartLateStartWait() {
  // Each wait (for the answer, then for its end's) has the full time.
  if (m_nLateStartTimer != 0) KillTimer(m_nLateStartTimer);
  m_nLateStartTimer = SetTimer(kLateStartTimer, kLateStartMs);
}

void CDialout::EndLateStartWait() {
  if (m_nLateStartTimer == 0) return;
  KillTimer(m_nLateStartTimer);
  m_nLateStartTimer = 0;
}

void CDialout::StartSent(int data_id) {
  // Held for a conference that never came up or has ended: not for this one.
  if (m_bHeldForConference && !m_heldDials.empty())
    DropHeldDials(HeldDropReason::kNewConference, "OnStartbut()");
  m_givenUpLegs.clear();  // legs of an earlier conference
  m_start.Sent(data_id);
  SetStartPendingButtons();
  ShowCancelDialButton();
  PartyPlaced(*this, data_id, 1);
  StartStartDialTimer();
  UpdateHint();
}

void CDialout::QueueStart() {
  const int row = m_partyList.GetSelectedRow();
  if (row < 0) {
    ClearSelection();
    UpdateHint();
    return;
  }
  // In its turn with the dials held so far; Cancel Dial stands for it.
  HoldDial(row);
  m_start.Queue(m_partyList.GetDataId(row));
  SetStartPendingButtons();
  ShowCancelDialButton();
  UpdateHint();
}

void CDialout::StartDialFailed() {
  const int data_id = m_start.Party();
  const int row = m_partyList.FindByDataId(data_id);
  if (row >= 0 && m_partyList.GetStatus(row) != kPartyOff) {
    // Its party's row has a report: the conference is under way.
    m_start.Answered();
  } else if (m_start.GiveUp()) {
    if (row >= 0 && m_partyList.GetCallId(row) == 1) SetPartyCallId(m_partyList, data_id, 0);
    LogMessage("Dial request cancelled... (StartDialFailed())");
    // Its late answer is ended at the service: nobody is called for it, and
    // the dials held for its conference are not made.
    StartLateStartWait();
    const std::vector<int> held = TakeHeldDials();
    WarnNetwork(kDialNetworkProblem);
    NameDroppedDials(held, HeldDropReason::kNotStarted, "StartDialFailed()");
  }
  SetIdleButtons();
  UpdateHint();
  DialHeldParties();
}

bool CDialout::CancelStart() {
  const bool waiting = m_start.Waiting();
  const int queued = m_start.Queued();
  if (!m_start.Cancel()) return false;
  StopStartDialTimer();
  if (waiting) {
    // Nothing names the conference yet: its answer does, and it is ended then.
    SetPartyCallId(m_partyList, m_start.Party(), 0);
    LogMessage(
        "Start of party %d cancelled before its answer; ended at the service once answered (OnCancelbut())",
        m_start.Party());
    StartLateStartWait();
  }
  if (queued != 0) {
    // The person's own start: no box names it.
    m_heldDials.erase(std::remove(m_heldDials.begin(), m_heldDials.end(), queued), m_heldDials.end());
    LogMessage("Start of party %d cancelled before it was sent (OnCancelbut())", queued);
  }
  DropHeldDials(HeldDropReason::kCancelled, "OnCancelbut()");
  SetIdleButtons();
  UpdateHint();
  return true;
}

bool CDialout::TakeModeratorReport(const KTMESSAGE_STATUS& record, int session_id, bool& start_answer) {
  const StartPhase before = m_start.Phase();
  const ReportOutcome outcome =
      m_start.OnModeratorReport(ClassifyModeratorReport(record.CallState), session_id);
  start_answer = before == StartPhase::kWaiting && m_start.Phase() != StartPhase::kWaiting;
  if (start_answer) StopStartDialTimer();
  switch (outcome) {
    case ReportOutcome::kShow:
      return true;
    case ReportOutcome::kDrop:
      LogMessage("LegID=0: report of the %s start's conference %d; not shown", StartPhaseName(before),
                 session_id);
      return false;
    case ReportOutcome::kEndConference: {
      LogMessage("The %s start is answered with conference %d: EndSession() called... (HandleSessionEvent())",
                 StartPhaseName(before), session_id);
      const int result = m_pMessage->EndConference();
      if (result == KTMSGERR_OK) {
        StartLateStartWait();  // now for the end's answer
        return false;
      }
      LogRequestFailure("EndConference", RequestKind::kEnd, result);
      // Nothing more can be done for it: no other start waits longer.
      m_start.End();
      break;
    }
    case ReportOutcome::kSettled:
      LogMessage("LegID=%d: the %s start is settled", record.LegID, StartPhaseName(before));
      break;
  }
  EndLateStartWait();
  StartSettled("HandleSessionEvent()");
  return false;
}

void CDialout::StartSettled(const char* caller) {
  LogMessage("No start is under way any more (%s)", caller);
  SetIdleButtons();
  // A start queued behind this one goes now, in its turn with the dials held
  // meanwhile; until it can (logged out), it still shows as waiting.
  DialHeldParties();
  if (!m_start.Waiting() && m_start.Queued() != 0) {
    SetStartPendingButtons();
    ShowCancelDialButton();
  }
  UpdateHint();
}

void CDialout::ConferenceOver() {
  m_givenUpLegs.clear();
  if (m_start.Unsettled() && !m_start.Waiting()) {
    LogMessage("The %s start is no longer awaited", StartPhaseName(m_start.Phase()));
  }
  m_start.End();
  StopStartDialTimer();
  EndLateStartWait();
}
