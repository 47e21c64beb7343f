// The main window's status strip (Log In / Log Out, hook and recording
// indicators, status pane), its tooltips, and the refit of the conference
// panel after a change of size, view or activation.
#include <cstring>

#include "afx/dc.h"
#include "client/LogMessage.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

namespace {

// The recording indicator's two blink phases: its mark (a dot) lit, then
// dimmed to a ring; the word stays.
constexpr char kRecordingLit[] = "\xE2\x97\x8F Recording";
constexpr char kRecordingDimmed[] = "\xE2\x97\x8B Recording";

}  // namespace

// A hidden pane is also disabled, so it takes no input while unseen.
void CTessarovalDlg::ShowPane(int id, bool show) {
  CWnd* control = GetDlgItem(id);
  if (!control) return;
  control->ShowWindow(show ? SW_SHOW : SW_HIDE);
  control->EnableWindow(show);
}

void CTessarovalDlg::SetCallStatus(const char* text) {
  // Only the exact text "Off Hook" shows the off-hook pane. Any other text, null included, shows
  // the on-hook one, so "Logged Out" and "Logged In" both show on-hook.
  SetHookState(text && std::strcmp(text, "Off Hook") == 0 ? 1 : 0);
}

void CTessarovalDlg::SetMiscInfo(const char* text) {
  // While an automatic update runs, its notice replaces whatever text is passed. UpdateWindow then
  // repaints the pane at once instead of waiting for the queue.
  const char* shown = m_bAutoUpdateRunning ? "Downloading software update..." : (text ? text : "");
  SetDlgItemText(IDC_STATUS_PANE, shown);
  if (CWnd* pane = GetDlgItem(IDC_STATUS_PANE)) pane->UpdateWindow();
}

// The first and third arguments are ignored. If both flags are set, the logged-in text wins
// because it is applied last.
void CTessarovalDlg::ShowLoginState(int, int logged_out, int, int logged_in) {
  if (logged_out) {
    SetCallStatus("Logged Out");
    SetMiscInfo("Please Log In");
  }
  if (logged_in) {
    SetCallStatus("Logged In");
    SetMiscInfo("");
  }
}

// Exactly one of the Log In and Log Out buttons is shown.
void CTessarovalDlg::ShowLogInButton(int show) {
  ShowPane(IDC_LOGIN, show != 0);
  ShowPane(IDC_LOGOUT, show == 0);
}

void CTessarovalDlg::SetHookState(int off_hook) {
  ShowPane(IDC_OFFHOOK, off_hook != 0);
  ShowPane(IDC_ONHOOK, off_hook == 0);
}

void CTessarovalDlg::ShowRecordingState(int recording, int stopped) {
  // While recording, the indicator says so steadily: its blink (the second
  // argument set every other phase) dims its mark, and never shows the
  // "Not Recording" indicator, which would read as the opposite state.
  const bool on = recording != 0;
  if (CWnd* indicator = GetDlgItem(IDC_RECORDING_ON)) {
    // The text changes only while recording. When recording is off, the text is left as it was and
    // only hidden.
    if (on) indicator->SetWindowText(stopped ? kRecordingDimmed : kRecordingLit);
    indicator->ShowWindow(on ? SW_SHOW : SW_HIDE);
  }
  // Exactly one of the two indicators is visible at any time.
  if (CWnd* indicator = GetDlgItem(IDC_RECORDING_OFF)) indicator->ShowWindow(on ? SW_HIDE : SW_SHOW);
}

