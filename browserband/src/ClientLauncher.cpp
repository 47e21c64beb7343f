/*
 * Connects the band to the desktop client. FindClientWindow reads the client's main window out of
 * a named shared-memory block, and StartClient runs the program from the machine-wide install
 * folder. SendToClient hands over a WM_COPYDATA record, first starting the client and polling for
 * its window when none is found. client_window_ holds the result of the last lookup, and
 * BringToFront relies on it, so it is current only right after FindClientWindow.
 */
#include "ClientLauncher.h"

#include <cstdint>
#include <cstring>

#include "PluginSettings.h"
#include "qvshared/QvContracts.h"
#include "win32/clock.h"
#include "win32/filemapping.h"
#include "win32/files.h"
#include "win32/process.h"
#include "win32/utf8.h"
#include "win32/window.h"

namespace {

// After a start: one 5 s wait, then up to 5 more lookups 1 s apart, so a request can block about
// 10 s before returning 0.
constexpr DWORD kStartWaitMs = 5000;
constexpr DWORD kLookAgainMs = 1000;
constexpr int kLookUps = 5;
constexpr std::size_t kCommandBuffer = 512;

// Copies `text` into a fixed field, cut to leave room for the NUL (never
// inside a character).
template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
  if (!text) return;
  // strnlen bounded by N keeps the read inside the field's reach; a 30-character number in the
  // 21-byte phone field keeps 20 bytes, or fewer when the 20th byte would split a multi-byte
  // character.
  const std::size_t n = kt::text::Utf8CutLength(std::string_view(text, strnlen(text, N)), N - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

}  // namespace

CClientLauncher::CClientLauncher()
    : install_path_(ReadMachineSetting(qv_settings::InstallPath.name, 512)),
      program_name_(ReadMachineSetting(qv_settings::AppExecName.name, 64)) {}

CClientLauncher::~CClientLauncher() = default;

HWND CClientLauncher::FindClientWindow() {
  // Cleared first, so a missing block or a failed mapping leaves no stale window for SendToClient
  // or BringToFront.
  client_window_ = nullptr;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME);
  if (!mapping) return nullptr;
  if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, QV_INSTANCE_MAPPING_SIZE)) {
    std::uint32_t value = 0;
    // The block starts with the window as a 32-bit value; memcpy reads it without assuming
    // alignment.
    std::memcpy(&value, view, sizeof value);
    client_window_ = kt::ui::HwndFromValue(value);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return client_window_;
}

int CClientLauncher::SendDialRequest(const char* number, const char* source_name) {
  QV_COPYDATA_COMMAND record;
  // Zeroed so that fields not set below are 0 and every text stays NUL-terminated.
  std::memset(&record, 0, sizeof record);
  record.cmdtype = CMD_START_SESSION;
  CopyField(record.phone, number);
  record.autodialtype = QV_PHONE_WORK1;
  record.source = WEB_BROWSER_INSPECTOR;
  CopyField(record.srcname, source_name);
  COPYDATASTRUCT data{0, static_cast<DWORD>(sizeof record), &record};
  return SendToClient(&data);
}

int CClientLauncher::SendToClient(COPYDATASTRUCT* data) {
  if (!FindClientWindow()) {
    StartClient();
    Sleep(kStartWaitMs);
    for (int i = 0; i < kLookUps && !FindClientWindow(); ++i) Sleep(kLookAgainMs);
    if (!client_window_) return 0;
  }
  // SendMessageA blocks until the client's window procedure returns, and its return value is the
  // client's reply.
  const int reply =
      static_cast<int>(SendMessageA(client_window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(data)));
  if (reply == QV_REPLY_ACCEPTED) BringToFront();
  return reply;
}

int CClientLauncher::LaunchClient() {
  // Right after a start client_window_ is still null, so BringToFront does nothing; only an
  // already running client is brought forward.
  if (!FindClientWindow()) StartClient();
  BringToFront();
  return 0;
}

bool CClientLauncher::StartClient() {
  if (install_path_.empty() || program_name_.empty()) return false;
  // The quoted program path, as the system's start command takes it.
  const std::string line = "\"" + kt::files::JoinPath(install_path_, program_name_) + "\"";
  if (line.size() >= kCommandBuffer) return false;
  // A writable copy, since CreateProcessA may write into its command-line buffer.
  char command[kCommandBuffer];
  std::memcpy(command, line.c_str(), line.size() + 1);
  STARTUPINFOA startup{sizeof(STARTUPINFOA), STARTF_USESHOWWINDOW, SW_SHOWNORMAL};
  PROCESS_INFORMATION info{};
  // The process starts in the install folder, inheriting no handles.
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, install_path_.c_str(), &startup,
                      &info)) {
    return false;
  }
  // Both handles are closed at once; the launcher neither waits for nor tracks the process.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

void CClientLauncher::BringToFront() {
  if (!client_window_) return;
  SetForegroundWindow(client_window_);
  // Then its last active popup, so an open dialog of the client comes up over the main window;
  // with none open this is the main window again.
  SetForegroundWindow(GetLastActivePopup(client_window_));
}
