// Menus as a person sees and uses them, for tests (and a display driver).
//
//   kt::ui::QueuePopupPick(32848);                 // the next pop-up picks "Maximize"
//   ui.Click(...);                                 // code under test calls TrackPopupMenu
//   auto shown = kt::ui::ShownPopups().back();     // what it showed, default in bold
//   EXPECT_EQ(32847u, shown.menu.default_id);
//   kt::ui::PickMenuItem(main, 32906);             // "View" > "Connected Parties"
//   kt::ui::PickSystemMenuItem(main, SC_CLOSE);    // the caption's close button
#pragma once

#include <string>
#include <vector>

#include "win32/menu.h"

namespace kt::ui {

struct MenuItemSnapshot {
  UINT id = 0;  // 0 for separators and pop-ups
  std::string text;
  bool separator = false;
  bool enabled = true;  // neither greyed nor disabled
  bool checked = false;
  bool is_default = false;
  std::vector<MenuItemSnapshot> items;  // a pop-up's items
  bool popup = false;
};

struct MenuSnapshot {
  HMENU menu = nullptr;
  std::vector<MenuItemSnapshot> items;
  UINT default_id = static_cast<UINT>(-1);  // the default item's command, -1: none
};

// False for a handle that is not a live menu.
bool GetMenuSnapshot(HMENU menu, MenuSnapshot* out);

// One TrackPopupMenu call.
struct ShownPopup {
  MenuSnapshot menu;  // as it was when shown
  HWND owner = nullptr;
  POINT at{0, 0};
  UINT flags = 0;
  UINT picked = 0;            // the command taken, 0: dismissed
  bool pick_refused = false;  // the queued pick was no enabled command of the menu
};

// The pick of the next TrackPopupMenu of this process: a command id (0:
// dismiss it, as Esc or a click elsewhere would). Picks are taken in order;
// a pop-up with none queued is dismissed. A pick that is not an enabled
// command of that menu (or its pop-ups) dismisses it and is recorded.
void QueuePopupPick(UINT command_id);
// The pop-ups shown since the last clear (the latest 256), oldest first.
std::vector<ShownPopup> ShownPopups();
// Forgets the shown pop-ups and the picks not taken.
void ClearPopups();

// Shows a pop-up to a person (a display driver) and answers the command
// picked, 0 when dismissed. TrackPopupMenu asks it when no pick is queued.
class PopupPresenter {
 public:
  virtual ~PopupPresenter() = default;
  virtual UINT Present(const MenuSnapshot& menu, HWND owner, POINT at, UINT flags) = 0;
};
// Installs `presenter` (nullptr: none, pop-ups are dismissed) and returns
// the one it replaces.
PopupPresenter* SetPopupPresenter(PopupPresenter* presenter);

// A person picks a command from `window`'s menu bar: only an enabled item of
// it (or of its pop-ups) on an enabled window; WM_INITMENU goes first, the
// command is posted as WM_COMMAND. False when it cannot be picked.
bool PickMenuItem(HWND window, UINT command_id);
// A person picks `command` from `window`'s system menu (SC_CLOSE, or an item
// the program added): posted as WM_SYSCOMMAND. False when there is no
// such enabled item.
bool PickSystemMenuItem(HWND window, UINT command);

}  // namespace kt::ui
