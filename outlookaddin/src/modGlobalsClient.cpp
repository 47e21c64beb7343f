// The client's window lookup and start, and the add-in's message box.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ProgramStart.h"
#include "modGlobals.h"
#include "qvshared/QvContracts.h"
#include "win32/filemapping.h"
#include "win32/files.h"
#include "win32/message_box.h"
#include "win32/process.h"

namespace modGlobals {

// Joins with exactly one backslash: "C:\App" and "q.exe" give "C:\App\q.exe", a folder already
// ending in a backslash keeps its single one, and an empty folder yields the bare name.
std::string BuildPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.ends_with('\\')) return folder + name;
  return folder + '\\' + name;
}

bool StartProgram(const std::string& commandLine, int show) {
  // CreateProcessA takes a writable, NUL-terminated command line, so the text is copied into its
  // own buffer.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup{sizeof(STARTUPINFOA), STARTF_USESHOWWINDOW, static_cast<WORD>(show)};
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  // Both handles are closed at once; the program is not waited on, so true means only that it was
  // started.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

HWND GetPrevWnd() {
  // A missing mapping gives null; a view that cannot be mapped leaves the value 0, which is passed
  // on as it is.
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME);
  if (!mapping) return nullptr;
  std::uint32_t value = 0;
  if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
    std::memcpy(&value, view, sizeof value);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return kt::ui::HwndFromValue(value);
}

namespace {

void ShowStartFailure() {
  ShowMessage(gAppName + " could not be started. Please restart Microsoft Outlook and try again.\r\r" +
              "If the problem persists, a reinstallation of " + gAppName + " may be required.");
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

void LaunchApp(std::int16_t command, const std::string& entryId, std::int16_t phoneType,
               const std::string& storeId) {
  const std::string program = BuildPath(gInstallPath, gAppExecName);
  // The path must name a file, not a folder, before any start is tried.
  if (!IsFile(program)) {
    ShowStartFailure();
    return;
  }
  // The request is one argument: quoted only when a text in it would
  // otherwise split it (never for hexadecimal ids and "0").
  std::string request;
  // For example, a dial with entry "AB", phone type 3 and store "CD" gives "20,AB,3,CD"; any other
  // command leaves the request empty and the client starts with no argument.
  if (command == CMD_ADD_CONTACT) {
    request = "30," + entryId + "," + storeId;
  } else if (command == CMD_START_SESSION) {
    request = "20," + entryId + "," + std::to_string(phoneType) + "," + storeId;
  }
  std::string line = "\"" + program + "\"";
  if (!request.empty()) line += " " + kt::process::QuoteArgument(request);
  // A failed start shows the same message as a missing program.
  if (!StartProgram(line, SW_SHOWNORMAL)) ShowStartFailure();
}

void ShowMessage(const std::string& text) { MessageBoxA(nullptr, text.c_str(), "Tessaroval", MB_OK); }

}  // namespace modGlobals
