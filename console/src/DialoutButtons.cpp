// The conference panel's call buttons: the single operations (each touches
// only the controls it names), the button sets and the selection's button
// rule. Remove All is never shown: every operation that sets its enable
// state keeps it hidden.
#include <algorithm>

#include "client/TessarovalDlg.h"
#include "console/Dialout.h"

using namespace kt::console;
using kt::client::PartyStatus;

namespace {

// Item may yield no window for an ID, so both helpers do nothing on null rather than dereference
// it.
void Show(CWnd* control, bool show) {
  if (control) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void Enable(CWnd* control, bool enable) {
  if (control) control->EnableWindow(enable ? TRUE : FALSE);
}

}  // namespace

// Start and Dial share one place: with start true, Dial is hidden and disabled and Start is shown
// and enabled, and false does the reverse; Cancel Dial is hidden either way.
void CDialout::ShowStartOrDial(bool start) {
  CWnd* start_button = Item(IDC_START);
  CWnd* dial = Item(IDC_DIAL);
  Show(Item(IDC_CANCEL_DIAL), false);
  Show(start ? dial : start_button, false);
  Enable(start ? dial : start_button, false);
  Show(start ? start_button : dial, true);
  Enable(start ? start_button : dial, true);
}

void CDialout::ShowCancelDial(bool show) {
  if (!show) {
    Show(Item(IDC_CANCEL_DIAL), false);
    return;
  }
  // Showing Cancel Dial through this path stops the start-dial timer first; hiding touches only
  // the Cancel Dial button.
  StopStartDialTimer();
  ShowCancelDialButton();
}

void CDialout::ShowCancelDialButton() {
  CWnd* cancel = Item(IDC_CANCEL_DIAL);
  // While Cancel Dial shows, the edit-party menu is turned off, and Start and Dial are both hidden
  // so only Cancel Dial occupies their place.
  if (m_pMainWnd) m_pMainWnd->EnableEditPartyMenu(0);
  Show(Item(IDC_START), false);
  Show(Item(IDC_DIAL), false);
  Show(cancel, true);
  Enable(cancel, true);
}

void CDialout::EnableDrop(bool enable) {
  // Drop and Remove are exclusive when enabling: disabling Drop touches only Drop, but enabling it
  // also disables Remove and re-picks Start or Dial.
  if (!enable) {
    Enable(Item(IDC_DROP), false);
    return;
  }
  Enable(Item(IDC_REMOVE), false);
  Enable(Item(IDC_DROP), true);
  // With no active parties, Start is shown; with one or more, Dial is shown.
  ShowStartOrDial(CountActive() == 0);
  if (m_pMainWnd) m_pMainWnd->EnableEditPartyMenu(1);
}

void CDialout::EnableRemove(bool enable) {
  if (!enable) {
    Enable(Item(IDC_REMOVE), false);
    return;
  }
  Enable(Item(IDC_DROP), false);
  Enable(Item(IDC_REMOVE), true);
  if (m_pMainWnd) m_pMainWnd->EnableEditPartyMenu(1);
}

void CDialout::EnableDropAll(bool enable) {
  // Drop All and Remove All are exclusive the same way: enabling Drop All disables Remove All,
  // while disabling it leaves Remove All as it was.
  if (enable) Enable(Item(IDC_REMOVE_ALL), false);
  Enable(Item(IDC_DROP_ALL), enable);
}

void CDialout::EnableRemoveAll(bool enable) {
  if (enable) Enable(Item(IDC_DROP_ALL), false);
  CWnd* remove_all = Item(IDC_REMOVE_ALL);
  Enable(remove_all, enable);
  Show(remove_all, false);
}

void CDialout::ShowMuteOrUnmute(bool mute) {
  CWnd* shown = Item(mute ? IDC_MUTE : IDC_UNMUTE);
  Show(Item(mute ? IDC_UNMUTE : IDC_MUTE), false);
  Show(shown, true);
  Enable(shown, true);
}

void CDialout::ShowHoldOrUnhold(bool hold) {
  CWnd* shown = Item(hold ? IDC_HOLD : IDC_UNHOLD);
  Show(Item(hold ? IDC_UNHOLD : IDC_HOLD), false);
  Show(shown, true);
  Enable(shown, true);
}

void CDialout::ShowRecordOrStop(bool show_record) {
  // This only swaps visibility; EnableRecord sets the enable state of both buttons, so whichever
  // one is shown follows it.
  Show(Item(show_record ? IDC_STOP_RECORD : IDC_RECORD), false);
  Show(Item(show_record ? IDC_RECORD : IDC_STOP_RECORD), true);
}

void CDialout::EnableStart(bool enable) { Enable(Item(IDC_START), enable); }
void CDialout::EnableDial(bool enable) { Enable(Item(IDC_DIAL), enable); }
void CDialout::EnableMute(bool enable) { Enable(Item(IDC_MUTE), enable); }
void CDialout::EnableHold(bool enable) { Enable(Item(IDC_HOLD), enable); }

void CDialout::EnableRecord(bool enable) {
  Enable(Item(IDC_RECORD), enable);
  Enable(Item(IDC_STOP_RECORD), enable);
}

// ---- Button sets -----------------------------------------------------------------------

void CDialout::DisableCallButtons() {
  // Every per-party button is disabled here; Drop All and Remove All are left to the branches
  // below.
  for (UINT id : {IDC_DIAL, IDC_START, IDC_DROP, IDC_REMOVE, IDC_HOLD, IDC_UNHOLD, IDC_MUTE, IDC_UNMUTE,
                  IDC_RECORD, IDC_STOP_RECORD}) {
    Enable(Item(id), false);
  }
  if (m_pMainWnd) m_pMainWnd->EnableEditPartyMenu(0);
  // While a conference runs, Drop All and Record stay usable and the return skips the Remove
  // rules.
  if (CountActive() > 0) {
    EnableDropAll(true);
    EnableRecord(true);
    return;
  }
  if (m_bRecording) StopRecording();
  EnableRecord(false);
  // With no conference, Remove stays available for a selection even though the other call buttons
  // are off.
  if (m_partyList.m_hWnd && m_partyList.GetSelectedCount() > 0) Enable(Item(IDC_REMOVE), true);
  EnableRemoveAll(true);
  // The first call disables Drop All, and this one sets Remove All by row count: for example, a
  // single row leaves Remove All disabled, and three rows enable it.
  EnableRemoveAll(m_partyList.m_hWnd && m_partyList.GetCount() > 1);
}

void CDialout::SetIdleButtons() {
  Enable(&m_partyList, true);
  Enable(&m_moderatorList, true);
  Enable(Item(IDC_ADD), true);
  if (CountActive() > 0) {
    EnableDropAll(true);
    EnableRecord(true);
  } else {
    if (m_bRecording) {
      StopRecording();
      ResetRecordingState();
    }
    EnableRecord(false);
    EnableRemoveAll(true);
    EnableRemoveAll(m_partyList.m_hWnd && m_partyList.GetCount() > 1);
  }
  if (m_partyList.m_hWnd) m_partyList.RefreshButtons();
}

void CDialout::SetStartPendingButtons() {
  for (UINT id : {IDC_ADD, IDC_DIAL, IDC_START, IDC_DROP, IDC_REMOVE, IDC_DROP_ALL, IDC_REMOVE_ALL, IDC_HOLD,
                  IDC_UNHOLD, IDC_MUTE, IDC_UNMUTE, IDC_RECORD, IDC_STOP_RECORD}) {
    Enable(Item(id), false);
  }
  // EnableDropAll(active) either enables Drop All and disables Remove All, or disables Drop All;
  // the party and moderator lists are then disabled until the buttons are reset.
  const bool active = CountActive() > 0;
  EnableDropAll(active);
  if (!active) {
    EnableRemoveAll(false);
    EnableRecord(false);
  }
  Enable(&m_partyList, false);
  Enable(&m_moderatorList, false);
}

void CDialout::DisableMainWindow() {
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->EnableWindow(FALSE);
}

int CDialout::NextDataId() {
  // The counter stays at the highest DataId; past the largest int the lowest free one is handed out.
  const int data_id = m_groupList.FreeDataId(m_nDataId);
  // The counter only grows: if it is 7 and FreeDataId yields 8, it becomes 8; if it yields 3, it
  // stays 7 and 3 is returned.
  m_nDataId = std::max(m_nDataId, data_id);
  return data_id;
}

// ---- The selection's button rule ---------------------------------------------------------

void CDialout::ApplyButtonRule(bool click) {
  if (!m_partyList.m_hWnd) return;
  // A click is ignored while the list reports a dial in progress.
  if (click && m_partyList.IsDialing()) return;
  if (StartPending() || (!click && !m_partyList.IsWindowEnabled())) {
    // A start waits for its answer (or the list for a dial's first report):
    // Cancel Dial, whichever row is selected. A refresh is no report, so the
    // start-dial timer keeps watching.
    ShowCancelDialButton();
    UpdateHint();
    return;
  }
  const int selected = static_cast<int>(m_partyList.GetSelectedCount());
  // With several rows selected, all call buttons go off, and only a click brings Remove back.
  if (selected > 1) {
    DisableCallButtons();
    if (click) EnableRemove(true);
    return;
  }
  if (selected == 1) {
    // A single selection follows the status of its row.
    ApplyRowRule(m_partyList.GetStatus(m_partyList.GetSelectedRow()), click);
  } else if (!click) {
    // Nothing selected: nothing for the party buttons to act on (the end of
    // a conference leaves Drop, Mute and Hold as the last selection had them),
    // and Start or Dial as the conference is, greyed as at start.
    ShowStartOrDial(CountActive() == 0);
    DisableCallButtons();
  }
  UpdateHint();
}

void CDialout::ApplyRowRule(int status, bool click) {
  // Record is shown when not recording and Stop Record when recording.
  ShowRecordOrStop(m_bRecording == 0);
  switch (status) {
    case kt::client::kPartyOn:
      EnableDrop(true);
      EnableDial(false);
      ShowMuteOrUnmute(true);
      ShowHoldOrUnhold(true);
      EnableRecord(true);
      // The !click guards let a refresh also set Drop All or Record, while a click leaves them as
      // they are.
      if (!click) EnableDropAll(true);
      return;
    case kt::client::kPartyDialing:
    case kt::client::kPartyUnavailable:
    case kt::client::kPartyBusy:
      // Dialling, unavailable and busy rows all show Cancel Dial, which also stops the start-dial
      // timer.
      ShowCancelDial(true);
      if (!click) EnableRecord(false);
      return;
    case kt::client::kPartyHold:
      EnableDrop(true);
      EnableDial(false);
      ShowHoldOrUnhold(false);
      ShowMuteOrUnmute(true);
      EnableMute(false);
      if (!click) EnableRecord(true);
      return;
    case kt::client::kPartyMute:
      EnableDrop(true);
      EnableDial(false);
      ShowMuteOrUnmute(false);
      ShowHoldOrUnhold(true);
      EnableHold(false);
      if (!click) EnableRecord(true);
      return;
    // Any other status, such as an idle row, gets Start or Dial by whether a conference runs,
    // Remove (which disables Drop), and Mute and Hold shown but greyed.
    default: {
      const bool active = CountActive() > 0;
      ShowStartOrDial(!active);
      if (!active) {
        EnableRemoveAll(true);
        // This repeats the two-step from DisableCallButtons: Drop All goes off, then Remove All
        // follows whether more than one row is listed.
        EnableRemoveAll(m_partyList.GetCount() > 1);
      }
      EnableRemove(true);
      ShowMuteOrUnmute(true);
      ShowHoldOrUnhold(true);
      EnableMute(false);
      EnableHold(false);
    }
  }
}

// ---- The LOADING panel ---------------------------------------------------------------------

void CDialout::ShowLoadingPanel(int show) {
  // A nonzero show hides the call list behind the loading controls and progress bar; zero swaps
  // them back.
  Show(Item(IDC_CALL_LIST), show == 0);
  for (UINT id : {IDC_LOADING, IDC_LOADING_ABOVE, IDC_LOADING_LEFT, IDC_LOADING_RIGHT, IDC_LOADING_BELOW,
                  IDC_PROGRESS}) {
    Show(Item(id), show != 0);
  }
}

void CDialout::SetProgressRange(int low, int high, int step) {
  CWnd* bar = Item(IDC_PROGRESS);
  if (!bar) return;
  // PBM_SETRANGE carries low in the low word and high in the high word, so both must fit
  // 0..0xFFFF: for example, low 0 and high 500 packs to 0x01F40000.
  if (low >= 0 && high >= 0 && low <= 0xFFFF && high <= 0xFFFF) {
    const auto packed = static_cast<LPARAM>((static_cast<DWORD>(high) << 16) | static_cast<DWORD>(low));
    bar->SendMessage(PBM_SETRANGE, 0, packed);
  } else {
    // A list of more records than 16 bits hold keeps its whole range.
    bar->SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
  }
  // The step is set on either path.
  bar->SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step));
}

