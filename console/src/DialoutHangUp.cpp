// The conference panel's commands that take parties off the line or change
// their leg: Cancel Dial, Drop, Drop All, the ends of a conference (only the
// moderator left, program exit), Hold, Unhold, Mute and UnMute.
#include <vector>

#include "CallControl.h"
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/PartyStatus.h"
#include "client/TessarovalDlg.h"
#include "console/Dialout.h"
#include "kelmo/ProtocolTypes.h"

using kt::client::kPartyHold;
using kt::client::kPartyMute;
using kt::client::kPartyOff;
using kt::client::kPartyOn;
using kt::client::kStateLoggedOut;
using namespace kt::console;

namespace {

constexpr char kRequestNetworkProblem[] =
    "Your request could not be completed because there was an error connecting to the network.\n"
    "Please verify your Internet connection and try again.";

}  // namespace

void CDialout::WarnNetwork(const char* text) {
  MessageBox(text, "Network Connection Problem", MB_OK | MB_ICONWARNING);
}

void CDialout::ResetCallList(HeldDropReason why) {
  // The moderator first: with the moderator off, the rows going off one by
  // one do not look like a conference left to the moderator alone.
  m_moderatorList.SetStatus(0, kt::client::PartyStatusText(kPartyOff));
  m_moderatorList.SetCallId(0, 0);
  // Each status change re-sorts the list: walk a snapshot of the DataIds.
  std::vector<int> parties;
  for (int row = 0; row < m_partyList.GetCount(); ++row) parties.push_back(m_partyList.GetDataId(row));
  for (const int data_id : parties) {
    SetPartyCallId(m_partyList, data_id, 0);
    SetPartyStatus(m_partyList, data_id, kPartyOff);
  }
  m_pMainWnd->SetCallStatus("On Hook");
  m_pMainWnd->StopCallTimer();
  DropHeldDials(why, "ResetCallList()");  // the conference they waited for is over
  ConferenceOver();
}

void CDialout::OnCancelbut() {
  const int moderator = m_moderatorList.GetStatus(0);
  // A start not yet answered (or queued behind one) is cancelled whichever
  // row is selected; its answer, once it comes, ends its conference. Once
  // the call-back dials, the conference is ended below.
  if (!IsDialingStatus(moderator) && CancelStart()) {
    if (m_pMessage->GetConnectionState() == kStateLoggedOut) {
      OnDropallbut();
      return;
    }
    DialHeldParties();
    return;
  }
  // Dials held for the start being cancelled go with it; those held while a
  // party of a running conference was dialling are dialled once it is not.
  const bool start_cancelled = IsDialingStatus(moderator);
  StopStartDialTimer();
  if (start_cancelled && !m_heldDials.empty()) DropHeldDials(HeldDropReason::kCancelled, "OnCancelbut()");
  if (m_pMessage->GetConnectionState() == kStateLoggedOut) {
    OnDropallbut();
    return;
  }
  const int row = m_partyList.GetSelectedRow();
  if (row < 0) {
    UpdateHint();
    return;
  }
  const int data_id = m_partyList.GetDataId(row);
  const int leg = m_partyList.GetCallId(row);
  const int status = m_partyList.GetStatus(row);
  bool requested = false;
  if (IsDialingStatus(moderator)) {
    // The call-back to the moderator still rings (or its line is busy): the
    // conference ends, the start's party with it wherever the selection is.
    m_moderatorList.SetStatus(0, kt::client::PartyStatusText(kPartyOff));
    SetPartyCallId(m_partyList, data_id, 0);
    SetPartyStatus(m_partyList, data_id, kPartyOff);
    std::vector<int> started;
    for (int other = 0; other < m_partyList.GetCount(); ++other) {
      if (m_partyList.GetStatus(other) == kPartyOff && m_partyList.GetCallId(other) != 0)
        started.push_back(m_partyList.GetDataId(other));
    }
    for (const int party : started) SetPartyCallId(m_partyList, party, 0);
    LogMessage("EndSession() called... (OnCancelbut())");
    const int result = m_pMessage->EndConference();
    if (result == KTMSGERR_OK) {
      m_pMainWnd->SetCallStatus("On Hook");
      m_pMainWnd->StopCallTimer();
    } else {
      LogRequestFailure("EndConference", RequestKind::kEnd, result);
    }
    ConferenceOver();
    requested = true;
  } else if (IsDialingStatus(status)) {
    SetPartyCallId(m_partyList, data_id, 0);
    SetPartyStatus(m_partyList, data_id, kPartyOff);
    LogMessage("RemoveParticipant(%d) called... (OnCancelbut())", leg);
    const int result = m_pMessage->RemoveParty(leg);
    if (result != KTMSGERR_OK) LogRequestFailure("RemoveParty", RequestKind::kLeg, result);
    requested = true;
  }
  if (requested && m_pMessage->GetConnectionState() == kStateLoggedOut) {
    SetIdleButtons();
    LogInFirst();
    return;
  }
  SetIdleButtons();
  UpdateHint();
  DialHeldParties();
}

