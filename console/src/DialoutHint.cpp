// The hint line in the main window's status pane, the start-dial timer that
// gives up on a conference start the network never reported, and the check
// that the moderator's set-up is complete.
#include <cstring>
#include <string>

#include "CallControl.h"
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/PartyStatus.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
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
constexpr char kSelectParty[] = "Select a party and click Dial to call them";
constexpr char kCancelDial[] = "Click Cancel Dial to cancel this call";

// The hint for the selected row of status `status`.
const char* RowHint(int status, bool dialing) {
  switch (status) {
    case kPartyOn:
      return "Click Drop to disconnect this party";
    case kPartyDialing:
    case kPartyUnavailable:
    case kPartyBusy:
      return kCancelDial;
    case kPartyDropped:
    case kPartyHungUp:
      return "Click Dial to call this party again";
    case kPartyHold:
      return "Click Hold to restore this party";
    case kPartyMute:
      return "Click UnMute to restore this party";
    case kPartyUnknown:
      return "";
    case kPartyTimedOut:
      return "Please try your call again";
    default:
      return dialing ? kCancelDial : "Click Dial to call the party";
  }
}

// The hint with no row selected, for `rows` rows and `active` parties
// active (the moderator included).
const char* ListHint(int rows, int active) {
  if (rows == 0) return kAddParty;
  if (rows == 1) return active == 1 ? "Click End Call to end your conference" : kAddParty;
  if (active == 0) return kSelectParty;
  if (active == 2) return rows > 2 ? kSelectParty : kAddParty;
  return active == rows ? kAddParty : kSelectParty;
}

void ShowWaitCursor(bool wait) {
  static const HCURSOR wait_cursor = LoadCursor(nullptr, IDC_WAIT);
  static const HCURSOR arrow_cursor = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(wait ? wait_cursor : arrow_cursor);
}

}  // namespace

void CDialout::UpdateHint() {
  if (m_pMessage->GetConnectionState() != kStateLoggedIn) return;
  const int row = m_partyList.GetSelectedRow();
  const char* hint = row >= 0 ? RowHint(m_partyList.GetStatus(row), m_partyList.IsDialing())
                              : ListHint(m_partyList.GetCount(), m_partyList.CountActive());
  m_pMainWnd->SetMiscInfo(hint);
}

void CDialout::StartStartDialTimer() {
  if (m_nStartDialTimer == 0) {
    LogMessage("DEBUG: Start dial timer started");
    m_nStartDialTimer = SetTimer(kt::console::kStartDialTimer, kt::console::kStartDialMs);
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

void CDialout::OnTimer(UINT_PTR nIDEvent) {
  if (m_nStartDialTimer != 0 && nIDEvent == m_nStartDialTimer) {
    LogMessage("DEBUG: Start dial timer fired");
    StopStartDialTimer();
    StartDialFailed();
  }
  CDialog::OnTimer(nIDEvent);
}

void CDialout::StartDialFailed() {
  const int row = m_partyList.GetSelectedRow();
  if (row >= 0 && m_partyList.GetStatus(row) == kPartyOff) {
    m_partyList.SetCallId(row, 0);
    LogMessage("Dial request cancelled... (StartDialFailed())");
    WarnNetwork(
        "Your call could not be completed because there was an error connecting to the network.\n"
        "Please verify your Internet connection and try again.");
  }
  SetIdleButtons();
  UpdateHint();
}
