/*
 * Paints one owner-drawn list row from its DRAWITEMSTRUCT. It builds a font from the control's
 * own, with a fixed face, height and the RowLook's width, then walks the header's columns. Each
 * text is drawn single-line inside its padded cell, cut with an end ellipsis; the status column
 * gets only the image-list picture. The font that was selected before is put back on the device
 * context before returning.
 */
#include "RowPainter.h"

#include <algorithm>
#include <string>

#include "client/PendingRequest.h"

namespace kt::console {

void PaintRow(CListCtrl& list, const DRAWITEMSTRUCT& item, const RowLook& look, CImageList& pictures) {
  CDC* dc = CDC::FromHandle(item.hDC);
  const int row = static_cast<int>(item.itemID);
  LOGFONTA face{};
  if (CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(list.SendMessage(WM_GETFONT)))) {
    font->GetLogFont(&face);
  }
  // Only the face, height and width are overridden; every other field keeps the control font's
  // value, or zero when the control reports no font.
  kt::client::CopyField(face.lfFaceName, "Microsoft Sans Serif");
  face.lfHeight = 14;
  face.lfWidth = look.font_width;
  CFont font;
  font.CreateFontIndirect(&face);
  CFont* old_font = dc->SelectObject(&font);
  dc->SetTextColor(look.text);
  dc->SetBkMode(TRANSPARENT);
  const int space = static_cast<int>(dc->GetTextExtent(" ", 1).cx);
  constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT;

  CHeaderCtrl* header = list.GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  for (int column = 0; column < columns; ++column) {
    CRect cell;
    if (column == 0) {
      // Over the place the control keeps for an item image: no icon is drawn.
      list.GetItemRect(row, cell, LVIR_LABEL);
      // The label rectangle is moved left but kept inside the row and the first column's width,
      // then padded by one space on the left and two on the right.
      cell.left = std::max<LONG>(cell.left - kNameTextShift, item.rcItem.left) + space;
      cell.right = std::min<LONG>(cell.right, item.rcItem.left + list.GetColumnWidth(0)) - 2 * space;
    } else {
      list.GetSubItemRect(row, column, LVIR_BOUNDS, cell);
      if (column == look.status_column) {
        if (look.picture >= 0) {
          pictures.Draw(dc, look.picture, CPoint(cell.left + cell.Width() / 5, item.rcItem.top),
                        ILD_TRANSPARENT);
        }
        continue;
      }
      cell.left += 2 * space;
      cell.right -= 2 * space;
    }
    const std::string text = look.texts ? list.GetItemText(row, column) : "";
    // An empty text, a row whose RowLook hides texts, and a cell squeezed to nothing or less are
    // all skipped.
    if (text.empty() || cell.right <= cell.left) continue;
    dc->DrawText(text, cell, kFormat);
  }
  dc->SelectObject(old_font);
}

}  // namespace kt::console