void CDialout::OnDropbut() {
  if (m_pMessage->GetConnectionState() == kStateLoggedOut) return;
  const int row = m_partyList.GetSelectedRow();
  if (row < 0 || !IsActiveStatus(m_partyList.GetStatus(row))) return;
  const int leg = m_partyList.GetCallId(row);
  LogMessage("RemoveParticipant(%d) called... (OnDropbut())", leg);
  const int result = m_pMessage->RemoveParty(leg);
  if (result == KTMSGERR_OK) {
    // The row itself changes when the network reports the leg's end.
    EnableDrop(false);
  } else if (result == KTMSGERR_CONNECTIONERR) {
    LogMessage("RemoveParty() failed: IP Connecton Lost");
    WarnNetwork(
        "That party cannot be dropped because there was an error connecting to the network.\n"
        "Please verify your Internet connection and try again.");
  } else {
    LogRequestFailure("RemoveParty", RequestKind::kLeg, result);
  }
}

void CDialout::OnDropallbut() {
  if (m_pMessage->GetConnectionState() != kStateLoggedOut) {
    if (MessageBox("Are you sure you want to drop all parties and end this call?", "End Call",
                   MB_YESNO | MB_ICONQUESTION) != IDYES ||
        m_partyList.CountActive() == 0) {
      return;
    }
    LogMessage("EndSession() called... (OnDropallbut())");
    const int result = m_pMessage->EndConference();
    if (result == KTMSGERR_CONNECTIONERR) {
      LogMessage("EndConference() failed: IP Connecton Lost");
      WarnNetwork(kRequestNetworkProblem);
      return;
    }
    if (result != KTMSGERR_OK) {
      LogRequestFailure("EndConference", RequestKind::kEnd, result);
      return;
    }
    ResetCallList();
    StopModeratorOnlyTimer();
    UpdateHint();
    EnableRemoveAll(true);
  } else {
    ResetCallList();
    StopModeratorOnlyTimer();
    UpdateHint();
    SetIdleButtons();
    m_partyList.RefreshButtons();
  }
  if (m_bRecording) StopRecording();
  EnableRecord(false);
}

void CDialout::EndIdleSession() {
  if (m_partyList.CountActive() == 0) return;
  LogMessage("Calling EndConference()... (EndIdleSession())");
  const int result = m_pMessage->EndConference();
  if (result == KTMSGERR_OK) {
    ResetCallList();
    StopModeratorOnlyTimer();
    UpdateHint();
    EnableRemoveAll(true);
    if (m_bRecording) StopRecording();
    ShowRecordOrStop(true);
    EnableRecord(false);
    return;
  }
  if (result == KTMSGERR_CONNECTIONERR) {
    LogMessage("EndConference() failed: CONNECTIONERR");
  } else {
    LogRequestFailure("EndConference", RequestKind::kEnd, result);
  }
  // The session client answers every refusal of the end alike, a network
  // problem included: try again when the moderator-only timer next expires,
  // so that a conference left to the moderator does not stay up.
  StartModeratorOnlyTimer();
}

void CDialout::EndSession() {
  if (m_partyList.CountActive() == 0) return;
  if (m_pMessage->GetConnectionState() == kStateLoggedOut) {
    LogInFirst();
    return;
  }
  LogMessage("EndSession() called due to idle status... (EndSession())");
  const int result = m_pMessage->EndConference();
  if (result != KTMSGERR_OK) LogRequestFailure("EndConference", RequestKind::kEnd, result);
  ResetCallList(HeldDropReason::kExit);
  UpdateHint();
  EnableRemoveAll(true);
  if (m_bRecording) StopRecording();
  EnableRecord(false);
}

