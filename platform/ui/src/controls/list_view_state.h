// The list view's state, shared by the list's and its header's procedures.
#pragma once

#include <string>
#include <vector>

#include "win32/list_view.h"

namespace kt::ui::detail {

struct ListColumn {
  std::string text;
  int width = 0;
  int format = LVCFMT_LEFT;
};

struct ListRow {
  std::vector<std::string> texts;  // one per column (missing ones read as "")
  LPARAM data = 0;
  UINT state = 0;
  int image = -1;
};

struct ListViewState {
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  HWND header = nullptr;
  HIMAGELIST small_images = nullptr;
  HIMAGELIST normal_images = nullptr;
  DWORD ex_style = 0;
  int row_height = 0;  // 0: from the font
  int top = 0;         // the first visible row
  int selection_mark = -1;
  unsigned generation = 0;  // counts changes of rows (a sort checks it)
  COLORREF background = RGB(255, 255, 255);
};

inline constexpr int kHeaderHeight = 20;

// The list of a header window.
ListViewState* ListOfHeader(HWND header);
// Sets a column's width through the header's notifications (`tracking`: as
// a drag, with HDN_BEGINTRACK and HDN_ENDTRACK); false when refused.
bool ChangeColumnWidth(HWND list, int column, int width, bool tracking);

}  // namespace kt::ui::detail