void CDialout::StepProgress() {
  if (CWnd* bar = Item(IDC_PROGRESS)) bar->SendMessage(PBM_STEPIT);
}

void CDialout::SetProgressPos(int position) {
  if (CWnd* bar = Item(IDC_PROGRESS)) bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(position));
}

void CDialout::InvalidateModeratorArea() {
  CWnd* button = Item(IDC_MODERATOR_BUTTON);
  if (!button) return;
  RECT area{};
  RECT client{};
  button->GetWindowRect(&area);
  // GetWindowRect gives screen coordinates, so they are converted before mixing with the client
  // rectangle.
  ScreenToClient(&area);
  GetClientRect(&client);
  // The invalidated strip runs from the button's right edge to the client's right edge, and from
  // the client top down to the button's bottom.
  area.left = area.right;
  area.right = client.right;
  area.top = client.top;
  InvalidateRect(&area);
}

void CDialout::InvalidateBottomArea() {
  CWnd* border = Item(IDC_LIST_BORDER_BOTTOM);
  if (!border) return;
  RECT area{};
  RECT client{};
  border->GetWindowRect(&area);
  ScreenToClient(&area);
  GetClientRect(&client);
  // The invalidated area is the full client width from the top of the bottom border down to the
  // client bottom.
  client.top = area.top;
  InvalidateRect(&client);
}