HMENU CTessarovalDlg::FindMenuBarPopup(const char* text) const {
  const HMENU bar = m_menu.m_hMenu;
  // Without a menu the count is 0, and nullptr is returned.
  const int count = bar ? ::GetMenuItemCount(bar) : 0;
  for (int i = 0; i < count; ++i) {
    // Titles longer than 63 bytes are cut. The match is by substring and the first hit wins, so
    // "&Edit", with its mnemonic, still matches "Edit".
    char item[64] = {};
    ::GetMenuStringA(bar, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
    if (std::strstr(item, text)) return ::GetSubMenu(bar, i);
  }
  return nullptr;
}

void CTessarovalDlg::EnableEditPartyMenu(int enable) {
  // If no popup's title contains "Edit", nothing is changed.
  if (HMENU edit = FindMenuBarPopup("Edit")) {
    ::EnableMenuItem(edit, ID_EDIT_PARTY, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  }
}

void CTessarovalDlg::RefitPanel() {
  // Nothing is done until the panel's window exists.
  if (!m_pDialout || !m_pDialout->m_hWnd) return;
  m_pDialout->RefitColumns();
  m_pDialout->InvalidateModeratorArea();
  m_pDialout->InvalidateBottomArea();
}

void CTessarovalDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // Minimizing and other size types change nothing. Maximize and restore refit now and mark a
  // refit for the next paint.
  if ((nType != SIZE_MAXIMIZED && nType != SIZE_RESTORED) || !m_pDialout) return;
  m_pDialout->SetMaximized(nType == SIZE_MAXIMIZED);
  m_bRelayoutPending = 1;
  RefitPanel();
}

void CTessarovalDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    // This centres the icon. For example, a client width of 36 with a 32-pixel icon gives (36 - 32
    // + 1) / 2 = 2.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  }
  // The flag is cleared before the refit, so each size change causes one refit at paint time.
  if (m_bRelayoutPending) {
    m_bRelayoutPending = 0;
    RefitPanel();
  }
  CDialog::OnPaint();
}

void CTessarovalDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  if (!m_pDialout || !m_pDialout->m_hWnd) return;
  m_pDialout->InvalidateModeratorArea();
  m_pDialout->InvalidateBottomArea();
  // Column widths are reset only on activation that is not minimized and not during start-up; the
  // columns are refitted in every case.
  if (!m_bStartupInProgress && nState != WA_INACTIVE && !bMinimized) m_pDialout->ResetColumnWidths();
  m_pDialout->RefitColumns();
}

void CTessarovalDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  LogMessage("DEBUG: Detected CTessarovalDlg::OnLButtonUp() event");
  RefitPanel();
  CDialog::OnLButtonUp(nFlags, point);
}

// While minimized, the window's icon serves as the drag image.
HCURSOR CTessarovalDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

BOOL CTessarovalDlg::OnToolTipNotify(UINT, NMHDR* pNMHDR, LRESULT*) {
  auto* tip = reinterpret_cast<TOOLTIPTEXT*>(pNMHDR);
  UINT_PTR id = pNMHDR->idFrom;
  // A tool named by its window handle is turned into its control ID, so the switch below covers
  // both kinds of tool.
  if (tip->uFlags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
  const bool active = AnyPartyActive();
  const char* text = nullptr;
  switch (id) {
    case IDC_LOGIN:
      text = "You are currently logged out. Click here to log in";
      break;
    case IDC_LOGOUT:
      text = "You are currently logged in. Click here to log out";
      break;
    case IDC_ONHOOK:
      text = "You are currently offline. No calls are active";
      break;
    case IDC_OFFHOOK:
      text = m_nPartyView == 1 ? "Only connected parties are shown. Click here to view all parties"
                               : "Your call is active. Click here to view only connected parties";
      break;
    case IDC_RECORDING_OFF:
    case IDC_RECORDING_ON:
      text = !active                     ? "Call recording is off"
             : m_pDialout->IsRecording() ? "Recording in progress. Click here to stop recording this call"
                                         : "Click here to start recording this call";
      break;
    case IDC_CALLTIME:
      // The call-time tip appears only while the timer shows text.
      if (GetDlgItem(IDC_CALLTIME) && GetDlgItem(IDC_CALLTIME)->GetWindowTextLength() > 0) {
        text = "Indicates elapsed call time";
      }
      break;
    case IDC_STATUS_PANE:
      text = "Look here for any helpful tips";
      break;
    default:
      break;
  }
  // For an unlisted control, FALSE leaves the notification to default handling.
  if (!text) return FALSE;
  // The tip is cut to fit szText and always ends with a terminator.
  std::strncpy(tip->szText, text, sizeof tip->szText - 1);
  tip->szText[sizeof tip->szText - 1] = '\0';
  return TRUE;
}
