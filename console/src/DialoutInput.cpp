// The conference panel's input: keyboard, the cursor rule, tooltips,
// painting and the logo buttons.
#include <cstdio>
#include <cstring>
#include <string>

#include "afx/win_app.h"
#include "client/LogMessage.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "win32/cursor.h"
#include "win32/images.h"
#include "win32/menu.h"
#include "win32/utf8.h"

using namespace kt::console;

namespace {

// The Add button's tooltip for the combo box's text.
std::string AddTip(const std::string& typed) {
  // An empty box gives the plain tip. Text that validates as a phone number is shown formatted in
  // the tip.
  if (typed.empty()) return "Add a party";
  std::string number = typed;
  if (kt::client::ValidatePhoneNumber(number) == kt::client::kValid) {
    kt::client::FormatPhoneNumber(number);
    return "Click to add " + number + " to your conference";
  }
  // Text that starts with a digit but is no valid number gets the plain tip; any other text, such
  // as a name, is named as typed.
  if (typed[0] >= '0' && typed[0] <= '9') return "Add a party";
  return "Click to add " + typed + " to your conference";
}

}  // namespace

// ---- Keyboard ---------------------------------------------------------------------------

BOOL CDialout::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CDialog::OnCommand(wParam, lParam)) return TRUE;
  // A key of the shared table that the panel has no handler for (Ctrl+C)
  // belongs to the main window, which would have had it without the panel.
  if (lParam == 0 && HIWORD(wParam) == 1 && m_pMainWnd && m_pMainWnd->m_hWnd) {
    // A command with no control handle and notification code 1 came from an accelerator key. It is
    // resent to the main window unchanged and counted as handled, so the panel never swallows a
    // shortcut it has no handler for.
    m_pMainWnd->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  return FALSE;
}

