// The conference panel's party commands: Add with the number-entry combo
// box, the party editor empty, prefilled or for a party, Remove, and the
// moderator set-up.
#include <string>

#include "client/LogMessage.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "win32/list_controls.h"
#include "win32/message_box.h"

using namespace kt::console;

// Selecting from 0 to -1 takes in all of the edit text, and WM_CLEAR deletes that selection, so
// only the typed text is emptied and the list items stay.
void CDialout::ClearQuickDialEdit() {
  CWnd* combo = Item(IDC_QUICK_DIAL);
  if (!combo) return;
  combo->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  combo->SendMessage(WM_CLEAR);
}

// The main window is disabled before the editor opens and is enabled again here only when
// ShowAddPartyDlg reports false.
void CDialout::ShowPartyEditor(const char* name, const char* number) {
  if (!m_pMainWnd) return;
  DisableMainWindow();
  if (!m_pMainWnd->ShowAddPartyDlg(name, number)) m_pMainWnd->EnableWindow(TRUE);
}

// The digits become both the default number and Work 1, with no extensions, in the dial-pad group
// and on the call list. The result is -1 when the list has no window or the name with an empty
// company is already listed.
int CDialout::AddDialPadParty(const std::string& name, const std::string& digits) {
  return AddNewParty(name.c_str(), digits.c_str(), "", digits.c_str(), "", "", "", "", "", "", "", "",
                     kGroupDialPad, 1, "", "", "", "", nullptr);
}

void CDialout::OnAddbut() {
  RenewActivity();
  CWnd* combo = Item(IDC_QUICK_DIAL);
  const std::string typed = combo ? combo->GetWindowTextString() : std::string();
  if (typed.empty()) {
    ClearQuickDialEdit();
    if (!IsDialing()) OpenAddPartyDialog();
    return;
  }
  std::string number = typed;
  // A valid number names its party in formatted form and is stored as normalized digits, so the
  // duplicate check looks up the formatted text with an empty company.
  if (kt::client::ValidatePhoneNumber(number) == kt::client::kValid) {
    std::string name = number;
    kt::client::FormatPhoneNumber(name);
    std::string digits = number;
    kt::client::NormalizePhoneNumber(digits);
    if (FindParty(name.c_str(), "") >= 0) {
      // Already on the list: the editor lets the user make it a party of its own.
      ShowPartyEditor(name.c_str(), typed.c_str());
      ClearQuickDialEdit();
      return;
    }
    const int row = AddDialPadParty(name, digits);
    ClearQuickDialEdit();
    if (IsDialing()) return;
    // A -1 row means the party was not added, so the empty editor opens instead.
    if (row >= 0) {
      SelectParty(row);
    } else {
      OpenAddPartyDialog();
    }
    return;
  }
  // No valid number: never a party by itself, the editor prefilled instead.
  ClearQuickDialEdit();
  if (IsDialing()) return;
  // A leading digit makes the text prefill the number field, so "555x" goes to the number and
  // "Ann" goes to the name.
  if (typed[0] >= '0' && typed[0] <= '9') {
    ShowPartyEditor("", typed.c_str());
  } else {
    ShowPartyEditor(typed.c_str(), "");
  }
}

void CDialout::OnAddNewParty() { OpenAddPartyDialog(); }

void CDialout::OpenAddPartyDialog() {
  RenewActivity();
  if (!m_pMainWnd || IsDialing()) return;
  DisableMainWindow();
  ClearSelection();
  if (!m_pMainWnd->ShowAddPartyDlg(nullptr, nullptr)) m_pMainWnd->EnableWindow(TRUE);
}

void CDialout::EditParty(int data_id) {
  RenewActivity();
  if (!m_pMainWnd) return;
  DisableMainWindow();
  if (!m_pMainWnd->ShowEditPartyDlg(data_id)) m_pMainWnd->EnableWindow(TRUE);
}

void CDialout::OnEditSelected() {
  int data_id = 0;
  if (SelectedDataId(data_id) && data_id != 0) EditParty(data_id);
}

void CDialout::OnRemovebut() {
  RenewActivity();
  // Removal needs a list window, no dial in progress and a selected row.
  if (!m_partyList.m_hWnd || IsDialing() || m_partyList.GetSelectedRow() < 0) return;
  LogMessage("DEBUG: Removing selected calllist contacts...");
  m_partyList.RemoveSelected();
}

void CDialout::OnModeratorSetup() {
  RenewActivity();
  // Any active party blocks the set-up, as well as a dial in progress.
  if (IsDialing() || CountActive() > 0) {
    MessageBox("You cannot change moderator preferences while a conference is in progress.", "Set Up",
               MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!m_pMainWnd) return;
  ClearSelection();
  DisableMainWindow();
  if (!m_pMainWnd->ShowSetupDlg()) m_pMainWnd->EnableWindow(TRUE);
}

// The handling is posted so that it runs after the focus change has finished, when GetFocus
// returns the window that took the focus.
void CDialout::OnQuickDialKillFocus() { PostMessage(WM_QUICKDIAL_FOCUS_LEFT); }

LRESULT CDialout::OnQuickDialFocusLeft(WPARAM, LPARAM) {
  // The Add button reads the typed text itself.
  CWnd* add = Item(IDC_ADD);
  const HWND focus = ::GetFocus();
  if (add && focus && (focus == add->m_hWnd || ::IsChild(add->m_hWnd, focus))) return 0;
  CWnd* combo = Item(IDC_QUICK_DIAL);
  if (combo && (focus == combo->m_hWnd || ::IsChild(combo->m_hWnd, focus))) return 0;  // back already
  // Focus went somewhere other than the Add button or the combo box, so leftover typed text is
  // cleared.
  if (combo && combo->GetWindowTextLength() > 0) ClearQuickDialEdit();
  return 0;
}
