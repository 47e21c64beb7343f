// The list controls: combo box ("ComboBox") and list box ("ListBox").
//
// Both hold items of text and item data. A sorted one (CBS_SORT, LBS_SORT)
// puts an added item before the first item that compares greater without
// regard to case (byte order after folding ASCII case), so equal texts keep
// the order they were added in; an insert at an index never sorts. Finding
// by prefix or by exact text ignores case, starts after the given index (-1:
// at the first item) and wraps round to the beginning, ending at the start.
//
// Combo box: a drop-down (CBS_DROPDOWN) keeps an edit text (its window text)
// with a selection and a limit, typed into by WM_CHAR; a drop-down list
// (CBS_DROPDOWNLIST) shows the selected item's text. A click, F4 or Alt+Down
// (or Alt+Up) drops the list (CBN_DROPDOWN first), and those keys close it
// again; while it is dropped, arrows move the selection (CBN_SELCHANGE) and
// Enter takes it (CBN_SELENDOK, CBN_CLOSEUP), Esc puts the old selection back
// (CBN_SELENDCANCEL, CBN_CLOSEUP). Arrows while it is closed select at once
// (CBN_SELCHANGE). Losing the focus closes the list and sends CBN_KILLFOCUS.
// Messages of the program (CB_SETCURSEL, ...) send no notifications.
#pragma once

#include "win32/messages.h"

// Combo box styles.
#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_OEMCONVERT 0x0080u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CBS_NOINTEGRALHEIGHT 0x0400u
#define CBS_DISABLENOSCROLL 0x0800u

// Combo box messages.
#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_SETEDITSEL 0x0142u
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_GETDROPPEDWIDTH 0x015Fu
#define CB_SETDROPPEDWIDTH 0x0160u
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

// Combo box notifications (WM_COMMAND).
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// List box styles.
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_HASSTRINGS 0x0040u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_NOSEL 0x4000u
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

// List box messages.
#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETCURSEL 0x0186u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu
#define LB_FINDSTRING 0x018Fu
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// List box notifications (WM_COMMAND, with LBS_NOTIFY).
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

namespace kt::ui {

// What a person does to pick item `index` from a combo box's list with the
// mouse: drop it (when it is closed), point at the item (CBN_SELCHANGE when
// that changes the selection) and click it (CBN_SELENDOK, CBN_CLOSEUP).
// False for a combo box a person cannot use or an index without an item.
bool PickComboItem(HWND combo, int index);
// A click on item `index` of a list box (LBN_SELCHANGE with LBS_NOTIFY).
bool ClickListBoxItem(HWND list, int index);

}  // namespace kt::ui
