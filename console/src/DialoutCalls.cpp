// The conference panel's dial commands: Start (a new conference with a
// call-back to the moderator), Dial (a party added to the running
// conference), the look-up of the party to dial, the "Last Dialed" copy,
// what a refused request shows, the dial the main window asks for once
// logged in (held while a start waits for its first report or a party is
// dialling), and the log-in that a dial pressed while logged out starts first.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CallControl.h"
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/PartyStatus.h"
#include "client/TessarovalDlg.h"
#include "console/Dialout.h"
#include "kelmo/ProtocolTypes.h"

using kt::client::kStateLoggedIn;
using kt::client::kStateLoggedOut;

namespace kt::console {

void LogRequestFailure(const char* operation, RequestKind kind, int result) {
  const char* name = nullptr;
  if (result == KTMSGERR_TIMEOUT) {
    name = "TIMEOUT";
  } else if (result == KTMSGERR_INVALIDPHONENUM && kind == RequestKind::kDial) {
    name = "INVALIDPHONENUM";
  } else if (result == KTMSGERR_INVALIDID && kind == RequestKind::kLeg) {
    name = "INVALIDID";
  } else if (result == KTMSGERR_NOSESSION && kind != RequestKind::kDial) {
    name = "NOSESSION";
  }
  if (name != nullptr) {
    LogMessage("%s() failed: %s", operation, name);
  } else {
    LogMessage("%s() failed: retval=%d", operation, result);
  }
}

void SetPartyStatus(CPartyList& list, int data_id, int status) {
  const int row = list.FindByDataId(data_id);
  if (row >= 0) list.SetStatus(row, kt::client::PartyStatusText(status));
}

void SetPartyCallId(CPartyList& list, int data_id, int leg) {
  const int row = list.FindByDataId(data_id);
  if (row >= 0) list.SetCallId(row, leg);
}

void PartyPlaced(CDialout& panel, int data_id, int leg) {
  CPartyList& list = panel.Parties();
  SetPartyCallId(list, data_id, leg);
  const int row = list.FindByDataId(data_id);
  if (row >= 0) list.ClearSource(row);
  panel.AddToLastDialed(data_id);
}

}  // namespace kt::console

namespace {

// What Message::StartConference leaves in its leg argument when it started a
// new conference; any other value is the leg of a party it added to a
// conference that was already running.
constexpr int kNewConference = -1;

constexpr char kDialRefused[] = "Your call could not be completed.\nPlease try your call again.";

}  // namespace

using namespace kt::console;

void CDialout::LogInFirst() {
  m_pMainWnd->m_nPendingAutoDial = 1;
  std::string user_id;
  std::string passcode;
  if (m_pMainWnd->LoadSavedLogin(user_id, passcode) && m_pMainWnd->m_savedLogin.AutoLoginFlag()) {
    m_pMainWnd->AutoLogIn(user_id.c_str(), passcode.c_str());
  } else {
    m_pMainWnd->OnLogIn();
  }
}

bool CDialout::LookUpParty(DialTarget& target) {
  target.row = m_partyList.GetSelectedRow();
  if (target.row < 0) return false;
  target.data_id = m_partyList.GetDataId(target.row);
  // Shows "Invalid Phone Number" itself and yields no number for one that fails.
  m_partyList.GetDialNumber(target.row, target.number, target.extension);
  target.row = m_partyList.FindByDataId(target.data_id);
  if (target.row < 0) return false;
  m_partyList.EnsureVisible(target.row, FALSE);
  char text[128] = {};
  m_pMainWnd->GetModeratorPhone(text, sizeof text);
  target.mod_number = text;
  m_pMainWnd->GetModeratorExtension(text, sizeof text);
  target.mod_extension = text;
  target.session = m_pMainWnd->GetSessionNumber();
  m_partyList.GetSource(target.row, target.note);
  if (target.number.empty()) {
    LogMessage("No request sent: the selected party has no valid number");
    return false;
  }
  return true;
}

