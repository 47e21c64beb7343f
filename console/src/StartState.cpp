/*
 * Follows one conference start request through its phases and decides what becomes of each
 * moderator report. Sent starts waiting; Answered or a conference report moves it to up, and a
 * refused or ended report moves it to ended. Cancel or GiveUp while waiting leaves a conference
 * that may still come up: its first report with a session returns kEndConference, its later
 * non-ending reports are dropped, and its ending settles the state. ClassifyModeratorReport turns
 * call states into the report kinds this uses.
 */
#include "console/StartState.h"

#include "kelmo/ProtocolTypes.h"

namespace kt::console {

ModeratorReport ClassifyModeratorReport(int call_state) {
  switch (call_state) {
    case KTSTATUS_DIALING:
    case KTSTATUS_RINGING:
    case KTSTATUS_BUSY:
    case KTSTATUS_CONNECTED:
      return ModeratorReport::kConference;
    case KTSTATUS_CALLBACKREJECTED:
      return ModeratorReport::kRefused;
    case KTSTATUS_LEGDROPPED:
    case KTSTATUS_CALLENDED:
      return ModeratorReport::kEnded;
    default:
      return ModeratorReport::kOther;
  }
}

void StartState::Sent(int data_id) {
  phase_ = StartPhase::kWaiting;
  party_ = data_id;
  queued_ = 0;
  end_sent_ = false;
}

bool StartState::Cancel() {
  // True when anything was withdrawn, a queued request or a start still waiting; cancelling in the
  // up phase with nothing queued returns false.
  const bool queued = queued_ != 0;
  queued_ = 0;
  if (phase_ != StartPhase::kWaiting) return queued;
  phase_ = StartPhase::kCancelled;
  return true;
}

bool StartState::GiveUp() {
  if (phase_ != StartPhase::kWaiting) return false;
  phase_ = StartPhase::kGivenUp;
  return true;
}

void StartState::Answered() {
  if (phase_ == StartPhase::kWaiting) phase_ = StartPhase::kUp;
}

// kOther reports are always shown and never change the phase.
ReportOutcome StartState::OnModeratorReport(ModeratorReport report, int session) {
  if (report == ModeratorReport::kOther) return ReportOutcome::kShow;
  switch (phase_) {
    case StartPhase::kWaiting:
      phase_ = report == ModeratorReport::kConference ? StartPhase::kUp : StartPhase::kEnded;
      return ReportOutcome::kShow;
    case StartPhase::kUp:
      if (report == ModeratorReport::kEnded) phase_ = StartPhase::kEnded;
      return ReportOutcome::kShow;
    case StartPhase::kCancelled:
    case StartPhase::kGivenUp:
      // Once the end has been sent, only the ended report settles the state; before that, a
      // conference report with no session above zero has nothing to end, so it settles at once.
      if (end_sent_) {
        // Its conference's reports until the end is answered.
        if (report != ModeratorReport::kEnded) return ReportOutcome::kDrop;
      } else if (report == ModeratorReport::kConference && session > 0) {
        end_sent_ = true;
        return ReportOutcome::kEndConference;
      }
      // Refused, ended, or an answer that names no conference: nothing runs.
      phase_ = StartPhase::kEnded;
      return ReportOutcome::kSettled;
    case StartPhase::kEnded:
      return ReportOutcome::kShow;
  }
  return ReportOutcome::kShow;
}

// Forces the ended phase from any phase and clears end_sent_, so that no later report is dropped.
void StartState::End() {
  phase_ = StartPhase::kEnded;
  end_sent_ = false;
}

const char* StartPhaseName(StartPhase phase) {
  switch (phase) {
    case StartPhase::kEnded:
      return "ended";
    case StartPhase::kWaiting:
      return "waiting";
    case StartPhase::kUp:
      return "up";
    case StartPhase::kCancelled:
      return "cancelled";
    case StartPhase::kGivenUp:
      return "given up";
  }
  // Reached only for a value outside the enum.
  return "";
}

}  // namespace kt::console
