// Dialogs: templates as C++ tables, the dialog manager, modal and modeless
// dialogs.
//
// A deliverable keeps its templates in a table (its resources/ folder) and
// registers them once at start, under its module handle:
//
//   const kt::ui::DialogTemplate kTemplates[] = {
//       {.id = 137, .caption = "Log In", .cx = 213, .cy = 154,
//        .items = {{.id = 1048, .kind = "Edit", .x = 80, .y = 40, .cx = 120, .cy = 12,
//                   .style = ES_AUTOHSCROLL | WS_TABSTOP},
//                  {.id = 1046, .kind = "Edit", .x = 80, .y = 60, .cx = 120, .cy = 12,
//                   .style = ES_PASSWORD | ES_NUMBER | WS_TABSTOP},
//                  {.id = 1166, .kind = "Static", .x = 10, .y = 80, .cx = 190, .cy = 10,
//                   .style = SS_CENTER, .hidden = true},
//                  {.id = IDOK, .kind = "Button", .text = "Log &In", .x = 40, .y = 130,
//                   .cx = 50, .cy = 14, .style = BS_DEFPUSHBUTTON | WS_TABSTOP}}}};
//   kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
//
// Positions and sizes are dialog units (one horizontal unit is 1.5 pixels,
// one vertical unit 1.625 pixels, as with the system's default dialog font);
// the template's size is its client area. The system fixes ids and texts; the
// rectangles are each deliverable's own.
#pragma once

#include <span>
#include <vector>

#include "win32/controls.h"
#include "win32/messages.h"

using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// The dialog class and its extra bytes.
#define WC_DIALOG "#32770"
#define DLGWINDOWEXTRA (3 * static_cast<int>(sizeof(LONG_PTR)))
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC)))

// Dialog styles.
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u

// Dialog manager messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534Bu

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// Resource ids.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

namespace kt::ui {

// One control of a template.
struct DialogItem {
  int id = 0;
  const char* kind = "";  // window class: "Button", "Edit", "Static", ...
  const char* text = "";
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  // Class styles (BS_DEFPUSHBUTTON, ES_PASSWORD, ES_NUMBER, SS_CENTER, ...)
  // and WS_DISABLED, WS_TABSTOP, WS_GROUP, WS_BORDER; WS_CHILD and
  // WS_VISIBLE are added.
  DWORD style = 0;
  bool hidden = false;  // made without WS_VISIBLE
  DWORD ex_style = 0;
};

struct DialogTemplate {
  UINT id = 0;
  const char* caption = "";
  short cx = 0;  // client size, dialog units
  short cy = 0;
  // WS_CHILD | DS_CONTROL for a dialog inside another; WS_VISIBLE to show a
  // modeless dialog as soon as it is made; DS_CENTER to centre it.
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  std::vector<DialogItem> items;
  short x = 0;
  short y = 0;
  const char* class_name = nullptr;  // WC_DIALOG unless set
  DWORD ex_style = 0;
};

// Registers a module's templates (`module` NULL: the program's own). A later
// registration of the same module and id replaces the earlier one. The
// templates are copied.
void RegisterDialogTemplates(HINSTANCE module, std::span<const DialogTemplate> templates);

// The template `id` of `module`, else of the program; null when none.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);

// The id of the template a dialog was made from (0: none).
UINT DialogTemplateOf(HWND dialog);

// Dialog units to pixels (what MapDialogRect does).
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

}  // namespace kt::ui

// Creation. The window is of the template's class, owned by (or, for a child
// dialog, inside) `parent`; WM_INITDIALOG goes to it once its controls exist.
// When that answers TRUE the focus goes to the first tab stop. When it
// answers -1 the dialog is destroyed again and creation fails (NULL).
HWND CreateDialogIndirectParamA(HINSTANCE instance, const kt::ui::DialogTemplate* dialog_template,
                                HWND parent, DLGPROC proc, LPARAM init_param);
// By template id (MAKEINTRESOURCE); ERROR_RESOURCE_NAME_NOT_FOUND when none.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc,
                        LPARAM init_param);

// Modal: disables the owner, runs the modal loop until EndDialog, enables
// the owner again and destroys the dialog. -1 when it could not be made.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const kt::ui::DialogTemplate* dialog_template,
                                HWND parent, DLGPROC proc, LPARAM init_param);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC proc,
                        LPARAM init_param);

// Ends a modal dialog's loop with `result` and hides the dialog; a modeless
// dialog is only hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);

// The dialog keys: Enter (the default button, or IDOK), Esc (IDCANCEL), Tab
// (next tab stop). TRUE when the message was for the dialog and is handled.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

inline HWND CreateDialogIndirectParam(HINSTANCE i, const kt::ui::DialogTemplate* t, HWND p, DLGPROC d,
                                      LPARAM l) {
  return CreateDialogIndirectParamA(i, t, p, d, l);
}
inline HWND CreateDialogParam(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d, LPARAM l) {
  return CreateDialogParamA(i, t, p, d, l);
}
inline HWND CreateDialog(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d) {
  return CreateDialogParamA(i, t, p, d, 0);
}
inline INT_PTR DialogBoxParam(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d, LPARAM l) {
  return DialogBoxParamA(i, t, p, d, l);
}
inline INT_PTR DialogBox(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d) { return DialogBoxParamA(i, t, p, d, 0); }
inline BOOL IsDialogMessage(HWND d, LPMSG m) { return IsDialogMessageA(d, m); }
inline LRESULT DefDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(d, m, w, l); }
