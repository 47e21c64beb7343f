// A person's input on the screen, as the messages the window system's
// controls handle. Each acts only on a window a person could reach (visible,
// enabled, in an enabled top-level window) and answers false otherwise.
#pragma once

#include <functional>

#include "win32/window.h"

namespace kt::display::input {

// Input whose delivery runs the program's code at once (it sends, not
// posts) waits here until the toolkit's handler has returned: RunLater(),
// called by our message loop between two rounds of the toolkit's, delivers
// it, so that a dialog the program opens then never runs inside a toolkit
// handler whose widget it may destroy.
void Later(std::function<void()> action);
void RunLater();

bool Reachable(HWND hwnd);

// A mouse message at client point (x, y) (WM_LBUTTONDOWN, WM_RBUTTONUP, ...),
// with `modifiers` (MK_SHIFT, MK_CONTROL) held.
bool Mouse(HWND hwnd, UINT msg, int x, int y, WPARAM modifiers = 0);
// A left click (down and up) at the window's centre.
bool Click(HWND hwnd);

// A key that is no character (Tab, Enter, Esc, arrows, Delete, ...): down and
// up to the focus window. A typed character: WM_CHAR to the focus window.
bool Key(UINT vk);
// A key with Alt held (WM_SYSKEYDOWN and WM_SYSKEYUP): Alt+Down opens a
// combo box's list.
bool SysKey(UINT vk);
bool Char(unsigned char c);
// A click into the edit part of a combo box with an edit: the combo box
// takes the focus (its list does not drop), so typed characters reach it.
bool FocusComboEdit(HWND combo);
// Esc while a header's divider is being dragged (the header holds the
// capture): the drag is cancelled (WM_CANCELMODE), the column goes back to
// its width when the drag began. False when no header drag is live.
bool CancelHeaderDrag();

// Item picks that the toolkit's own lists take: the control's item is
// clicked where our control has it.
bool PickListBoxItem(HWND list, int index, bool double_click);
bool PickListViewRow(HWND list, int row, UINT mouse_message);
bool ClickColumn(HWND list, int column);
// A combo box's list closes on `index`: selected and its parent told, as the
// control's drop-down does (CBN_SELCHANGE, CBN_SELENDOK, and CBN_CLOSEUP when
// our control's list is open; a pick on the closed box, as the mouse wheel
// makes, selects at once).
bool PickComboItem(HWND combo, int index);
// A click on a combo box's arrow (or a drop-down list's face), delivered at
// once: its list opens (CBN_DROPDOWN first) or, when open, closes. True when
// it is open afterwards.
bool PressComboArrow(HWND combo);
// The toolkit's list of a combo box closed with no pick (Esc, a click
// elsewhere): our control's list closes with the selection it had when it
// opened (CBN_SELENDCANCEL, CBN_CLOSEUP). False when it was not open.
bool CancelComboList(HWND combo);

// The menu bar's command; the close box (SC_CLOSE).
bool PickMenuCommand(HWND window, UINT command);
bool Close(HWND window);

}  // namespace kt::display::input
