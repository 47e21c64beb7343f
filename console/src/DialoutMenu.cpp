// The conference panel's context menu (menu 136): its items follow the
// call buttons that can be used and where the mouse is.
#include "client/TessarovalDlg.h"
#include "console/Dialout.h"
#include "win32/menu.h"
#include "win32/window.h"

using namespace kt::console;

namespace {

// The text after the tab is the shortcut the menu shows at its right edge.
constexpr const char* kAddNewPartyText = "Add New Party\tCtrl+A";

bool FirstIsAddNew(const CMenu& popup) {
  // Add New is recognised by its command id at position 0, whatever its label.
  return popup.GetMenuItemCount() > 0 && popup.GetMenuItemID(0) == ID_CONTEXT_ADD_NEW;
}

void DeleteLeadingAddNew(CMenu& popup) {
  if (FirstIsAddNew(popup)) popup.DeleteMenu(0, MF_BYPOSITION);
}

}  // namespace

bool CDialout::ButtonUsable(UINT id) {
  CWnd* button = Item(id);
  return button && (button->GetStyle() & WS_VISIBLE) != 0 && button->IsWindowEnabled();
}

void CDialout::OnContextMenu(CWnd*, CPoint) {
  if (m_partyList.m_hWnd) {
    m_partyList.RefreshButtons();
    m_partyList.HideNumberChooser();
  }
  m_contextMenu.DestroyMenu();
  if (!m_contextMenu.LoadMenu(IDR_PARTY_MENU)) return;
  CMenu* popup = m_contextMenu.GetSubMenu(0);
  if (!popup) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  BuildContextMenu(*popup, cursor);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, this);
}

void CDialout::BuildContextMenu(CMenu& popup, POINT cursor) {
  // The popup is reset to a lone Add New item: it is inserted first, then every item after it is
  // deleted, whatever the loaded menu held.
  popup.InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_CONTEXT_ADD_NEW, kAddNewPartyText);
  while (popup.GetMenuItemCount() > 1) popup.DeleteMenu(1, MF_BYPOSITION);

  // A usable Drop button means the selected party is connected. Mute and Hold are listed greyed,
  // and Add New is removed.
  if (ButtonUsable(IDC_DROP)) {
    popup.AppendMenu(MF_STRING, ID_CONTEXT_DROP, "Drop\tCtrl+R");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING | MF_GRAYED, ID_CONTEXT_MUTE, "Mute\tCtrl+M");
    popup.AppendMenu(MF_STRING | MF_GRAYED, ID_CONTEXT_HOLD, "Hold\tCtrl+H");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, ID_CONTEXT_EDIT, "Edit");
    DeleteLeadingAddNew(popup);
  } else if (ButtonUsable(IDC_CANCEL_DIAL)) {
    popup.AppendMenu(MF_STRING, ID_CONTEXT_CANCEL_DIAL, "Cancel Dial\tESC");
    DeleteLeadingAddNew(popup);
  }
  // Start and Dial each add their own Dial command, so when both are usable, Dial, Edit and Remove
  // appear twice.
  for (const auto& [button, command] : {std::pair<UINT, UINT>{IDC_START, ID_CONTEXT_DIAL_FOR_START},
                                        std::pair<UINT, UINT>{IDC_DIAL, ID_CONTEXT_DIAL_FOR_DIAL}}) {
    if (!ButtonUsable(button)) continue;
    popup.AppendMenu(MF_STRING, command, "Dial\tCtrl+D");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, ID_CONTEXT_EDIT, "Edit");
    popup.AppendMenu(MF_STRING, ID_CONTEXT_REMOVE, "Remove\tDEL");
    DeleteLeadingAddNew(popup);
  }
  // End Call is added after whatever the branches above left, behind a separator.
  if (ButtonUsable(IDC_DROP_ALL)) {
    DeleteLeadingAddNew(popup);
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, ID_CONTEXT_END_CALL, "End Call\tCtrl+E");
  }

  if (!IsDialing()) {
    // One party (or none) selected and the mouse on a row: the menu is about that party.
    bool over_row = false;
    if (m_partyList.m_hWnd) {
      POINT inside = cursor;
      m_partyList.ScreenToClient(&inside);
      over_row = m_partyList.HitTest(CPoint(inside)) >= 0;
    }
    // Over a row with at most one party selected, the menu stops here: no Add New is restored, no
    // Setup is added and the menu bar is not redrawn.
    if (over_row && m_partyList.GetSelectedCount() <= 1) return;
    // Otherwise Add New is put back at the top, appended to an empty menu or written over the item
    // now at position 0.
    if (popup.GetMenuItemCount() == 0) {
      popup.AppendMenu(MF_STRING, ID_CONTEXT_ADD_NEW, kAddNewPartyText);
    } else if (!FirstIsAddNew(popup)) {
      popup.ModifyMenu(0, MF_BYPOSITION | MF_STRING, ID_CONTEXT_ADD_NEW, kAddNewPartyText);
    }
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, ID_CONTEXT_SETUP, "Setup\tCtrl+S");
  }
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->DrawMenuBar();
}
