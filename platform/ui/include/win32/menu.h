// Menus and accelerator tables (headless).
//
// A menu is an object in a process-wide table addressed by an HMENU: a list
// of items (text, command id, sub-menu, separator, greyed, checked) and a
// default item. Menus and accelerator tables come from C++ tables that a
// deliverable registers once at start, by the ids the system uses:
//
//   const kt::ui::MenuResource kMenus[] = {
//       {.id = 178, .items = {{.text = "Tray", .items = {{.id = 32848, .text = "Maximize"},
//                                                        {.id = 32847, .text = "Minimize"},
//                                                        {.flags = MF_SEPARATOR},
//                                                        {.id = 32772, .text = "Exit and Log Off"}}}}}};
//   kt::ui::RegisterMenuResources(nullptr, kMenus);
//   HMENU tray = LoadMenuA(nullptr, MAKEINTRESOURCEA(178));
//
// TrackPopupMenu shows nothing: it records the pop-up and takes the pick a
// test queued (ui/menus.h); the picked command arrives at the owner as
// WM_COMMAND, as it would from a person.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "win32/dialog.h"
#include "win32/messages.h"

// Item flags (AppendMenu, InsertMenu, ModifyMenu) and states (GetMenuState).
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_STRING 0x00000000u
#define MF_ENABLED 0x00000000u
#define MF_UNCHECKED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_CHECKED 0x00000008u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_DEFAULT 0x00001000u
#define MF_SEPARATOR 0x00000800u
#define MF_OWNERDRAW 0x00000100u
#define MF_BITMAP 0x00000004u

// TrackPopupMenu flags.
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

// GetSystemMenu's items beyond the SC_ commands of messages.h.
#define SC_KEYMENU 0xF100u

#define ERROR_CHILD_WINDOW_MENU 1436L

// Accelerator entries.
#define FVIRTKEY 0x01u
#define FNOINVERT 0x02u
#define FSHIFT 0x04u
#define FCONTROL 0x08u
#define FALT 0x10u

struct HACCEL__;
using HACCEL = HACCEL__*;

struct ACCEL {
  BYTE fVirt;  // FVIRTKEY (key is a virtual key) and the modifiers held
  WORD key;    // virtual key, else the character
  WORD cmd;
};
using LPACCEL = ACCEL*;

namespace kt::ui {

// One item of a menu resource: a command (id and text), a separator
// (flags MF_SEPARATOR) or a pop-up (its own items).
struct MenuResourceItem {
  UINT id = 0;
  const char* text = "";
  UINT flags = 0;                         // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_DEFAULT
  std::vector<MenuResourceItem> items{};  // non-empty: a pop-up
};

struct MenuResource {
  UINT id = 0;
  std::vector<MenuResourceItem> items{};
};

struct AcceleratorResource {
  UINT id = 0;
  std::vector<ACCEL> entries{};
};

// Registers a module's menus and accelerator tables (`module` NULL: the
// program's own). A later registration of the same module and id replaces
// the earlier one; the tables are copied.
void RegisterMenuResources(HINSTANCE module, std::span<const MenuResource> menus);
void RegisterAcceleratorResources(HINSTANCE module, std::span<const AcceleratorResource> tables);

}  // namespace kt::ui

// Menus. Functions on a handle that is not a live menu fail with
// ERROR_INVALID_MENU_HANDLE. By command (MF_BYCOMMAND), an item is looked
// for in the menu and then in its pop-ups, depth first.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// From the registered resource `name` (MAKEINTRESOURCE id) of `instance`,
// else of the program; ERROR_RESOURCE_NAME_NOT_FOUND when none.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
int GetMenuItemCount(HMENU menu);
// The command id at `position`; -1 (as UINT) for a pop-up or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// Copies at most size-1 characters and answers the item's text length (the
// copied length when `buffer` is not NULL); 0 when there is no such item.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// The item's MF_ flags (state and kind), -1 (as UINT) when there is none;
// for a pop-up the item count in the high byte.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// `new_item` is a command id, or the HMENU of a pop-up with MF_POPUP.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR new_item, LPCSTR text);
// Before `position` (MF_BYPOSITION; -1 or past the end appends) or before
// the item with that command.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR new_item, LPCSTR text);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR new_item, LPCSTR text);
// DeleteMenu destroys a removed pop-up; RemoveMenu keeps it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// The previous state (MF_GRAYED | MF_DISABLED, MF_CHECKED), -1 when there is no item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// The default item (shown in bold); item -1 (as UINT) clears it.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position);
UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT flags);

// A top-level window's menu bar.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// The window's system menu (Restore, Move, Size, Minimize, Maximize, a
// separator and Close, as SC_ commands), made on first use; `revert` TRUE
// puts back the standard one and answers NULL.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Shows `menu` (headless: records it) with `owner` receiving WM_INITMENUPOPUP
// and WM_MENUSELECT, and takes the pick queued for it. Without
// TPM_RETURNCMD the picked command is posted to the owner as WM_COMMAND and
// the result is TRUE when the menu was shown; with it the command id is
// returned (0: none) and nothing is posted.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT rect);

// Accelerator tables.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// For WM_KEYDOWN / WM_SYSKEYDOWN (virtual-key entries, modifiers matched
// exactly) and WM_CHAR (character entries): sends WM_COMMAND with the
// entry's command (high word 1) to `hwnd` and answers TRUE.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);

inline HMENU LoadMenu(HINSTANCE i, LPCSTR n) { return LoadMenuA(i, n); }
inline int GetMenuString(HMENU m, UINT i, LPSTR b, int n, UINT f) { return GetMenuStringA(m, i, b, n, f); }
inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR i, LPCSTR t) { return AppendMenuA(m, f, i, t); }
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR i, LPCSTR t) { return InsertMenuA(m, p, f, i, t); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR i, LPCSTR t) { return ModifyMenuA(m, p, f, i, t); }
inline HACCEL LoadAccelerators(HINSTANCE i, LPCSTR n) { return LoadAcceleratorsA(i, n); }
inline HACCEL CreateAcceleratorTable(LPACCEL e, int n) { return CreateAcceleratorTableA(e, n); }
inline int TranslateAccelerator(HWND h, HACCEL a, LPMSG m) { return TranslateAcceleratorA(h, a, m); }