void CDialout::OnStartbut() {
  // A start already waits for its answer (Ctrl+D reaches here while Cancel
  // Dial shows): a second one would call the party twice.
  if (m_start.Waiting()) return;
  if (m_pMessage->GetConnectionState() == kStateLoggedOut) {
    LogInFirst();
    return;
  }
  if (IsModeratorSetupIncomplete()) {
    OnModeratorSetup();
    return;
  }
  // One start at a time: a cancelled or given-up start's answer is still to
  // come (and would be taken for this one's).
  if (m_start.Unsettled()) {
    QueueStart();
    return;
  }
  EnableStart(false);
  if (m_partyList.GetSelectedRow() < 0) {
    ClearSelection();
    UpdateHint();
    return;
  }
  DialTarget t;
  if (!LookUpParty(t)) {
    EnableStart(true);
    return;
  }
  LogMessage("max_ports=%d", m_pMainWnd->m_nMaxPorts);
  LogMessage("Calling StartSession(%s,%s,%s,%s,%s)", t.mod_number.c_str(), t.mod_extension.c_str(),
             t.number.c_str(), t.extension.c_str(), t.session.c_str());
  // Each request escapes its own copy of the note.
  std::string note = t.note;
  int leg = kNewConference;
  int result = m_pMessage->StartConference(t.mod_number.c_str(), t.mod_extension.c_str(), t.number.c_str(),
                                           t.extension.c_str(), t.session.c_str(), note, &leg);
  if (result == KTMSGERR_OK && leg != kNewConference) {
    // The session client found a conference running and added the party to it.
    LogMessage("AddParticipant() succeeded");
    PartyPlaced(*this, t.data_id, leg);
    StartDialReportTimer();
    UpdateHint();
    return;
  }
  switch (result) {
    case KTMSGERR_OK:
      StartSent(t.data_id);
      return;
    case KTMSGERR_INPROGRESS: {
      LogMessage("StartSession() failed: INPROGRESS / Calling AddParticipant() instead");
      LogMessage("AddParty(%s,%s,&callId,%s,%s,%s) called... (OnStartbut())", t.number.c_str(),
                 t.extension.c_str(), t.mod_number.c_str(), t.mod_extension.c_str(), t.session.c_str());
      note = t.note;
      leg = 0;
      result = m_pMessage->AddParty(t.number.c_str(), t.extension.c_str(), &leg, t.mod_number.c_str(),
                                    t.mod_extension.c_str(), t.session.c_str(), note);
      if (result == KTMSGERR_OK) {
        LogMessage("AddParticipant() succeeded");
        PartyPlaced(*this, t.data_id, leg);
        StartDialReportTimer();
        UpdateHint();
        return;
      }
      LogRequestFailure("AddParticipant", RequestKind::kDial, result);
      break;
    }
    case KTMSGERR_CONNECTIONERR:
      LogMessage("StartSession() failed: IP Connecton Lost");
      EnableStart(true);
      WarnNetwork(
          "Your call cannot be completed because there was an error connecting to the network.\n"
          "Please verify your Internet connection and try again.");
      return;
    default:
      LogRequestFailure("StartSession", RequestKind::kDial, result);
      break;
  }
  // Refused: nothing was dialled; Start comes back and the row says why.
  EnableStart(true);
  ShowDialRefused(t.data_id, result);
}

