// Message boxes. Every box goes through the installed interaction provider
// (ui/interaction.h): headless, a test script answers it.
//
// While it is open a box is a window of the dialog class with the caption as
// its text, its buttons as children (ids IDOK, IDCANCEL, IDYES, IDNO, ...)
// and the message in a static control of id 0xFFFF. WM_COMMAND with a
// button's id (sent or posted) closes it with that answer; its modal loop
// keeps handling sent and posted messages and timers of its thread.
#pragma once

#include "win32/messages.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u
#define MB_MODEMASK 0x00003000u

// The id of the box's message text control.
#define MB_TEXT_ID 0xFFFF

// The answer (IDOK, IDYES, ...); 0 when the box could not be shown. A NULL
// caption reads "Error".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD language);
BOOL MessageBeep(UINT type);

inline int MessageBox(HWND o, LPCSTR t, LPCSTR c, UINT type) { return MessageBoxA(o, t, c, type); }
inline int MessageBoxEx(HWND o, LPCSTR t, LPCSTR c, UINT type, WORD l) {
  return MessageBoxExA(o, t, c, type, l);
}
