// The main window's private messages.
#pragma once

#include "win32/messages.h"

#define WM_REFRESH_ACTSEL 0x401u
#define WM_VERSION_INFO 0x408u
#define WM_RECORD_ACK 0x40Bu
#define WM_JOURNAL_COMPLETED_CALL 0x40Cu
#define WM_JOURNAL_ATTEMPTED_CALL 0x40Du
#define WM_FORCE_CLOSE 0x40Eu
#define WM_VIEW_RECORDINGS 0x40Fu
#define WM_LOADCONTACTFROMEID 0x412u
#define WM_INITZENTRIMAX 0x413u
#define WM_CALLBACK_REJECTED 0x414u
// A network event record (lParam: kt::client::SessionEvent*, taken by the
// receiver from the session's route), posted by the session client from the
// library's thread.
#define WM_SESSION_EVENT 0x420u
// The desktop session ends and the program must end with it (it got SIGTERM,
// SIGINT or SIGHUP; wParam: the signal). Unlike the end of a Windows session
// it cannot be refused or asked about: a running conference is ended first.
#define WM_DESKTOP_SESSION_END 0x421u
// Bring the main window to the front (a request record answered off the
// window's thread asks for it, wParam 0). A second copy of the client asks
// with wParam BRING_LAST_ACTIVE_POPUP: the window is restored when minimised
// and made the foreground window, then its last active pop-up.
#define WM_BRING_TO_FOREGROUND 0x422u
#define BRING_LAST_ACTIVE_POPUP 1u
