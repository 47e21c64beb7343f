// The hint line in the main window's status pane, the panel's timers (the
// dial report timer gives up on a dial into a running conference that the
// network never reports; what becomes of a given-up dial that the network
// reports after all), and the check that the moderator's set-up is complete.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CallControl.h"
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/PartyStatus.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "kelmo/ProtocolTypes.h"
#include "win32/cursor.h"
#include "win32/images.h"

using namespace kt::client;

namespace kt::console {

bool IsModeratorSetupIncomplete() {
  CTessarovalDlg* main = kt::client::TheMainWindow();
  if (main == nullptr) return false;
  char name[128] = {};
  main->GetModeratorName(name, sizeof name);
  if (std::strstr(name, "Your Name") != nullptr) return true;
  char number[64] = {};
  main->GetModeratorPhone(number, sizeof number);
  std::string callback = number;
  if (ValidatePhoneNumber(callback) != kValid) return true;
  return main->m_bSetupRequired == 1;
}

}  // namespace kt::console

namespace {

constexpr char kAddParty[] = "Click 'Add' to add a new party";
constexpr char kCancelDial[] = "Click Cancel Dial to cancel this call";

// Every hint that names a button names the one shown: Start stands for Dial
// while no party is active, and a held party's button reads Unhold.

// The hint for the selected row of status `status`; `start` while the
// Start button stands for Dial (no party is active).
const char* RowHint(int status, bool dialing, bool start) {
  switch (status) {
    case kPartyOn:
      return "Click Drop to disconnect this party";
    case kPartyDialing:
    case kPartyUnavailable:
    case kPartyBusy:
      return kCancelDial;
    case kPartyDropped:
    case kPartyHungUp:
      return start ? "Click Start to call this party again" : "Click Dial to call this party again";
    case kPartyHold:
      return "Click Unhold to restore this party";
    case kPartyMute:
      return "Click UnMute to restore this party";
    case kPartyUnknown:
      return "";
    case kPartyTimedOut:
      return "Please try your call again";
    default:
      if (dialing) return kCancelDial;
      return start ? "Click Start to call the party" : "Click Dial to call the party";
  }
}

// The hint with no row selected, for `rows` rows and `active` parties
// active (the moderator included).
const char* ListHint(int rows, int active) {
  const char* const select_party = active == 0 ? "Select a party and click Start to call them"
                                               : "Select a party and click Dial to call them";
  if (rows == 0) return kAddParty;
  if (rows == 1) return active == 1 ? "Click End Call to end your conference" : kAddParty;
  if (active == 0) return select_party;
  if (active == 2) return rows > 2 ? select_party : kAddParty;
  return active == rows ? kAddParty : select_party;
}

}  // namespace

void CDialout::UpdateHint() {
  if (m_pMessage->GetConnectionState() != kStateLoggedIn) return;
  const int row = m_partyList.GetSelectedRow();
  const int active = m_partyList.CountActive();
  // While a start waits Cancel Dial stands for it, whichever row is selected.
  const char* hint = StartPending() ? kCancelDial
                     : row >= 0 ? RowHint(m_partyList.GetStatus(row), m_partyList.IsDialing(), active == 0)
                                : ListHint(m_partyList.GetCount(), active);
  m_pMainWnd->SetMiscInfo(hint);
}

void CDialout::StartDialReportTimer() {
  // Each dial restarts it: every dial waits at least the full time.
  if (m_nDialReportTimer != 0) KillTimer(m_nDialReportTimer);
  m_nDialReportTimer = SetTimer(kt::console::kDialReportTimer, kt::console::kStartDialMs);
}

