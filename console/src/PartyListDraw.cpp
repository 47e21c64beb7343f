// Drawing the call list's rows.
#include <algorithm>

#include "RowPainter.h"
#include "console/CallListHost.h"
#include "console/PartyList.h"
#include "console/StatusPictures.h"

using namespace kt::console;

void CPartyList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const DRAWITEMSTRUCT& item = *lpDrawItemStruct;
  const int row = static_cast<int>(item.itemID);
  const int status = GetStatus(row);
  const bool connected_view = ConnectedView();
  const bool idle_hidden = connected_view && status == kt::client::kPartyOff;
  const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_DROPHILITED);
  const bool shows_selection = ::GetFocus() == m_hWnd || (GetStyle() & LVS_SHOWSELALWAYS) != 0;
  const bool highlighted =
      !idle_hidden && ((state & LVIS_DROPHILITED) != 0 || ((state & LVIS_SELECTED) != 0 && shows_selection));

  CDC* dc = CDC::FromHandle(item.hDC);
  if (highlighted) {
    // From the NAME text's left edge, which lies over the place the control
    // keeps for an item image (see PaintRow), to the client area's right.
    CRect label;
    GetItemRect(row, label, LVIR_LABEL);
    CRect client;
    GetClientRect(client);
    const LONG left = std::max<LONG>(label.left - kNameTextShift, item.rcItem.left);
    dc->FillSolidRect(CRect(left, item.rcItem.top, client.right, item.rcItem.bottom),
                      GetSysColor(COLOR_HIGHLIGHT));
  }
  RowLook look;
  look.font_width = 5;
  look.text = highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
  look.texts = !idle_hidden;
  look.picture = idle_hidden ? -1 : PartyPicture(status, highlighted, connected_view);
  look.status_column = kPartyStatusColumn;
  PaintRow(*this, item, look, m_images);
}
