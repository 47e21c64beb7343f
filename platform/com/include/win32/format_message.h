// FormatMessage: the system's text for a Win32 error code.
//
//   char text[256];
//   FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
//                  ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr);
//   // "The system cannot find the file specified.\r\n"
//
// Only system texts are known, and only with the buffer given by the caller:
// the text is cut to fit (always terminated). 0 with
// ERROR_MR_MID_NOT_FOUND for a code without a text.
#pragma once

#include <cstdarg>

#include "win32/wintypes.h"

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define ERROR_MR_MID_NOT_FOUND 317L

// The characters written, without the terminator.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                     DWORD size, va_list* arguments);