void CDialout::OnTimer(UINT_PTR nIDEvent) {
  if (m_nStartDialTimer != 0 && nIDEvent == m_nStartDialTimer) {
    LogMessage("DEBUG: Start dial timer fired");
    StopStartDialTimer();
    StartDialFailed();
  } else if (m_nDialReportTimer != 0 && nIDEvent == m_nDialReportTimer) {
    KillTimer(m_nDialReportTimer);
    m_nDialReportTimer = 0;
    // A pending start is the start-dial timer's to give up.
    if (!StartPending() && ReleaseUnreportedDials("OnTimer()")) {
      SetIdleButtons();
      UpdateHint();
      DialHeldParties();  // the given-up dial no longer holds back the next
    }
  } else if (m_nLateStartTimer != 0 && nIDEvent == m_nLateStartTimer) {
    LogMessage("The %s start is not answered: it counts as lost (OnTimer())",
               kt::console::StartPhaseName(m_start.Phase()));
    EndLateStartWait();
    m_start.End();
    StartSettled("OnTimer()");
  } else {
    OnRestartTimers(nIDEvent);
  }
  CDialog::OnTimer(nIDEvent);
}

bool CDialout::ReleaseUnreportedDials(const char* caller) {
  // By DataId: the list re-sorts under the changes. The selected row is not
  // the test: a request may have selected another party since the dial.
  std::vector<std::pair<int, int>> unreported;  // DataId, leg
  for (int row = 0; row < m_partyList.GetCount(); ++row) {
    if (m_partyList.GetStatus(row) == kPartyOff && m_partyList.GetCallId(row) != 0) {
      unreported.emplace_back(m_partyList.GetDataId(row), m_partyList.GetCallId(row));
    }
  }
  for (const auto& [data_id, leg] : unreported) {
    kt::console::SetPartyCallId(m_partyList, data_id, 0);
    // The service may still carry the dial out: its report finds the party.
    m_givenUpLegs[leg] = data_id;
    LogMessage("Dial request cancelled... (%s)", caller);
  }
  if (unreported.empty()) return false;
  // The box runs a message loop: a late report that joins a leg back to its
  // row closes it (CloseDialWarning).
  m_bDialWarningUp = true;
  WarnNetwork(kt::console::kDialNetworkProblem);
  m_bDialWarningUp = false;
  return true;
}

void CDialout::CloseDialWarning() {
  if (!m_bDialWarningUp) return;
  const HWND box = ::FindWindowA(nullptr, "Network Connection Problem");
  if (box == nullptr) return;
  LogMessage("The dial given up is under way after all: its warning is closed");
  ::PostMessageA(box, WM_COMMAND, IDOK, 0);
}

bool CDialout::TakeBackGivenUpLeg(int leg, int call_state) {
  const auto given_up = m_givenUpLegs.find(leg);
  if (given_up == m_givenUpLegs.end()) return false;
  const int data_id = given_up->second;
  if (call_state == KTSTATUS_LEGDROPPED) {
    LogMessage("LegID=%d: the dial given up for party %d has ended", leg, data_id);
    m_givenUpLegs.erase(given_up);
    return false;
  }
  const int row = m_partyList.FindByDataId(data_id);
  if (row >= 0 && m_partyList.GetStatus(row) == kPartyOff && m_partyList.GetCallId(row) == 0) {
    LogMessage("LegID=%d: the dial given up for party %d is reported after all; its row takes the leg back",
               leg, data_id);
    m_partyList.SetCallId(row, leg);
    m_givenUpLegs.erase(given_up);
    CloseDialWarning();
    return true;
  }
  // Dialled again since, or gone from the list: the row cannot show this leg.
  LogMessage(
      "LegID=%d: the dial given up for party %d is reported after all; RemoveParticipant(%d) called...", leg,
      data_id, leg);
  const int result = m_pMessage->RemoveParty(leg);
  if (result == KTMSGERR_OK) {
    m_givenUpLegs.erase(given_up);
  } else {
    // Kept: the leg's next report tries again.
    kt::console::LogRequestFailure("RemoveParty", kt::console::RequestKind::kLeg, result);
  }
  return false;
}