namespace {

// The selected row's DataId, call id and status; false when no row is
// selected or the client is logged out (hold and mute then do nothing).
struct SelectedLeg {
  int data_id = 0;
  int leg = 0;
  int status = 0;
};

bool ReadSelectedLeg(CPartyList& list, kt::client::Message& session, SelectedLeg& out) {
  if (session.GetConnectionState() == kStateLoggedOut) return false;
  const int row = list.GetSelectedRow();
  if (row < 0) return false;
  out.data_id = list.GetDataId(row);
  out.leg = list.GetCallId(row);
  out.status = list.GetStatus(row);
  return true;
}

}  // namespace

void CDialout::OnHoldbut() {
  SelectedLeg s;
  if (!ReadSelectedLeg(m_partyList, *m_pMessage, s)) return;
  if (s.status == kPartyOn) {
    LogMessage("HoldParticipant(%d) called... (OnHoldbut())", s.leg);
    ShowHoldOrUnhold(false);
    const int result = m_pMessage->HoldParty(s.leg, true);
    if (result == KTMSGERR_OK) {
      SetPartyStatus(m_partyList, s.data_id, kPartyHold);
      ShowMuteOrUnmute(true);
      EnableMute(false);
    } else {
      LogRequestFailure("HoldParty", RequestKind::kLeg, result);
      ShowHoldOrUnhold(true);
    }
  } else if (s.status == kPartyHold) {
    LogMessage("HoldParticipant(%d) called... (OnHoldbut())", s.leg);
    const int result = m_pMessage->HoldParty(s.leg, false);
    if (result == KTMSGERR_OK) {
      SetPartyStatus(m_partyList, s.data_id, kPartyOn);
      ShowMuteOrUnmute(true);
      EnableHold(true);
    } else if (result == KTMSGERR_CONNECTIONERR) {
      LogMessage("HoldParty() failed: IP Connecton Lost");
      WarnNetwork(kRequestNetworkProblem);
    } else {
      LogRequestFailure("HoldParty", RequestKind::kLeg, result);
    }
  } else {
    EnableHold(false);
  }
}

void CDialout::OnUnholdbut() {
  SelectedLeg s;
  if (!ReadSelectedLeg(m_partyList, *m_pMessage, s)) return;
  ShowHoldOrUnhold(true);
  if (s.status != kPartyHold) {
    EnableHold(false);
    return;
  }
  LogMessage("HoldParticipant(%d) called... (OnUnholdbut())", s.leg);
  const int result = m_pMessage->HoldParty(s.leg, false);
  if (result == KTMSGERR_OK) {
    SetPartyStatus(m_partyList, s.data_id, kPartyOn);
    EnableMute(true);
  } else {
    LogRequestFailure("HoldParty", RequestKind::kLeg, result);
    ShowHoldOrUnhold(false);
  }
}

void CDialout::OnMutebut() {
  SelectedLeg s;
  if (!ReadSelectedLeg(m_partyList, *m_pMessage, s)) return;
  if (s.status != kPartyOn) {
    EnableMute(false);
    return;
  }
  LogMessage("MuteParticipant(%d) called... (OnMutebut())", s.leg);
  ShowMuteOrUnmute(false);
  const int result = m_pMessage->MuteParty(s.leg, true);
  if (result == KTMSGERR_OK) {
    SetPartyStatus(m_partyList, s.data_id, kPartyMute);
    EnableHold(false);
    return;
  }
  if (result == KTMSGERR_CONNECTIONERR) {
    LogMessage("MuteParty() failed: IP Connecton Lost");
    WarnNetwork(kRequestNetworkProblem);
  } else {
    LogRequestFailure("MuteParty", RequestKind::kLeg, result);
  }
  ShowMuteOrUnmute(true);
}

void CDialout::OnUnmutebut() {
  SelectedLeg s;
  if (!ReadSelectedLeg(m_partyList, *m_pMessage, s)) return;
  ShowMuteOrUnmute(true);
  if (s.status != kPartyMute) {
    EnableMute(false);
    return;
  }
  LogMessage("MuteParticipant(%d) called... (OnUnmutebut())", s.leg);
  const int result = m_pMessage->MuteParty(s.leg, false);
  if (result == KTMSGERR_OK) {
    SetPartyStatus(m_partyList, s.data_id, kPartyOn);
    EnableHold(true);
  } else {
    LogRequestFailure("MuteParty", RequestKind::kLeg, result);
    ShowMuteOrUnmute(false);
  }
}
