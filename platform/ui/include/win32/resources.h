// Custom resources (headless): the bytes of a module's resource of a named
// type ("RGN", ...) by id, registered the way dialog templates are:
//
//   kt::ui::RegisterCustomResource(module, "RGN", 235, bytes);
//   HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(235), "RGN");
//   const void* data = LockResource(LoadResource(module, found));
//   DWORD size = SizeofResource(module, found);
//
// The bytes stay valid until the process ends.
#pragma once

#include <span>

#include "win32/dialog.h"

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

// The resource `name` (an id as MAKEINTRESOURCE) of type `type` (a name,
// compared without case) of `module`, else of the program; NULL with
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
inline HRSRC FindResource(HMODULE m, LPCSTR n, LPCSTR t) { return FindResourceA(m, n, t); }

#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

namespace kt::ui {

// Registers (a copy of) `bytes` as resource `id` of `type`; a later
// registration of the same module, type and id replaces it for later finds.
void RegisterCustomResource(HINSTANCE module, const char* type, UINT id,
                            std::span<const unsigned char> bytes);

}  // namespace kt::ui
