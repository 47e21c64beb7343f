// What every page of the Preferences dialog does alike: its place on the
// tab area, the skin of its edit boxes, their frames redrawn after painting,
// and Enter and Esc handed to the dialog.
#include <cmath>

#include "client/PrefsDlg.h"
#include "client/PrefsPages.h"
#include "client/SkinControl.h"
#include "win32/controls.h"

namespace kt::client {

// Centres the page across the dialog's tab rectangle, shifted right by 1.5 % of the tab width, and
// 7 % of the tab height down; only the tab's width and height are used. For example, a 400-pixel
// tab and a 300-pixel page give x = 50 + 6 = 56. Nothing happens unless the page's parent is a
// PrefsDlg.
void PlacePage(CDialog& page) {
  if (!page.m_hWnd) return;
  auto* prefs = dynamic_cast<PrefsDlg*>(CWnd::FromHandlePermanent(::GetParent(page.m_hWnd)));
  if (!prefs) return;
  RECT tab = prefs->TabRect();
  page.ScreenToClient(&tab);
  RECT own{};
  page.GetWindowRect(&own);
  const int tab_width = tab.right - tab.left;
  const int tab_height = tab.bottom - tab.top;
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  const int x = static_cast<int>(std::floor((tab_width - width) / 2.0) + 0.015 * tab_width);
  const int y = static_cast<int>(0.07 * tab_height);
  page.MoveWindow(x, y, width, height);
}

void SkinEditBoxes(CWnd& page, std::span<const UINT> ids) {
  for (UINT id : ids) {
    if (HWND box = ::GetDlgItem(page.m_hWnd, static_cast<int>(id))) SkinWindow(box, "EditLgt", 0);
  }
}

// Invalidates each control's non-client frame so it is redrawn after the page has painted; ids
// with no control are skipped.
void RepaintEditFrames(CWnd& page, std::span<const UINT> ids) {
  for (UINT id : ids) {
    if (HWND control = ::GetDlgItem(page.m_hWnd, static_cast<int>(id)))
      ::RedrawWindow(control, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
}

// Sends the parent a WM_COMMAND with BN_CLICKED for the given id, as if that button in the dialog
// had been clicked.
void ForwardToPrefs(CWnd& page, UINT command) {
  if (HWND dialog = ::GetParent(page.m_hWnd))
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
}

BEGIN_MESSAGE_MAP(PrefsPage, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL PrefsPage::OnInitDialog() {
  CDialog::OnInitDialog();
  PlacePage(*this);
  SkinEditBoxes(*this, EditBoxes());
  return TRUE;
}

void PrefsPage::OnPaint() {
  { CPaintDC dc(this); }
  RepaintEditFrames(*this, EditBoxes());
  RepaintEditFrames(*this, OtherFramedControls());
}

bool PrefsPage::Ticked(UINT id) const {
  return ::IsDlgButtonChecked(m_hWnd, static_cast<int>(id)) == BST_CHECKED;
}

void PrefsPage::Tick(UINT id, bool ticked) {
  ::CheckDlgButton(m_hWnd, static_cast<int>(id), ticked ? BST_CHECKED : BST_UNCHECKED);
}

void PrefsPage::Enable(UINT id, bool enable) {
  if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
    ::EnableWindow(control, enable ? TRUE : FALSE);
}

}  // namespace kt::client