void CDialout::OnDialbut() {
  if (m_pMessage->GetConnectionState() == kStateLoggedOut) {
    LogInFirst();
    return;
  }
  EnableDial(false);
  const int row = m_partyList.GetSelectedRow();
  if (row < 0) {
    ClearSelection();
    UpdateHint();
    return;
  }
  const int status = m_partyList.GetStatus(row);
  if (IsActiveStatus(status)) return;
  // An off row with a leg has been dialled and waits for the network's
  // first report (Ctrl+D reaches here while Dial is disabled): a second
  // request would call the party twice.
  if (status == kt::client::kPartyOff && m_partyList.GetCallId(row) != 0) return;
  const int limit = m_pMainWnd->m_nMaxPorts;
  LogMessage("max_ports=%d", limit);
  if (limit > 0 && m_partyList.CountActive() > limit) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Account restrictions prevent you from conferencing more than %d parties at a time.\n\n"
                  " You must drop at least one party before dialing the selected contact.",
                  limit);
    MessageBox(text, "Conference Participant Limit Reached", MB_OK | MB_ICONWARNING);
    return;
  }
  DialTarget t;
  if (!LookUpParty(t)) {
    EnableDial(true);
    return;
  }
  LogMessage("Calling AddParty(%s,%s,&callId,%s,%s,%s)", t.number.c_str(), t.extension.c_str(),
             t.mod_number.c_str(), t.mod_extension.c_str(), t.session.c_str());
  std::string note = t.note;
  int leg = 0;
  int result = m_pMessage->AddParty(t.number.c_str(), t.extension.c_str(), &leg, t.mod_number.c_str(),
                                    t.mod_extension.c_str(), t.session.c_str(), note);
  if (result == KTMSGERR_NOSESSION) {
    LogMessage("AddParty() failed: NOSESSION / Calling StartConference() instead");
    LogMessage("StartSession(%s,%s,%s,%s,%s) called... (OnDialbut())", t.mod_number.c_str(),
               t.mod_extension.c_str(), t.number.c_str(), t.extension.c_str(), t.session.c_str());
    note = t.note;
    leg = kNewConference;
    result = m_pMessage->StartConference(t.mod_number.c_str(), t.mod_extension.c_str(), t.number.c_str(),
                                         t.extension.c_str(), t.session.c_str(), note, &leg);
    if (result == KTMSGERR_OK) {
      LogMessage("StartSession() succeeded");
      if (leg == kNewConference) leg = 1;
    } else {
      LogRequestFailure("StartSession", RequestKind::kDial, result);
    }
  } else if (result == KTMSGERR_CONNECTIONERR) {
    LogMessage("AddParticipant() failed: IP Connecton Lost");
    EnableDial(true);
    WarnNetwork(kDialNetworkProblem);
    return;
  } else if (result != KTMSGERR_OK) {
    LogRequestFailure("AddParticipant", RequestKind::kDial, result);
  }
  if (result != KTMSGERR_OK) {
    // Refused: nothing was dialled; Dial comes back and the row says why.
    EnableDial(true);
    ShowDialRefused(t.data_id, result);
    return;
  }
  if (leg == 1) {
    // The session client started the conference with the party (leg 1 is a
    // start's party; a dial into a conference gets leg 2 or above).
    StartSent(t.data_id);
    return;
  }
  PartyPlaced(*this, t.data_id, leg);
  StartDialReportTimer();
  UpdateHint();
}

void CDialout::ShowDialRefused(int data_id, int result) {
  // Never a dialling status: nothing would end it, and while it stood no
  // other party could be dialled.
  switch (result) {
    case KTMSGERR_TIMEOUT:
      SetPartyStatus(m_partyList, data_id, kt::client::kPartyTimedOut);
      break;
    case KTMSGERR_INVALIDPHONENUM:
      MessageBox("The called phone number is invalid.", "Invalid Phone Number", MB_OK | MB_ICONWARNING);
      break;
    case KTMSGERR_CONNECTIONERR:
      SetPartyStatus(m_partyList, data_id, kt::client::kPartyOff);
      WarnNetwork(kDialNetworkProblem);
      break;
    default:
      SetPartyStatus(m_partyList, data_id, kt::client::kPartyOff);
      MessageBox(kDialRefused, "Call Not Completed", MB_OK | MB_ICONWARNING);
      break;
  }
  UpdateHint();
}

void CDialout::AddToLastDialed(int data_id) {
  const int record = m_groupList.FindByDataId(data_id);
  if (record < 0) return;
  kt::console::GroupItem copy = m_groupList.Item(record);
  copy.data_id = NextDataId();
  copy.groups = kt::console::kGroupLastDialed;
  m_groupList.AddParty(std::move(copy));
}