BOOL CDialout::PreTranslateMessage(MSG* pMsg) {
  // The panel's own accelerator table is tried before normal dialog processing, so its keys still
  // work while a child control has the focus; a key it translates goes no further.
  if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CDialout::OnEscape() {
  RenewActivity();
  // Esc first cancels a dial in progress or a pending start, then also empties any text typed in
  // the combo box; both steps run on the same key press.
  if (IsDialing() || StartPending()) OnCancelbut();
  CWnd* combo = Item(IDC_QUICK_DIAL);
  if (combo && combo->GetWindowTextLength() > 0) {
    combo->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    combo->SetWindowText("");
  }
}

void CDialout::OnAcceleratorDial() {
  // With any active party the conference is running, so the key dials the selected party into it;
  // with none, it starts the conference instead.
  if (CountActive() > 0) {
    OnDialbut();
  } else {
    OnStartbut();
  }
}

void CDialout::OnOK() {
  RenewActivity();
  CWnd* combo = Item(IDC_QUICK_DIAL);
  const std::string typed = combo ? combo->GetWindowTextString() : std::string();
  // Enter with text in the combo box only adds that text as a party; cancelling and dialling are
  // left for an Enter with the box empty.
  if (!typed.empty()) {
    OnAddbut();
    return;
  }
  if (combo) combo->SetWindowText("");
  // With nothing typed, Enter cancels a dial or pending start if there is one; otherwise it dials
  // the selected row and passes the main window's pending auto-dial along when that window exists.
  if (IsDialing() || StartPending()) {
    OnCancelbut();
  } else if (m_partyList.m_hWnd && m_partyList.GetSelectedRow() >= 0) {
    DialSelectedParty(m_pMainWnd ? &m_pMainWnd->m_nPendingAutoDial : nullptr);
  }
}

void CDialout::OnCancel() {
  // Esc never closes the panel.
}

// ---- Cursor ----------------------------------------------------------------------------------

void CDialout::OnMouseMove(UINT nFlags, CPoint point) { RefreshCursor(nFlags, point); }

void CDialout::RefreshCursor(UINT flags, CPoint point) {
  // Any mouse move over the panel closes an open number chooser on both lists.
  if (m_partyList.m_hWnd) m_partyList.HideNumberChooser();
  if (m_moderatorList.m_hWnd) m_moderatorList.HideNumberChooser();
  // The system's cursors, loaded once: a mouse move comes often.
  static const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  static const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  // The wait cursor shows for as long as the start-dial timer is set; at any other time the arrow
  // shows.
  SetCursor(m_nStartDialTimer ? wait : arrow);
  CDialog::OnMouseMove(flags, point);
}

// ---- Tooltips -------------------------------------------------------------------------------

BOOL CDialout::OnToolTipNotify(UINT, NMHDR* pNMHDR, LRESULT*) {
  auto* tip = reinterpret_cast<TOOLTIPTEXT*>(pNMHDR);
  UINT_PTR id = pNMHDR->idFrom;
  // With TTF_IDISHWND the id is the control's window handle. It is turned into the control id here
  // so that the switch can match it; an id of 0 gives no tip.
  if (tip->uFlags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
  if (id == 0) return FALSE;
  std::string text;
  switch (id) {
    case IDC_QUICK_DIAL:
      text = "Enter a new phone number and add it to your conference";
      break;
    case IDC_ADD: {
      CWnd* combo = Item(IDC_QUICK_DIAL);
      text = AddTip(combo ? combo->GetWindowTextString() : std::string());
      break;
    }
    case IDC_DIAL:
    case IDC_START:
      text = "Click to dial the selected party";
      break;
    case IDC_DROP:
      text = "Click to disconnect the selected party";
      break;
    case IDC_MUTE:
      text = "Click to mute the selected party";
      break;
    case IDC_UNMUTE:
      text = "Click to un-mute the selected party";
      break;
    case IDC_HOLD:
      text = "Click to place the selected party on hold";
      break;
    case IDC_UNHOLD:
      text = "Click to take the selected party off hold";
      break;
    case IDC_RECORD:
      text = "Click to start recording this call";
      break;
    case IDC_STOP_RECORD:
      text = "Click to stop recording this call";
      break;
    case IDC_DROP_ALL:
      text = "Click to disconnect all parties";
      break;
    case IDC_REMOVE:
      text = "Click to delete the selected party";
      break;
    case IDC_MODERATOR_ROW:
      text = "Displays your moderator call back settings. Double-click to edit these settings";
      break;
    case IDC_MODERATOR_BUTTON:
      text = "Click here to change your moderator settings";
      break;
    case IDC_LOGO:
    case IDC_POWERED_BY:
      // Both logo controls show the company address from the main window's settings; without a
      // main window the text stays empty.
      if (m_pMainWnd) text = m_pMainWnd->m_settings.m_szCompanyURL;
      break;
    case IDC_OUTLOOK_CONTACTS:
      text = "Microsoft Outlook Contacts";
      break;
    default:
      break;
  }
  // The text is cut to kToolTipMax bytes on a UTF-8 character boundary, so no character is split.
  // kToolTipMax must leave room in szText for the terminator written after the copied bytes.
  const std::string_view shown = kt::text::CutUtf8(text, static_cast<std::size_t>(kToolTipMax));
  shown.copy(tip->szText, shown.size());
  tip->szText[shown.size()] = '\0';
  tip->lpszText = tip->szText;
  tip->hinst = AfxGetResourceHandle();
  return TRUE;
}

// ---- Painting and the logo buttons --------------------------------------------------------------

void CDialout::OnPaint() {
  CPaintDC dc(this);
  // Each paint also redraws the combo box's frame so that its border is repainted along with the
  // panel.
  if (CWnd* combo = Item(IDC_QUICK_DIAL)) combo->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void CDialout::OnCompanyPage() {
  RenewActivity();
  // The web page is opened by the main window, so nothing opens when the panel has none.
  if (m_pMainWnd) m_pMainWnd->OnVisitWeb();
}
