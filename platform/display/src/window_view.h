// What the display shows of one window, read from the window table through
// the window functions and the controls' own messages (no toolkit here).
#pragma once

#include <string>
#include <vector>

#include "win32/gdi.h"
#include "win32/window.h"

namespace kt::display {

enum class Kind {
  kFrame,  // a top-level window
  kPanel,  // a child dialog or a window of the program's own class
  kPushButton,
  kCheckBox,
  kRadioButton,
  kGroupBox,
  kOwnerDrawButton,
  kEdit,
  kStatic,
  kStaticImage,  // SS_ICON, SS_BITMAP
  kComboBox,
  kListBox,
  kListView,
  kTab,
  kProgress,
  kAnimation,
  kHeader,  // a list view's header
  kNone,    // not shown on its own: a combo's edit, tooltips
};

const char* KindName(Kind kind);

struct ListColumn {
  std::string text;
  int width = 0;
};

struct WindowView {
  kt::ui::WindowSnapshot snap;
  Kind kind = Kind::kNone;
  POINT client_origin{0, 0};  // the client area's top-left on the screen
  LOGFONTA font{};            // its font (WM_GETFONT), else the dialog font
  // Buttons.
  UINT check = 0;
  bool is_default = false;
  // Edits (a combo box's edit: the selection and caret).
  bool password = false;
  bool read_only = false;
  bool multiline = false;
  DWORD sel_start = 0;  // the selection (the caret when empty), in bytes
  DWORD sel_end = 0;
  DWORD caret = 0;  // the end of the selection the caret is at
  // Combo box, list box, tab: items and the selected one (-1: none).
  std::vector<std::string> items;
  std::vector<RECT> item_rects;  // tabs, in the control's client co-ordinates
  int selection = -1;
  bool dropped = false;  // a combo box's list is open
  // List view (report view) and its header: the header reads its list's.
  std::vector<ListColumn> columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> selected;
  bool owner_draw = false;
  COLORREF background = RGB(255, 255, 255);
  // Progress.
  int range_low = 0;
  int range_high = 100;
  int position = 0;
};

// The kind of window `snap` shows as.
Kind Classify(const kt::ui::WindowSnapshot& snap);

// Reads `hwnd` (a live window of the calling thread); false when it is gone.
bool ReadWindow(HWND hwnd, WindowView* out);

// The same picture again: nothing the display shows differs.
bool SameLook(const WindowView& a, const WindowView& b);

}  // namespace kt::display
