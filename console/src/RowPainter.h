// Draws one owner-drawn row of the call list or the moderator row: the texts
// of every column but STATUS, clipped to their cells, and the status picture.
#pragma once

#include "afx/dc.h"
#include "afx/image_list.h"
#include "afx/list_ctrl.h"

namespace kt::console {

// The NAME text begins this many pixels left of the row's label rectangle,
// over the place the control keeps for an item image.
inline constexpr LONG kNameTextShift = 38;

struct RowLook {
  int font_width = 5;  // the face "Microsoft Sans Serif", 14 high, this wide
  COLORREF text = RGB(0, 0, 0);
  bool texts = true;  // false: the row shows no text
  int picture = -1;   // the status picture, -1 for none
  int status_column = 3;
};

void PaintRow(CListCtrl& list, const DRAWITEMSTRUCT& item, const RowLook& look, CImageList& pictures);

}  // namespace kt::console
