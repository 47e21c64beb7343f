// The system texts of the Win32 error codes the programs here report.
#include "win32/format_message.h"

#include <algorithm>
#include <cstring>

namespace {

struct SystemText {
  DWORD code;
  const char* text;
};

// Each text keeps its trailing "\r\n", and those two characters count in the returned length.
constexpr SystemText kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
};

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD message_id, DWORD, LPSTR buffer, DWORD size, va_list*) {
  // Only system messages are served. The source, language and arguments are ignored.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const SystemText& t : kTexts) {
    if (t.code != message_id) continue;
    // One byte is kept for the terminator. With size 10, "Access is denied.\r\n" (19 chars) copies
    // 9 chars and returns 9.
    const std::size_t n = std::min<std::size_t>(std::strlen(t.text), size - 1);
    std::memcpy(buffer, t.text, n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
  }
  // An unknown code leaves an empty string and returns 0.
  buffer[0] = '\0';
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}
