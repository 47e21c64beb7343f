// The clipboard: one per process (the session's, as far as the programs in it
// share it), opened by one window (or none) at a time.
//
//   if (OpenClipboard(nullptr)) {
//     EmptyClipboard();
//     SetClipboardData(CF_BITMAP, bitmap);  // the clipboard owns it from now on
//     CloseClipboard();
//   }
//
// SetClipboardData takes the handle over: EmptyClipboard (or a later
// SetClipboardData of the same format) frees it, a bitmap with DeleteObject
// and a global block (CF_TEXT: NUL-terminated single-byte text) with
// GlobalFree. GetClipboardData gives the clipboard's own handle, which the
// caller must not free. Every call but OpenClipboard and
// IsClipboardFormatAvailable needs the clipboard open
// (ERROR_CLIPBOARD_NOT_OPEN otherwise).
#pragma once

#include "win32/gdi.h"
#include "win32/global_memory.h"
#include "win32/window.h"

#define CF_TEXT 1u
#define CF_BITMAP 2u

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

// FALSE while another caller holds it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The handle on success; NULL for a bad format or handle (the handle is then not taken over).
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
