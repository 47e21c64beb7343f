// The string table: a deliverable's texts by id, kept in a C++ table like
// its dialog templates and registered once at start under its module handle.
//
//   const kt::ui::StringResource kStrings[] = {{32917, "Aborting transfer"}};
//   kt::ui::RegisterStringResources(nullptr, kStrings);
//   char text[64];
//   LoadStringA(nullptr, 32917, text, sizeof text);   // 17, "Aborting transfer"
#pragma once

#include <span>
#include <string>

#include "win32/wintypes.h"

#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

namespace kt::ui {

struct StringResource {
  UINT id = 0;
  const char* text = "";
};

// Registers a module's strings (`module` NULL: the program's own). A later
// registration of the same module and id replaces the earlier one; the
// texts are copied.
void RegisterStringResources(HINSTANCE module, std::span<const StringResource> strings);

// The string `id` of `module`, else of the program; false when there is none.
bool FindStringResource(HINSTANCE module, UINT id, std::string* text);

}  // namespace kt::ui

// Copies the string `id` into `buffer`, cut to buffer_max - 1 characters and
// NUL-terminated; answers the characters copied. 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND when there is no such string (the buffer then
// holds ""), with ERROR_INVALID_PARAMETER for no buffer.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_max);
inline int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_max) {
  return LoadStringA(instance, id, buffer, buffer_max);
}
