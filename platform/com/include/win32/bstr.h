// BSTR, the automation string, and the conversions between it and the
// program's narrow texts.
//
// Encoding: a BSTR holds UTF-16 code units (OLECHAR is char16_t), exactly as
// on Windows, so lengths, indexes and the conversions below count and map as
// they do there. In memory a BSTR is a 32-bit byte count, the characters and
// a NUL character; the BSTR points at the first character. A null BSTR is the
// empty string to every function here. Only SysAllocString... make BSTRs and
// only SysFreeString frees them.
//
// The program's narrow texts are UTF-8: the ANSI code page (CP_ACP,
// CP_THREAD_ACP, CP_OEMCP) is UTF-8, as on a Windows set to its UTF-8 code
// page, so a text crosses between the program and an automation peer whole,
// converted once. Ill-formed UTF-8 becomes U+FFFD (or fails with
// MB_ERR_INVALID_CHARS); a lone surrogate becomes U+FFFD; a default character
// is refused (ERROR_INVALID_PARAMETER), as Windows refuses it for UTF-8.
// Windows-1252 is there by its number, 1252: a character that has no byte in
// it becomes "?" (or the caller's default character), one per character, a
// surrogate pair counting as one; the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to and from U+0081... as
// Windows maps them, so every byte survives a round trip.
#pragma once

#include <string>
#include <string_view>

#include "win32/guid.h"
#include "win32/wintypes.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

BSTR SysAllocString(const OLECHAR* psz);
// `ui` characters copied from psz, or zeroed when psz is null.
BSTR SysAllocStringLen(const OLECHAR* psz, UINT ui);
// A BSTR of `len` bytes copied from psz (zeroed when null): its SysStringLen is len / 2.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
// Replaces *pbstr with a fresh copy; FALSE (and *pbstr unchanged) when out of memory.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

// The Win32 conversions, for UTF-16 text. With cbMultiByte/cchWideChar -1 the
// input ends at (and includes) its NUL; with an output size of 0 they answer
// the size needed. A buffer too small gives 0 and ERROR_INSUFFICIENT_BUFFER;
// an unknown code page or a default character with CP_UTF8 gives 0 and
// ERROR_INVALID_PARAMETER. *lpUsedDefaultChar tells whether any character
// did not map (code page 1252 only).
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const OLECHAR* lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        OLECHAR* lpWideCharStr, int cchWideChar);

namespace kt::com {

// UTF-16 text up to its first NUL (a BSTR's text, for one) in the ANSI code
// page (UTF-8); empty for null.
std::string AnsiFromBstr(const OLECHAR* text);
std::string AnsiFromUtf16(std::u16string_view text);
// Text in the ANSI code page (UTF-8) as UTF-16.
std::u16string Utf16FromAnsi(std::string_view text);
// A new BSTR (free with SysFreeString) holding such text; null only when out of memory.
BSTR BstrFromAnsi(std::string_view text);

// UTF-8 by name, as the hosts' stores and pages use it.
std::string Utf8FromUtf16(std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);
BSTR BstrFromUtf8(std::string_view text);

// The characters of a BSTR as a view (empty for null).
std::u16string_view BstrView(BSTR bstr);

}  // namespace kt::com