bool CDialout::DialUnderWay() {
  // A start waits, or one cancelled or given up is still to be settled.
  if (m_start.Unsettled() || m_partyList.IsDialing()) return true;
  // A row still off that holds a leg was dialled and waits for the network's
  // first report.
  for (int row = 0; row < m_partyList.GetCount(); ++row) {
    if (m_partyList.GetStatus(row) == kt::client::kPartyOff && m_partyList.GetCallId(row) != 0) return true;
  }
  return false;
}

void CDialout::DialSelectedParty(int* pending_flag) {
  const int row = m_partyList.GetSelectedRow();
  const bool idle =
      row >= 0 && !IsActiveStatus(m_partyList.GetStatus(row)) && m_partyList.GetCallId(row) == 0;
  if (m_pMainWnd->m_bLoginCompleting || m_pMessage->GetConnectionState() != kStateLoggedIn) {
    // A dial asked for while logged out waits for the log-in in its turn, so
    // that a later request does not take its place.
    if (idle && pending_flag != nullptr && *pending_flag != 0) HoldDial(row);
    return;
  }
  if (pending_flag != nullptr) *pending_flag = 0;
  if (idle) {
    if (DialUnderWay() || !m_heldDials.empty()) {
      // A start waits for its first report (another Start now would replace
      // that conference), a party is dialling, or parties asked for earlier
      // wait: the party is dialled in its turn, one at a time.
      HoldDial(row);
    } else if (m_partyList.CountActive() > 0) {
      OnDialbut();
    } else {
      OnStartbut();
    }
  }
  DialHeldParties();
}

void CDialout::HoldDial(int row) {
  if (row < 0 || row >= m_partyList.GetCount()) return;
  const int data_id = m_partyList.GetDataId(row);
  // A dial held while a conference runs or starts is for that conference;
  // one held while a start is queued is for the queued start's.
  if (m_heldDials.empty()) m_bHeldForConference = m_bHeldConferenceUp = false;
  if (StartPending() || m_partyList.CountActive() > 0) m_bHeldForConference = true;
  if (m_partyList.CountActive() > 0) m_bHeldConferenceUp = true;
  if (std::find(m_heldDials.begin(), m_heldDials.end(), data_id) != m_heldDials.end()) return;
  m_heldDials.push_back(data_id);
  if (m_pMessage->GetConnectionState() != kStateLoggedIn) {
    LogMessage("Dial of party %d held until the log-in has completed (HoldDial())", data_id);
  } else if (StartPending()) {
    LogMessage("Dial of party %d held until the conference is up (HoldDial())", data_id);
  } else if (m_start.Unsettled()) {
    LogMessage("Dial of party %d held until the %s start is settled (HoldDial())", data_id,
               StartPhaseName(m_start.Phase()));
  } else {
    LogMessage("Dial of party %d held until no party is dialling (HoldDial())", data_id);
  }
}

void CDialout::DialHeldParties() {
  if (m_heldDials.empty()) {
    m_bHeldForConference = m_bHeldConferenceUp = false;
    return;
  }
  if (m_start.Waiting()) {
    m_bHeldForConference = true;
    return;
  }
  // No start before the one cancelled or given up is settled: its answer
  // would be taken for the new one's.
  if (m_start.Unsettled()) return;
  if (m_pMessage->GetConnectionState() != kStateLoggedIn || m_pMainWnd->m_bLoginCompleting) return;
  if (m_partyList.CountActive() > 0) {
    m_bHeldForConference = true;
    m_bHeldConferenceUp = true;
  } else if (m_bHeldForConference && m_start.Queued() == 0) {
    DropHeldDials(m_bHeldConferenceUp ? HeldDropReason::kEnded : HeldDropReason::kNotStarted,
                  "DialHeldParties()");
    return;
  }
  // One party at a time, in the order the requests came: the next once the
  // one dialling has ended, been cancelled or been refused.
  while (!m_heldDials.empty() && !DialUnderWay()) {
    const int data_id = m_heldDials.front();
    m_heldDials.erase(m_heldDials.begin());
    const int row = m_partyList.FindByDataId(data_id);
    if (row < 0 || IsActiveStatus(m_partyList.GetStatus(row)) || m_partyList.GetCallId(row) != 0) continue;
    const bool start = m_partyList.CountActive() == 0;
    // The set-up dialog comes first: the parties stay held meanwhile.
    if (start && kt::console::IsModeratorSetupIncomplete()) {
      m_heldDials.insert(m_heldDials.begin(), data_id);
      break;
    }
    LogMessage("Dialling held party %d (DialHeldParties())", data_id);
    m_partyList.SelectParty(row);
    if (start) {
      OnStartbut();
      // The parties still held wait for this conference.
      if (StartPending()) m_bHeldForConference = true;
    } else {
      OnDialbut();
    }
  }
  // A queued start whose party was skipped (gone, or called since) is no
  // longer waiting.
  const int queued = m_start.Queued();
  if (queued != 0 && std::find(m_heldDials.begin(), m_heldDials.end(), queued) == m_heldDials.end())
    m_start.Queue(0);
  if (m_heldDials.empty()) m_bHeldForConference = m_bHeldConferenceUp = false;
}

namespace {

// At most this many parties are named in the box; the rest are counted.
constexpr std::size_t kNamedDropsMax = 10;

const char* DropLogText(HeldDropReason why) {
  switch (why) {
    case HeldDropReason::kNotStarted:
      return "the conference did not start";
    case HeldDropReason::kNewConference:
      return "a new conference starts";
    case HeldDropReason::kCancelled:
      return "the call is cancelled";
    case HeldDropReason::kEnded:
      return "the conference has ended";
    case HeldDropReason::kExit:
      return "the program ends";
  }
  return "";
}

const char* DropBoxText(HeldDropReason why) {
  switch (why) {
    case HeldDropReason::kNotStarted:
      return "The conference did not start, so these parties were not called:";
    case HeldDropReason::kNewConference:
      return "A new conference was started, so these parties were not called:";
    case HeldDropReason::kCancelled:
      return "The call was cancelled, so these parties were not called:";
    case HeldDropReason::kEnded:
    case HeldDropReason::kExit:
      return "The conference has ended, so these parties were not called:";
  }
  return "";
}

}  // namespace

void CDialout::DropHeldDials(HeldDropReason why, const char* caller) {
  NameDroppedDials(TakeHeldDials(), why, caller);
}

std::vector<int> CDialout::TakeHeldDials() {
  // Taken before any box: its message loop may run reports that hold or
  // dial again.
  std::vector<int> dropped;
  dropped.swap(m_heldDials);
  m_bHeldForConference = m_bHeldConferenceUp = false;
  m_start.Queue(0);  // a queued start is a held dial too
  return dropped;
}

void CDialout::NameDroppedDials(const std::vector<int>& dropped, HeldDropReason why, const char* caller) {
  if (dropped.empty()) return;
  LogMessage("%zu held dial(s) dropped: %s (%s)", dropped.size(), DropLogText(why), caller);
  std::string names;
  std::size_t named = 0;
  std::size_t unnamed = 0;
  for (const int data_id : dropped) {
    const int row = m_partyList.FindByDataId(data_id);
    // A party no longer listed, or called since, lost nothing.
    if (row < 0 || IsActiveStatus(m_partyList.GetStatus(row)) || m_partyList.GetCallId(row) != 0) continue;
    if (named == kNamedDropsMax) {
      ++unnamed;
      continue;
    }
    std::string name;
    m_partyList.GetName(row, name);
    LogMessage("Held dial of party %d not made (DropHeldDials())", data_id);
    names += name + "\n";
    ++named;
  }
  if (named == 0 || why == HeldDropReason::kExit || !m_hWnd) return;
  std::string text = std::string(DropBoxText(why)) + "\n\n" + names;
  if (unnamed > 0) text += "and " + std::to_string(unnamed) + " more\n";
  text += "\nPlease try your call again.";
  MessageBox(text.c_str(), "Call Not Completed", MB_OK | MB_ICONWARNING);
}
